// VoiceOver announcements on the simulated Mac (see platform/announcements.h): recorded by the world,
// with the time they were posted. Main thread.
#pragma once

#include <memory>

#include "platform/announcements.h"

namespace ombrix {

class SimModel;

class SimAnnouncements final : public Announcements {
public:
    explicit SimAnnouncements(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    void announce(const std::string& text, AnnouncementPriority priority) override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
