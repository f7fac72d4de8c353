#include "sim/sim_haptic_feedback_performer.h"

#include "sim/sim_model.h"

namespace ombrix {

void SimHapticFeedbackPerformer::perform(HapticFeedbackPattern pattern, HapticPerformanceTime time) {
    SimModel::Transaction transaction(*model_);
    // The trackpad taps; the world keeps the tap for whoever checks what the person felt.
    model_->feedback.haptics.push_back(SimHapticRecord{pattern, time, model_->notifications.clock().now()});
}

}  // namespace ombrix
