/*
 * Carries out a press on one of the program's own status items, and the end of an
 * expanded-interface session. `activate` reads the item's menu, delegate and action under a
 * transaction, then acts outside it: a menu comes before a delegate, and a delegate before the
 * action. A session is recorded on its item, so `endSession` and the session's own `cancel` can
 * drop it; only `endSession` tells the delegate. Each step releases the lock before it calls the
 * program's code.
 */
#include "sim/sim_own_item_activation.h"

#include "sim/sim_model.h"

namespace ombrix {

// The flag is set even when the model is gone, so `isCancelled` reports the cancel either way.
void SimExpandedInterfaceSession::cancel() {
    cancelled_ = true;
    auto model = model_.lock();
    if (!model) {
        return;
    }
    SimModel::Transaction tx(*model);
    if (SimStatusItemsModel::Item* item = model->items.itemLocked(item_)) {
        // The item's session is dropped only if it is still this one; a newer session on the same
        // item is left alone.
        if (item->expandedSession.get() == this) {
            item->expandedSession.reset();
        }
    }
}

namespace SimOwnItemActivation {

namespace {

// Sets the application's current event for the length of `fn`.
template <typename Fn>
void withCurrentEvent(SimModel& model, const std::optional<Event>& event, Fn fn) {
    {
        // The event is set and cleared in two separate transactions, so `fn` runs without the
        // lock; it is cleared after `fn` returns, even when `event` was empty.
        SimModel::Transaction tx(model);
        model.ownWindows.currentEvent = event;
    }
    fn();
    SimModel::Transaction tx(model);
    model.ownWindows.currentEvent.reset();
}

}  // namespace

void activate(const std::shared_ptr<SimModel>& model, SimItemID id, std::optional<Event> event) {
    std::shared_ptr<Menu> menu;
    std::shared_ptr<ExpandedInterfaceDelegate> delegate;
    std::shared_ptr<SimHandler<std::function<void()>>> action;
    {
        SimModel::Transaction tx(*model);
        SimStatusItemsModel::Item* item = model->items.itemLocked(id);
        if (!item) {
            return;
        }
        menu = item->attachedMenu;
        // The expanded-interface delegate is read only on major version 27 or later; on earlier
        // versions an item without a menu runs its action.
        if (model->version.major >= 27) {
            delegate = item->expandedDelegate.lock();
        }
        action = item->action;
    }
    if (menu) {
        // The attached menu opens under the button and is tracked until the person closes it; the
        // delegate prepares it first. While another of the program's menus is open nothing opens.
        bool alreadyOpen = false;
        {
            SimModel::Transaction tx(*model);
            // If another of the program's menus is already open, this press does nothing and the
            // menu's delegate is not asked to update.
            alreadyOpen = model->ownMenus.open.has_value();
        }
        if (alreadyOpen) {
            return;
        }
        // The delegate runs without the lock and before the menu opens, so any items it changes
        // are what `shownItems` lists when the menu opens.
        if (auto menuDelegate = menu->delegate.lock()) {
            menuDelegate->menuNeedsUpdate(*menu);
            menuDelegate->menuWillOpen(*menu);
        }
        SimModel::Transaction tx(*model);
        // The item is looked up again, because it may have gone while the lock was released.
        if (SimStatusItemsModel::Item* item = model->items.itemLocked(id)) {
            // macOS highlights the status item whose menu is open until the menu closes.
            if (model->ownMenus.openLocked(menu, Point{item->frame.minX(), item->frame.maxY()}, nullptr)) {
                item->highlighted = true;
            }
        }
        return;
    }
    if (delegate) {
        // The session is stored on the item before the delegate hears of it, so the delegate can
        // cancel it from inside its own callback.
        auto session = std::make_shared<SimExpandedInterfaceSession>(model, id);
        {
            SimModel::Transaction tx(*model);
            if (SimStatusItemsModel::Item* item = model->items.itemLocked(id)) {
                item->expandedSession = session;
            }
        }
        withCurrentEvent(*model, event, [&] { delegate->didBeginExpandedInterfaceSession(session); });
        return;
    }
    // The action runs only while its handler is still active and holds a function.
    if (action && action->active && action->fn) {
        withCurrentEvent(*model, event, [&] { action->fn(); });
    }
}

bool endSession(const std::shared_ptr<SimModel>& model, SimItemID id) {
    std::shared_ptr<ExpandedInterfaceDelegate> delegate;
    {
        SimModel::Transaction tx(*model);
        SimStatusItemsModel::Item* item = model->items.itemLocked(id);
        if (!item || !item->expandedSession) {
            return false;
        }
        // The session is dropped under the lock and the delegate, if still alive, is told outside
        // it; the result is true even if the delegate is gone.
        item->expandedSession.reset();
        delegate = item->expandedDelegate.lock();
    }
    if (delegate) {
        delegate->didEndExpandedInterfaceSession(true);
    }
    return true;
}

}  // namespace SimOwnItemActivation

}  // namespace ombrix
