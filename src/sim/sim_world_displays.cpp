// The person's changes of the display arrangement, made while the world runs.
#include "sim/sim_model.h"
#include "sim/sim_world.h"

namespace ombrix {

bool SimWorld::setDisplayMirrored(uint32_t displayID, bool mirrored) {
    SimModel::Transaction tx(*model_);
    for (SimDisplaysModel::Display& display : model_->displays.list) {
        if (display.id != displayID) {
            continue;
        }
        // macOS reports the mirror set at once and tells the app that the screens changed.
        display.mirrored = mirrored;
        model_->notifications.changedLocked();
        model_->notifications.notifyWorkspaceLocked(WorkspaceNotification::didChangeScreenParameters,
                                                    nullptr);
        return true;
    }
    return false;
}

bool SimWorld::moveDisplay(uint32_t displayID, Point origin) {
    SimModel::Transaction tx(*model_);
    auto& list = model_->displays.list;
    for (size_t i = 1; i < list.size(); ++i) {
        if (list[i].id != displayID) {
            continue;
        }
        // The display keeps its size; its frame moves, and the app hears that the screens changed.
        list[i].bounds = Rect(origin.x, origin.y, list[i].bounds.width(), list[i].bounds.height());
        model_->notifications.changedLocked();
        model_->notifications.notifyWorkspaceLocked(WorkspaceNotification::didChangeScreenParameters,
                                                    nullptr);
        return true;
    }
    return false;
}

}  // namespace ombrix
