// What the program made the simulated Mac say and feel: one part of `SimModel`.
//
// Records every VoiceOver announcement (text, priority, when) and every haptic tap (pattern, time,
// when) in the order they were made, for tests and the host's report. Guarded by the model's lock.
#pragma once

#include <string>
#include <vector>

#include "platform/announcements.h"
#include "platform/haptic_feedback.h"
#include "runtime/clock.h"

namespace ombrix {

struct SimAnnouncementRecord {
    std::string text;
    AnnouncementPriority priority = AnnouncementPriority::medium;
    Instant at;

    bool operator==(const SimAnnouncementRecord&) const = default;
};

struct SimHapticRecord {
    HapticFeedbackPattern pattern = HapticFeedbackPattern::generic;
    HapticPerformanceTime time = HapticPerformanceTime::automatic;
    Instant at;

    bool operator==(const SimHapticRecord&) const = default;
};

class SimFeedbackModel {
public:
    SimFeedbackModel() = default;
    SimFeedbackModel(const SimFeedbackModel&) = delete;
    SimFeedbackModel& operator=(const SimFeedbackModel&) = delete;

    // ======== State (guarded by the model's lock) ========
    std::vector<SimAnnouncementRecord> announcements;
    std::vector<SimHapticRecord> haptics;
};

}  // namespace ombrix
