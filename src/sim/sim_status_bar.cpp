/*
 * Implements the program's own status items and the bar that makes them as thin handles over the
 * shared SimModel. Each SimStatusItem keeps only a model pointer and an item ID, and its accessors
 * that touch the item open a model transaction and look the item up again by ID. A handle whose
 * item was removed therefore reads fallback values and ignores writes. Setters whose change
 * affects width or drawing go through change(), which lays the bar out again and notifies; the
 * others edit the field alone. SimStatusBar::statusItem adds and lays out the item before
 * returning its handle, and removeStatusItem takes it out again.
 */
#include "sim/sim_status_bar.h"

#include "sim/sim_model.h"
#include "sim/sim_own_item_activation.h"
#include "sim/sim_status_bar_button_overlay.h"
#include "sim/status_bar_layout.h"

namespace ombrix {

namespace {

// Changes an item of the program and lays the bar out again; nothing when the item is gone.
template <typename Fn>
void change(SimModel& model, SimItemID id, Fn fn) {
    SimModel::Transaction tx(model);
    // itemLocked returns null for a removed item, so fn, the relayout and the notification are all
    // skipped together.
    if (SimStatusItemsModel::Item* item = model.items.itemLocked(id)) {
        fn(*item);
        // Relayout runs after fn so a new length, title or picture is counted in the item's width;
        // it also drops the cached place for new items.
        model.items.relayoutLocked();
        model.notifications.changedLocked();
    }
}

// Reads one field of the item under a transaction; T fixes the return type, so a removed item
// yields fallback, such as 0.0, false or an empty string.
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
        // Any negative length, for example -1, is stored as the variable-length marker rather than
        // as a width.
        const double newLength = length < 0 ? kVariableLength : length;
        if (i.length != newLength) {
            // The own-resize time is stamped only when the length really changes; setting the same
            // length again leaves it alone.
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
        // An empty name or the current name is ignored, so the item keeps its place and nothing is
        // reloaded.
        if (i.autosaveName == name || name.empty()) {
            return;
        }
        // Under its new name the item takes the position stored for that name, or is placed anew.
        i.autosaveName = std::move(name);
        // loadPreferredPositionLocked reads the position stored under the new name from the
        // owner's domain, or stores the left-end place for a new item.
        model_->items.loadPreferredPositionLocked(i);
    });
}

StatusBarButton* SimStatusItem::button() {
    SimModel::Transaction tx(*model_);
    // The cast is allowed only because this class inherits StatusBarButton privately; it yields
    // null once the item is gone or when the bar made the item without a button.
    return hasButton_ && model_->items.itemLocked(id_) ? static_cast<StatusBarButton*>(this) : nullptr;
}

std::string SimStatusItem::title() const {
    return read(*model_, id_, std::string(), [](const SimStatusItemsModel::Item& i) { return i.title; });
}

void SimStatusItem::setTitle(std::string title) {
    // Goes through change() because the title is part of the width the layout gives the item.
    change(*model_, id_, [&](SimStatusItemsModel::Item& i) { i.title = std::move(title); });
}

std::optional<Image> SimStatusItem::image() const {
    return read(*model_, id_, std::optional<Image>(), [](const SimStatusItemsModel::Item& i) {
        return i.picture.image ? std::optional<Image>(*i.picture.image) : std::nullopt;
    });
}

void SimStatusItem::setImage(std::optional<Image> image) {
    change(*model_, id_, [&](SimStatusItemsModel::Item& i) {
        // The image is moved into a shared const Image; nullopt clears the picture, so the item
        // falls back to its symbol or nothing in the layout.
        i.picture.image = image ? std::make_shared<const Image>(std::move(*image)) : nullptr;
    });
}

std::string SimStatusItem::toolTip() const {
    return read(*model_, id_, std::string(), [](const SimStatusItemsModel::Item& i) { return i.toolTip; });
}

void SimStatusItem::setToolTip(std::string toolTip) {
    SimModel::Transaction tx(*model_);
    // Tool tip, highlight mask, menu, delegate and accessibility fields are set without relayout
    // or notification: they change neither width nor drawing.
    if (SimStatusItemsModel::Item* i = model_->items.itemLocked(id_)) {
        i->toolTip = std::move(toolTip);
    }
}

void SimStatusItem::setAction(std::function<void()> action) {
    SimModel::Transaction tx(*model_);
    if (SimStatusItemsModel::Item* i = model_->items.itemLocked(id_)) {
        // The old handler is marked inactive before it is replaced, so anything still holding it
        // sees active false.
        if (i->action) {
            i->action->active = false;
        }
        i->action = std::make_shared<SimHandler<std::function<void()>>>(std::move(action));
    }
}

