/*
 * Opens the program's menus in the model's own-menus part. A pop-up is refused for a null menu or
 * while another is open. Otherwise the delegate prepares the menu outside the lock, and only then
 * does a transaction open it. Observers join the model's one shared tracking list; the list is
 * fetched under the lock and added to after it is released.
 */
#include "sim/sim_menus.h"

#include "sim/sim_model.h"

namespace ombrix {

bool SimMenus::popUp(std::shared_ptr<Menu> menu, Point location, Completion completion) {
    if (!menu || isMenuOpen()) {
        return false;
    }
    // The delegate prepares the menu before it shows, outside the world's lock: it may call anything.
    if (auto delegate = menu->delegate.lock()) {
        delegate->menuNeedsUpdate(*menu);
        delegate->menuWillOpen(*menu);
    }
    SimModel::Transaction tx(*model_);
    // Flips y against the first screen's height to get a top-left point: y 100 on a screen 1440
    // high gives 1340.
    const Point topLeft{location.x, model_->ownWindows.firstScreenHeightLocked() - location.y};
    return model_->ownMenus.openLocked(std::move(menu), topLeft, std::move(completion));
}

bool SimMenus::popUpContextMenu(std::shared_ptr<Menu> menu, const Event& event, Completion completion) {
    return popUp(std::move(menu), event.locationOnScreen, std::move(completion));
}

bool SimMenus::isMenuOpen() const {
    SimModel::Transaction tx(*model_);
    return model_->ownMenus.open.has_value();
}

void SimMenus::cancelTracking() {
    SimModel::Transaction tx(*model_);
    model_->ownMenus.closeLocked(nullptr);
}

Subscription SimMenus::observe(MenuTrackingNotification notification, std::function<void()> handler) {
    std::shared_ptr<HandlerList<void(MenuTrackingNotification)>> list;
    {
        SimModel::Transaction tx(*model_);
        list = model_->ownMenus.tracking;
    }
    // Every handler hears every tracking notification; this wrapper lets through only the one
    // asked for, and skips an empty handler.
    return list->add([notification, handler = std::move(handler)](MenuTrackingNotification posted) {
        if (posted == notification && handler) {
            handler();
        }
    });
}

}  // namespace ombrix
