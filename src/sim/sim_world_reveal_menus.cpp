/*
 * Scripts a person who waits for a status item to be drawn and then opens its menu.
 * openMenuWhenDrawn checks that the item exists, then lookForIcon polls the main loop every 50 ms
 * until the item is on screen, schedules openMenuOf `after` later, and openMenuOf may schedule
 * closeMenuOf. Each scheduled step holds only a weak pointer to the model, so the chain ends
 * quietly once the model is gone. Each step takes its own transaction instead of holding one
 * across the steps.
 */
#include "sim/sim_world_reveal_menus.h"

#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "sim/sim_model.h"

namespace ombrix {

namespace {

// How often the person looks at the bar for the icon to appear.
constexpr Duration kRevealLookInterval = milliseconds(50);

// Closes only while the open menu still belongs to this item, so a menu the person opened on
// another item in the meantime stays open.
void closeMenuOf(const std::weak_ptr<SimModel>& weak, SimItemID item) {
    if (auto model = weak.lock()) {
        SimModel::Transaction tx(*model);
        if (model->input.openMenu && model->input.openMenu->item == item) {
            model->input.closeMenuLocked(false);
        }
    }
}

void openMenuOf(const std::weak_ptr<SimModel>& weak, SimItemID item, std::optional<Duration> openFor) {
    auto model = weak.lock();
    if (!model) {
        return;
    }
    SimModel::Transaction tx(*model);
    const SimStatusItemsModel::Item* found = model->items.itemLocked(item);
    // An icon that hid again before the person reached it is not clicked.
    if (!found || !found->isOnScreen) {
        return;
    }
    model->input.openMenuLocked(item);
    // With no openFor nothing is scheduled, and the menu stays open until something else closes
    // it.
    if (openFor) {
        Runtime::current().mainLoop().schedule(*openFor, [weak, item] { closeMenuOf(weak, item); });
    }
}

void lookForIcon(std::weak_ptr<SimModel> weak, SimItemID item, Duration after,
                 std::optional<Duration> openFor) {
    auto model = weak.lock();
    if (!model) {
        return;
    }
    // The on-screen flag is read under a short transaction that ends before anything is scheduled.
    // An item removed meanwhile ends the polling without a click.
    bool drawn = false;
    {
        SimModel::Transaction tx(*model);
        const SimStatusItemsModel::Item* found = model->items.itemLocked(item);
        if (!found) {
            return;
        }
        drawn = found->isOnScreen;
    }
    if (drawn) {
        Runtime::current().mainLoop().schedule(after,
                                               [weak, item, openFor] { openMenuOf(weak, item, openFor); });
        return;
    }
    Runtime::current().mainLoop().schedule(
        kRevealLookInterval,
        [weak = std::move(weak), item, after, openFor] { lookForIcon(weak, item, after, openFor); });
}

}  // namespace

bool openMenuWhenDrawn(SimWorld& world, SimItemID item, Duration after, std::optional<Duration> openFor) {
    const std::shared_ptr<SimModel>& model = world.model();
    {
        SimModel::Transaction tx(*model);
        if (!model->items.itemLocked(item)) {
            return false;
        }
    }
    // Passing the shared model converts it to the weak pointer lookForIcon keeps. The first look
    // happens at once, inside this call.
    lookForIcon(model, item, after, openFor);
    return true;
}

}  // namespace ombrix
