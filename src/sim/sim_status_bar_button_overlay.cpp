/*
 * Gives the program a surface laid over one status item button, whose state lives in a
 * SimButtonOverlay shared with the item's overlay list in the model. The constructor adds that
 * state to the list, and the destructor undoes every reference the model keeps: it deactivates the
 * handler, clears a pending press or Command press that names this overlay, and erases the state
 * from the list. In between, the methods read and write the shared state under a model
 * transaction. The model delivers presses to the newest overlay in the list that takes presses and
 * has a handler.
 */
#include "sim/sim_status_bar_button_overlay.h"

#include <algorithm>

#include "sim/sim_model.h"

namespace ombrix {

SimStatusBarButtonOverlay::SimStatusBarButtonOverlay(std::shared_ptr<SimModel> model, SimItemID item)
    : model_(std::move(model)), state_(std::make_shared<SimButtonOverlay>()) {
    state_->item = item;
    SimModel::Transaction tx(*model_);
    if (SimStatusItemsModel::Item* i = model_->items.itemLocked(item)) {
        // If the item is already gone, the state is kept here only, and the overlay shows nothing
        // and receives nothing.
        i->overlays.push_back(state_);
    }
}

SimStatusBarButtonOverlay::~SimStatusBarButtonOverlay() {
    SimModel::Transaction tx(*model_);
    // Marking the handler inactive makes any event already posted to it be dropped when it runs.
    if (state_->handler) {
        state_->handler->active = false;
    }
    // A press that began on this overlay must not deliver its mouse-up to a freed overlay.
    if (model_->items.pressedOverlay == state_) {
        model_->items.pressedOverlay.reset();
    }
    if (model_->input.overlayCommandPress && model_->input.overlayCommandPress->overlay == state_) {
        model_->input.overlayCommandPress.reset();
    }
    // Erased from the item's list only if the item still exists; observers are notified since the
    // button's drawing changes.
    if (SimStatusItemsModel::Item* i = model_->items.itemLocked(state_->item)) {
        std::erase(i->overlays, state_);
        model_->notifications.changedLocked();
    }
}

Size SimStatusBarButtonOverlay::size() const {
    SimModel::Transaction tx(*model_);
    const SimStatusItemsModel::Item* i = model_->items.itemLocked(state_->item);
    // Zero size while the item is gone, hidden or not laid out.
    return i && i->visible && i->isLaidOut ? i->frame.size : Size{0, 0};
}

double SimStatusBarButtonOverlay::backingScaleFactor() const {
    SimModel::Transaction tx(*model_);
    const SimStatusItemsModel::Item* i = model_->items.itemLocked(state_->item);
    for (const SimDisplaysModel::Display& d : model_->displays.list) {
        // Uses the display containing the frame's centre; for a removed item the loop finds
        // nothing, so the first display's scale is used, or 1 with no displays at all.
        if (i && d.bounds.contains(Point{i->frame.midX(), i->frame.midY()})) {
            return d.scale;
        }
    }
    return model_->displays.list.empty() ? 1 : model_->displays.list.front().scale;
}

void SimStatusBarButtonOverlay::setPicture(Image picture) {
    // The image is wrapped before the transaction begins, so the move is not done under it.
    auto shared = std::make_shared<const Image>(std::move(picture));
    SimModel::Transaction tx(*model_);
    state_->picture = std::move(shared);
    // The picture is stored even for a removed item, but observers are told only while the item
    // exists.
    if (model_->items.itemLocked(state_->item)) {
        model_->notifications.changedLocked();
    }
}

bool SimStatusBarButtonOverlay::takesPresses() const {
    SimModel::Transaction tx(*model_);
    return state_->takesPresses;
}

void SimStatusBarButtonOverlay::setTakesPresses(bool takes) {
    SimModel::Transaction tx(*model_);
    state_->takesPresses = takes;
}

void SimStatusBarButtonOverlay::setEventHandler(std::function<void(const Event&)> handler) {
    SimModel::Transaction tx(*model_);
    if (state_->handler) {
        state_->handler->active = false;
    }
    // An empty function leaves no handler, so the model skips this overlay for presses even while
    // takesPresses is true.
    state_->handler =
        handler ? std::make_shared<SimHandler<std::function<void(const Event&)>>>(std::move(handler))
                : nullptr;
}

void SimStatusBarButtonOverlay::passCommandPressToButton() {
    SimModel::Transaction tx(*model_);
    model_->input.passCommandPressLocked(*state_);
}

}  // namespace ombrix