void SimStatusItem::performClick() {
    // As a click: an attached menu opens and is tracked, a 27 session begins, else the action runs.
    SimOwnItemActivation::activate(model_, id_, std::nullopt);
}

bool SimStatusItem::isHighlighted() const {
    return read(*model_, id_, false, [](const SimStatusItemsModel::Item& i) { return i.highlighted; });
}

void SimStatusItem::setHighlighted(bool highlighted) {
    SimModel::Transaction tx(*model_);
    if (SimStatusItemsModel::Item* i = model_->items.itemLocked(id_)) {
        // Highlighting notifies observers but does not relayout, since the frame stays the same.
        i->highlighted = highlighted;
        model_->notifications.changedLocked();
    }
}

std::optional<Rect> SimStatusItem::windowFrame() const {
    SimModel::Transaction tx(*model_);
    const SimStatusItemsModel::Item* i = model_->items.itemLocked(id_);
    // No frame while the item is gone, hidden or not yet laid out, or while there is no display to
    // flip against.
    if (!i || !i->visible || !i->isLaidOut || model_->displays.list.empty()) {
        return std::nullopt;
    }
    // The model's frame is flipped against the height of the first display in the list, whatever
    // display the item lies on.
    return flippedRect(i->frame, model_->displays.list.front().bounds.height());
}

