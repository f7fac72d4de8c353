/*
 * Implements the cell's mouse view and the representable that feeds it. `makeView` creates the
 * view and points the anchor at it. `updateView` copies each render's tooltip, closures and menus
 * onto that same view. Press state lives in `mouseDownLocation_` and `isDragging_`: `mouseDown`
 * sets it, `mouseDragged` and `mouseUp` advance and clear it, and `endPress` clears it when a menu
 * opens in the middle of a press. Both ways of opening a menu pass through `showMenu`, which
 * refuses a second menu and pairs `onMenu(true)` with a later `menuClosed`.
 */
#include "panel/views/cell_mouse_area.h"

#include <cmath>

#include "platform/application.h"
#include "platform/event.h"
#include "themes/themed_backdrop.h"
#include "ui/platform_environment.h"

namespace ombrix {

namespace {

// Straight-line distance in points between two screen positions. Both the click threshold and the
// drag threshold use it.
double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

std::shared_ptr<ui::CustomView> CellMouseArea::makeView(const ui::RepresentableContext&) const {
    auto view = std::make_shared<CellMouseNSView>();
    if (anchor) {
        // A new view is reachable through the anchor as soon as it exists, before any update runs.
        anchor->view = view;
    }
    return view;
}

void CellMouseArea::updateView(ui::CustomView& view, const ui::RepresentableContext& context) const {
    auto& mouse = static_cast<CellMouseNSView&>(view);
    if (anchor) {
        // The anchor is set again on every update, because a rebuilt representable may carry a
        // different anchor object.
        anchor->view = mouse.weak_from_this();
    }
    // The tooltip is compared first so that an unchanged tooltip is not set again on every render.
    if (mouse.toolTip() != toolTip) {
        mouse.setToolTip(toolTip);
    }
    ThemedBackdrop::applyAppearance(toolTipAppearance, mouse);
    mouse.makeMenu = makeMenu;
    mouse.onHover = onHover;
    mouse.onPress = onPress;
    mouse.onClick = onClick;
    mouse.onDrag = onDrag;
    mouse.onMenu = onMenu;
    mouse.isInMenuBar = isInMenuBar;
    // Without an environment the view gets no menus, and `showMenu` then opens nothing.
    mouse.menus = context.environment != nullptr ? (*context.environment)[ui::menusKey] : nullptr;
}

CellMouseNSView::CellMouseNSView() {
    addTrackingArea(ui::TrackingArea{.inVisibleRect = true});
}

void CellMouseNSView::mouseEntered(const ui::MouseEvent&) {
    if (onHover) {
        onHover(true);
    }
}

void CellMouseNSView::mouseExited(const ui::MouseEvent&) {
    if (onHover) {
        onHover(false);
    }
}

void CellMouseNSView::mouseDown(const ui::MouseEvent& event) {
    // The position is recorded even for a Control-click, so `showMenuBelowCell` can later end a
    // press at the pointer's last known place.
    lastMouseLocation_ = event.screenLocation;
    // A Control-click takes the context-menu path and starts no press. `mouseDownLocation_` stays
    // empty, so the drag and mouse-up events that follow it are ignored.
    if ((event.modifiers & ModifierFlag::control) != 0) {
        rightMouseDown(event);
        return;
    }
    mouseDownLocation_ = event.screenLocation;
    isDragging_ = false;
    if (onPress) {
        onPress(true);
    }
}

void CellMouseNSView::mouseDragged(const ui::MouseEvent& event) {
    const Point location = event.screenLocation;
    lastMouseLocation_ = location;
    // No press is under way here, either after a Control-click or after a menu ended the press, so
    // the drag is ignored.
    if (!mouseDownLocation_) {
        return;
    }
    if (!isDragging_) {
        // Below 8 points nothing is reported. For example, a press at (100, 100) dragged to (105,
        // 104) is 6.4 points away and is not yet a drag.
        if (distance(location, *mouseDownLocation_) < kDragDistance) {
            return;
        }
        // `Began` is sent once per drag. The press is ended first, so the cell stops looking
        // pressed before the drag shows.
        isDragging_ = true;
        if (onPress) {
            onPress(false);
        }
        if (onDrag) {
            onDrag(CellMouseArea::Began{location});
        }
    }
    // From the event that crosses the threshold onward, each drag event reports `Moved`, including
    // whether the pointer is over a menu bar.
    if (onDrag) {
        onDrag(CellMouseArea::Moved{location, inMenuBar(location)});
    }
}

void CellMouseNSView::mouseUp(const ui::MouseEvent& event) {
    const Point location = event.screenLocation;
    lastMouseLocation_ = location;
    if (!mouseDownLocation_) {
        return;
    }
    const Point pressedAt = *mouseDownLocation_;
    // The press is cleared before any callback runs, so the view is already idle if a callback
    // starts something new.
    mouseDownLocation_.reset();
    // A drag ends with `Ended` and never counts as a click, however close to the start it is
    // released.
    if (isDragging_) {
        isDragging_ = false;
        if (onDrag) {
            onDrag(CellMouseArea::Ended{location, inMenuBar(location)});
        }
        return;
    }
    if (onPress) {
        onPress(false);
    }
    // A release at (103, 104) after a press at (100, 100) is exactly 5 points away and counts as a
    // click. A release at (106, 100) is 6 points away and only ends the press. The modifier flags
    // are masked to their device-independent bits.
    if (distance(location, pressedAt) <= kClickDistance && onClick) {
        onClick(event.modifiers & kDeviceIndependentFlagsMask);
    }
}

void CellMouseNSView::rightMouseDown(const ui::MouseEvent& event) {
    lastMouseLocation_ = event.screenLocation;
    // A right-mouse-down platform event is rebuilt from the mouse event, including for a
    // Control-click forwarded by `mouseDown`, so the context menu pops up at the pointer as it
    // would for a right click.
    Event platformEvent;
    platformEvent.type = EventType::rightMouseDown;
    platformEvent.buttonNumber = 1;
    platformEvent.clickCount = event.clickCount;
    platformEvent.locationOnScreen = event.screenLocation;
    platformEvent.modifierFlags = event.modifiers;
    showMenu(event.screenLocation, [this, platformEvent](std::shared_ptr<Menu> menu, Menus::Completion done) {
        return menus->popUpContextMenu(std::move(menu), platformEvent, std::move(done));
    });
}

void CellMouseNSView::showMenuBelowCell() {
    const Rect bounds = this->bounds();
    // The corner lies `kMenuGap` points past the view's bottom edge. In a flipped view that edge
    // is maxY, so bounds 0 to 30 give y = 32; otherwise it is minY. Outside a window there is no
    // screen point, and no menu opens.
    const std::optional<Point> corner = convertToScreen(
        Point{bounds.minX(), isFlipped() ? bounds.maxY() + kMenuGap : bounds.minY() - kMenuGap});
    if (!corner) {
        return;
    }
    // The pointer's last position serves as the place where any press under way ends.
    showMenu(lastMouseLocation_, [this, corner](std::shared_ptr<Menu> menu, Menus::Completion done) {
        return menus->popUp(std::move(menu), *corner, std::move(done));
    });
}

void CellMouseNSView::showMenu(Point pointer,
                               const std::function<bool(std::shared_ptr<Menu>, Menus::Completion)>& popUp) {
    // Nothing happens while a menu already shows, without a menu builder, without menus, or when
    // the builder returns no menu.
    if (isShowingMenu_ || !makeMenu || !menus) {
        return;
    }
    std::shared_ptr<Menu> menu = makeMenu();
    if (!menu) {
        return;
    }
    // Any press or drag under way ends before the menu opens, so the cell is not left looking
    // pressed or dragged behind the menu.
    endPress(pointer);
    isShowingMenu_ = true;
    if (onMenu) {
        onMenu(true);
    }
    // The completion holds only a weak reference. If the view is gone by the time the menu closes,
    // nothing is called.
    std::weak_ptr<CellMouseNSView> weak = weak_from_this();
    const bool shown = popUp(std::move(menu), [weak](const std::shared_ptr<MenuItem>&) {
        if (auto self = weak.lock()) {
            self->menuClosed();
        }
    });
    // A menu that could not open never closes: the view must not wait for it.
    if (!shown) {
        menuClosed();
    }
}

// Ends a press as `mouseUp` would, but never as a click. A drag ends at `pointer` and is reported
// as not in a menu bar.
void CellMouseNSView::endPress(Point pointer) {
    if (!mouseDownLocation_) {
        return;
    }
    mouseDownLocation_.reset();
    if (isDragging_) {
        isDragging_ = false;
        if (onDrag) {
            onDrag(CellMouseArea::Ended{pointer, false});
        }
    } else if (onPress) {
        onPress(false);
    }
}

void CellMouseNSView::menuClosed() {
    isShowingMenu_ = false;
    if (onMenu) {
        onMenu(false);
    }
}

}  // namespace ombrix
