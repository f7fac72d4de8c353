// Trackpad haptics on the simulated Mac (see platform/haptic_feedback.h): every tap is recorded by the
// world with the time it was asked for. Main thread.
#pragma once

#include <memory>

#include "platform/haptic_feedback.h"

namespace ombrix {

class SimModel;

class SimHapticFeedbackPerformer final : public HapticFeedbackPerformer {
public:
    explicit SimHapticFeedbackPerformer(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    void perform(HapticFeedbackPattern pattern, HapticPerformanceTime time) override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
