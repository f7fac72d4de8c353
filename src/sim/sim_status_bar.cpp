#include "sim/sim_status_bar.h"

#include "sim/sim_model.h"
#include "sim/sim_status_bar_button_overlay.h"

namespace ombrix {

namespace {

// Changes an item of the program and lays the bar out again; nothing when the item is gone.
template <typename Fn>
void change(SimModel& model, SimItemID id, Fn fn) {
    SimModel::Transaction tx(model);
    if (SimStatusItemsModel::Item* item = model.items.itemLocked(id)) {
        fn(*item);
        model.items.relayoutLocked();
        model.notifications.changedLocked();
    }
}

template <typename T, typename Fn>
T read(const SimModel& model, SimItemID id, T fallback, Fn fn) {
    SimModel::Transaction tx(model);
    const SimStatusItemsModel::Item* item = model.items.itemLocked(id);
    return item ? fn(*item) : fallback;
}

}  // namespace

double SimStatusItem::length() const {
    return read(*model_, id_, 0.0, [](const SimStatusItemsModel::Item& i) { return i.length; });
}

void SimStatusItem::setLength(double length) {
    change(*model_, id_, [&](SimStatusItemsModel::Item& i) {
        const double newLength = length < 0 ? kVariableLength : length;
        if (i.length != newLength) {
            model_->windows.lastOwnResizeAt = model_->notifications.clock().now();
        }
        i.length = newLength;
    });
}

bool SimStatusItem::isVisible() const {
    return read(*model_, id_, false, [](const SimStatusItemsModel::Item& i) { return i.visible; });
}

void SimStatusItem::setVisible(bool visible) {
    change(*model_, id_, [&](SimStatusItemsModel::Item& i) { i.visible = visible; });
}

std::string SimStatusItem::autosaveName() const {
    return read(*model_, id_, std::string(),
                [](const SimStatusItemsModel::Item& i) { return i.autosaveName; });
}

void SimStatusItem::setAutosaveName(std::string name) {
    change(*model_, id_, [&](SimStatusItemsModel::Item& i) {
        if (i.autosaveName == name || name.empty()) {
            return;
        }
        // Under its new name the item takes the position stored for that name, or is placed anew.
        i.autosaveName = std::move(name);
        model_->items.loadPreferredPositionLocked(i);
    });
}

StatusBarButton* SimStatusItem::button() {
    SimModel::Transaction tx(*model_);
    return model_->items.itemLocked(id_) ? static_cast<StatusBarButton*>(this) : nullptr;
}

std::string SimStatusItem::title() const {
    return read(*model_, id_, std::string(), [](const SimStatusItemsModel::Item& i) { return i.title; });
}

void SimStatusItem::setTitle(std::string title) {
    change(*model_, id_, [&](SimStatusItemsModel::Item& i) { i.title = std::move(title); });
}

std::optional<Image> SimStatusItem::image() const {
    return read(*model_, id_, std::optional<Image>(), [](const SimStatusItemsModel::Item& i) {
        return i.picture.image ? std::optional<Image>(*i.picture.image) : std::nullopt;
    });
}

void SimStatusItem::setImage(std::optional<Image> image) {
    change(*model_, id_, [&](SimStatusItemsModel::Item& i) {
        i.picture.image = image ? std::make_shared<const Image>(std::move(*image)) : nullptr;
    });
}

std::string SimStatusItem::toolTip() const {
    return read(*model_, id_, std::string(), [](const SimStatusItemsModel::Item& i) { return i.toolTip; });
}

void SimStatusItem::setToolTip(std::string toolTip) {
    SimModel::Transaction tx(*model_);
    if (SimStatusItemsModel::Item* i = model_->items.itemLocked(id_)) {
        i->toolTip = std::move(toolTip);
    }
}

void SimStatusItem::setAction(std::function<void()> action) {
    SimModel::Transaction tx(*model_);
    if (SimStatusItemsModel::Item* i = model_->items.itemLocked(id_)) {
        if (i->action) {
            i->action->active = false;
        }
        i->action = std::make_shared<SimHandler<std::function<void()>>>(std::move(action));
    }
}

void SimStatusItem::performClick() {
    std::shared_ptr<SimHandler<std::function<void()>>> action;
    {
        SimModel::Transaction tx(*model_);
        if (SimStatusItemsModel::Item* i = model_->items.itemLocked(id_)) {
            action = i->action;
        }
    }
    if (action && action->active && action->fn) {
        action->fn();
    }
}

bool SimStatusItem::isHighlighted() const {
    return read(*model_, id_, false, [](const SimStatusItemsModel::Item& i) { return i.highlighted; });
}

void SimStatusItem::setHighlighted(bool highlighted) {
    SimModel::Transaction tx(*model_);
    if (SimStatusItemsModel::Item* i = model_->items.itemLocked(id_)) {
        i->highlighted = highlighted;
        model_->notifications.changedLocked();
    }
}

std::optional<Rect> SimStatusItem::windowFrame() const {
    SimModel::Transaction tx(*model_);
    const SimStatusItemsModel::Item* i = model_->items.itemLocked(id_);
    if (!i || !i->visible || !i->isLaidOut || model_->displays.list.empty()) {
        return std::nullopt;
    }
    return flippedRect(i->frame, model_->displays.list.front().bounds.height());
}

uint32_t SimStatusItem::windowNumber() const {
    return read(*model_, id_, uint32_t{0}, [](const SimStatusItemsModel::Item& i) {
        return i.visible && i.isLaidOut ? i.window : uint32_t{0};
    });
}

uint64_t SimStatusItem::highlightMask() const {
    return read(*model_, id_, uint64_t{0},
                [](const SimStatusItemsModel::Item& i) { return i.highlightMask; });
}

void SimStatusItem::setHighlightMask(uint64_t mask) {
    SimModel::Transaction tx(*model_);
    if (SimStatusItemsModel::Item* i = model_->items.itemLocked(id_)) {
        i->highlightMask = mask;
    }
}

bool SimStatusItem::isAccessibilityElement() const {
    return read(*model_, id_, false,
                [](const SimStatusItemsModel::Item& i) { return i.isAccessibilityElement; });
}

void SimStatusItem::setAccessibilityElement(bool isElement) {
    SimModel::Transaction tx(*model_);
    if (SimStatusItemsModel::Item* i = model_->items.itemLocked(id_)) {
        i->isAccessibilityElement = isElement;
    }
}

std::shared_ptr<StatusBarButtonOverlay> SimStatusItem::makeOverlay() {
    return std::make_shared<SimStatusBarButtonOverlay>(model_, id_);
}

double SimStatusBar::thickness() const {
    return SimStatusItemsModel::kStatusBarThickness;
}

std::shared_ptr<StatusItem> SimStatusBar::statusItem(double length) {
    SimModel::Transaction tx(*model_);
    if (model_->processes.ownEnded) {
        return nullptr;
    }
    SimItemSpec spec;
    // macOS names the program's items "Item-0", "Item-1", ... until the program names them.
    spec.autosaveName = "Item-" + std::to_string(model_->items.nextOwnItemIndex++);
    spec.length = length < 0 ? SimItemSpec::kVariableLength : length;
    spec.actions = {AXAction::press};
    SimItemID id = model_->items.addItemLocked(model_->processes.ownPID, spec, false, std::nullopt);
    model_->items.relayoutLocked();
    model_->notifications.changedLocked();
    return std::make_shared<SimStatusItem>(model_, id);
}

void SimStatusBar::removeStatusItem(const std::shared_ptr<StatusItem>& item) {
    auto* simItem = dynamic_cast<SimStatusItem*>(item.get());
    if (!simItem) {
        return;
    }
    SimModel::Transaction tx(*model_);
    model_->items.removeItemLocked(simItem->itemID());
    model_->items.relayoutLocked();
    model_->notifications.changedLocked();
}

}  // namespace ombrix
