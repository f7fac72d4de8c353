// SimWorld's switches for how macOS places particular status items, what their apps report of their
// frames and how long a ⌘-drag takes to land.
#include "sim/sim_model.h"
#include "sim/sim_world.h"

namespace ombrix {

namespace {

// Shared path for the per-item switches: while one transaction is held it looks the item up,
// applies the change, lays the bar out again and signals observers. An unknown id returns false
// before anything is touched.
template <typename Change>
bool changeItem(SimModel& model, SimItemID id, Change change) {
    SimModel::Transaction tx(model);
    SimStatusItemsModel::Item* item = model.items.itemLocked(id);
    if (!item) {
        return false;
    }
    change(*item);
    // Layout runs before the change notice, so observers already see positions that reflect the
    // new flag or offset.
    model.items.relayoutLocked();
    model.notifications.changedLocked();
    return true;
}

}  // namespace

bool SimWorld::setItemPinned(SimItemID item, bool pinned) {
    return changeItem(*model_, item, [pinned](SimStatusItemsModel::Item& i) { i.pinned = pinned; });
}

bool SimWorld::setItemKeptOutOfBar(SimItemID item, bool keptOut) {
    return changeItem(*model_, item, [keptOut](SimStatusItemsModel::Item& i) { i.keptOutOfBar = keptOut; });
}

bool SimWorld::setReportedFrameOffset(SimItemID item, Point offset) {
    return changeItem(*model_, item,
                      [offset](SimStatusItemsModel::Item& i) { i.reportedFrameOffset = offset; });
}

bool SimWorld::setReportedFrameUnreadable(SimItemID item, bool unreadable) {
    return changeItem(*model_, item,
                      [unreadable](SimStatusItemsModel::Item& i) { i.reportedFrameUnreadable = unreadable; });
}

// Unlike the item switches, this only stores the delay: there is no relayout and no change notice.
// Any duration, zero included, is kept as given.
void SimWorld::setCommandDragLandingDelay(Duration delay) {
    SimModel::Transaction tx(*model_);
    model_->input.commandDragLandingDelay = delay;
}

}  // namespace ombrix
