// SimWorld: what the program made the simulated Mac say and feel, and what assistive apps do with the
// program's own windows.
#include "sim/sim_model.h"
#include "sim/sim_world.h"

namespace ombrix {

// Returns a copy, so records added later do not appear in a vector already returned.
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

// Refuses when the number names no own window or when its style mask lacks resizable. Otherwise it
// resizes through the window's id, not its number.
bool SimWorld::resizeOwnWindow(SimWindowNumber window, Size size) {
    SimModel::Transaction transaction(*model_);
    const SimOwnWindowsModel::OwnWindow* own = model_->ownWindows.windowByNumberLocked(window);
    if (!own || (own->styleMask & WindowStyleMask::resizable) == 0) {
        return false;
    }
    model_->ownWindows.resizeByPersonLocked(own->id, size);
    return true;
}

// False both for an unknown number and for a window that is not miniaturized.
bool SimWorld::isOwnWindowMiniaturized(SimWindowNumber window) const {
    SimModel::Transaction transaction(*model_);
    const SimOwnWindowsModel::OwnWindow* own = model_->ownWindows.windowByNumberLocked(window);
    return own && own->miniaturized;
}

void SimWorld::switchToSpace(int space) {
    SimModel::Transaction transaction(*model_);
    model_->ownWindows.switchSpaceLocked(space);
}

int SimWorld::activeSpace() const {
    SimModel::Transaction transaction(*model_);
    return model_->ownWindows.activeSpace;
}

// Returns 0 for an unknown number, so a caller cannot tell an unknown window from one whose space
// is 0.
int SimWorld::spaceOfOwnWindow(SimWindowNumber window) const {
    SimModel::Transaction transaction(*model_);
    const SimOwnWindowsModel::OwnWindow* own = model_->ownWindows.windowByNumberLocked(window);
    return own ? own->space : 0;
}

}  // namespace ombrix
