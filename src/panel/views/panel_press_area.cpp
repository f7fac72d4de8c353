/*
 * Implements the light press area. `makeView` creates a `PanelPressNSView`, and `updateView`
 * copies the tooltip, its appearance and the three closures onto it on each render. The view's
 * only state is where a press began. `mouseDown` sets it, and `mouseUp` clears it, ends the press
 * and decides whether the release was a click.
 */
#include "panel/views/panel_press_area.h"

#include <cmath>

#include "platform/application.h"
#include "themes/themed_backdrop.h"

namespace ombrix {

std::shared_ptr<ui::CustomView> PanelPressArea::makeView(const ui::RepresentableContext&) const {
    return std::make_shared<PanelPressNSView>();
}

void PanelPressArea::updateView(ui::CustomView& view, const ui::RepresentableContext&) const {
    auto& press = static_cast<PanelPressNSView&>(view);
    // The tooltip is compared first so that an unchanged tooltip is not set again on every render.
    if (press.toolTip() != toolTip) {
        press.setToolTip(toolTip);
    }
    ThemedBackdrop::applyAppearance(toolTipAppearance, press);
    press.onHover = onHover;
    press.onPress = onPress;
    press.onClick = onClick;
}

PanelPressNSView::PanelPressNSView() {
    addTrackingArea(ui::TrackingArea{.inVisibleRect = true});
}

void PanelPressNSView::mouseEntered(const ui::MouseEvent&) {
    if (onHover) {
        onHover(true);
    }
}

void PanelPressNSView::mouseExited(const ui::MouseEvent&) {
    if (onHover) {
        onHover(false);
    }
}

void PanelPressNSView::mouseDown(const ui::MouseEvent& event) {
    // A Control-click starts no press, so the matching `mouseUp` finds no press and does nothing.
    if ((event.modifiers & ModifierFlag::control) != 0) {
        return;
    }
    mouseDownLocation_ = event.screenLocation;
    if (onPress) {
        onPress(true);
    }
}

void PanelPressNSView::mouseUp(const ui::MouseEvent& event) {
    // A mouse-up with no press of its own, after a Control-click, is ignored.
    if (!mouseDownLocation_) {
        return;
    }
    const Point pressedAt = *mouseDownLocation_;
    // The press is cleared before the callbacks run. `onPress(false)` comes before any `onClick`,
    // so the press look ends first.
    mouseDownLocation_.reset();
    if (onPress) {
        onPress(false);
    }
    const Point location = event.screenLocation;
    // A release at (103, 104) after a press at (100, 100) is exactly 5 points away and is a click.
    // A release at (106, 100) ends the press without a click.
    if (std::hypot(location.x - pressedAt.x, location.y - pressedAt.y) <= kClickDistance && onClick) {
        onClick();
    }
}

}  // namespace ombrix
