// SimWorld: what the program made the simulated Mac say and feel, and what assistive apps do with the
// program's own windows.
#include "sim/sim_model.h"
#include "sim/sim_world.h"

namespace ombrix {

std::vector<SimAnnouncementRecord> SimWorld::announcements() const {
    SimModel::Transaction transaction(*model_);
    return model_->feedback.announcements;
}

std::vector<SimHapticRecord> SimWorld::haptics() const {
    SimModel::Transaction transaction(*model_);
    return model_->feedback.haptics;
}

bool SimWorld::performAccessibilityAction(const std::string& label, const std::string& action) {
    SimModel::Transaction transaction(*model_);
    return model_->ownWindows.performAccessibilityActionLocked(label, action);
}

}  // namespace ombrix