uint32_t SimStatusItem::windowNumber() const {
    return read(*model_, id_, uint32_t{0}, [](const SimStatusItemsModel::Item& i) {
        // Zero stands for no window, both for a removed item and for one hidden or not laid out.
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

std::shared_ptr<Menu> SimStatusItem::menu() const {
    return read(*model_, id_, std::shared_ptr<Menu>(),
                [](const SimStatusItemsModel::Item& i) { return i.attachedMenu; });
}

void SimStatusItem::setMenu(std::shared_ptr<Menu> menu) {
    SimModel::Transaction tx(*model_);
    if (SimStatusItemsModel::Item* i = model_->items.itemLocked(id_)) {
        i->attachedMenu = std::move(menu);
    }
}

bool SimStatusItem::respondsToExpandedInterface() const {
    // Depends only on the simulated major version, not on the item, so it needs no transaction and
    // answers even after removal.
    return model_->version.major >= 27;
}

void SimStatusItem::setExpandedInterfaceDelegate(std::weak_ptr<ExpandedInterfaceDelegate> delegate) {
    SimModel::Transaction tx(*model_);
    if (SimStatusItemsModel::Item* i = model_->items.itemLocked(id_)) {
        i->expandedDelegate = std::move(delegate);
    }
}

std::shared_ptr<ExpandedInterfaceSession> SimStatusItem::expandedInterfaceSession() const {
    return read(*model_, id_, std::shared_ptr<ExpandedInterfaceSession>(),
                [](const SimStatusItemsModel::Item& i) { return i.expandedSession; });
}

bool SimStatusItem::imageIsTemplate() const {
    return read(*model_, id_, false, [](const SimStatusItemsModel::Item& i) { return i.picture.isTemplate; });
}

void SimStatusItem::setImageIsTemplate(bool isTemplate) {
    change(*model_, id_, [&](SimStatusItemsModel::Item& i) { i.picture.isTemplate = isTemplate; });
}

bool SimStatusItem::appearsDisabled() const {
    return read(*model_, id_, false, [](const SimStatusItemsModel::Item& i) { return i.appearsDisabled; });
}

void SimStatusItem::setAppearsDisabled(bool disabled) {
    change(*model_, id_, [&](SimStatusItemsModel::Item& i) { i.appearsDisabled = disabled; });
}

std::string SimStatusItem::accessibilityLabel() const {
    return read(*model_, id_, std::string(),
                [](const SimStatusItemsModel::Item& i) { return i.accessibilityLabel; });
}

void SimStatusItem::setAccessibilityLabel(std::string label) {
    SimModel::Transaction tx(*model_);
    if (SimStatusItemsModel::Item* i = model_->items.itemLocked(id_)) {
        i->accessibilityLabel = std::move(label);
    }
}

std::optional<std::string> SimStatusItem::accessibilityValue() const {
    return read(*model_, id_, std::optional<std::string>(),
                [](const SimStatusItemsModel::Item& i) { return i.accessibilityValue; });
}

void SimStatusItem::setAccessibilityValue(std::optional<std::string> value) {
    SimModel::Transaction tx(*model_);
    if (SimStatusItemsModel::Item* i = model_->items.itemLocked(id_)) {
        i->accessibilityValue = std::move(value);
    }
}

bool SimStatusItem::isAccessibilityExpanded() const {
    return read(*model_, id_, false,
                [](const SimStatusItemsModel::Item& i) { return i.accessibilityExpanded; });
}

void SimStatusItem::setAccessibilityExpanded(bool expanded) {
    SimModel::Transaction tx(*model_);
    if (SimStatusItemsModel::Item* i = model_->items.itemLocked(id_)) {
        i->accessibilityExpanded = expanded;
    }
}

Rect SimStatusItem::imageRect() const {
    SimModel::Transaction tx(*model_);
    const SimStatusItemsModel::Item* i = model_->items.itemLocked(id_);
    // An empty rectangle when there is no picture or an empty one; a symbol-only item also gets an
    // empty rectangle here.
    if (!i || !i->picture.image || i->picture.image->isEmpty()) {
        return Rect();
    }
    // The cell centres its image in the button.
    const double w = model_->items.pictureWidthLocked(*i);
    const Image& img = *i->picture.image;
    // Height is capped at the bar's picture limit, and pictureWidthLocked scales the width by the
    // same ratio. For a 16×16 image in a 30×24 frame: x = (30 − 16) / 2 = 7, y = (24 − 16) / 2 =
    // 4, giving (7, 4, 16, 16) in button coordinates.
    const double h = std::min(img.pointHeight(), SimStatusItemsModel::kMaxPictureHeight);
    return Rect((i->frame.width() - w) / 2, (i->frame.height() - h) / 2, w, h);
}

double SimStatusItem::fittingWidth() const {
    SimModel::Transaction tx(*model_);
    const SimStatusItemsModel::Item* i = model_->items.itemLocked(id_);
    if (!i) {
        return 0;
    }
    // Measured as if variable length, whatever length the item was set to, so the result is the
    // width its picture and title need.
    return StatusBarLayout::windowWidth(SimItemSpec::kVariableLength, model_->items.pictureWidthLocked(*i),
                                        i->title);
}

AppearanceName SimStatusItem::effectiveAppearance() const {
    SimModel::Transaction tx(*model_);
    // The appearance belongs to the whole bar, so every item reports the same value.
    return model_->items.barAppearance;
}

Subscription SimStatusItem::observeEffectiveAppearance(std::function<void()> handler) {
    SimModel::Transaction tx(*model_);
    // The handler joins the bar's appearance handlers; the returned Subscription is what ties the
    // handler's life to the caller.
    return model_->items.barAppearanceHandlers.add(std::move(handler));
}

double SimStatusBar::thickness() const {
    return SimStatusItemsModel::kStatusBarThickness;
}

std::shared_ptr<StatusItem> SimStatusBar::statusItem(double length) {
    SimModel::Transaction tx(*model_);
    // Once the program's own process has ended, no item is made and the caller gets null.
    if (model_->processes.ownEnded) {
        return nullptr;
    }
    SimItemSpec spec;
    // macOS names the program's items "Item-0", "Item-1", ... until the program names them.
    spec.autosaveName = "Item-" + std::to_string(model_->items.nextOwnItemIndex++);
    spec.length = length < 0 ? SimItemSpec::kVariableLength : length;
    spec.actions = {AXAction::press};
    // Added as a non-system item with no fixed rank, so it takes its stored position or the left
    // end of the status items.
    SimItemID id = model_->items.addItemLocked(model_->processes.ownPID, spec, false, std::nullopt);
    model_->items.relayoutLocked();
    model_->notifications.changedLocked();
    // hasButton is false while the model is set to make the program's items without buttons;
    // button() then returns null.
    return std::make_shared<SimStatusItem>(model_, id, !model_->items.ownItemsWithoutButton);
}

void SimStatusBar::removeStatusItem(const std::shared_ptr<StatusItem>& item) {
    // Items not made by this simulated bar are ignored.
    auto* simItem = dynamic_cast<SimStatusItem*>(item.get());
    if (!simItem) {
        return;
    }
    SimModel::Transaction tx(*model_);
    // Removal also closes a menu open on the item, cancels a drag of it and deactivates its action
    // before the bar is laid out again.
    model_->items.removeItemLocked(simItem->itemID());
    model_->items.relayoutLocked();
    model_->notifications.changedLocked();
}

}  // namespace ombrix
