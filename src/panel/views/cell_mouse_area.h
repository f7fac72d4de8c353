// CellMouseArea: the mouse over one of the panel's cells or list rows, where the declarative views fall
// short. The panel floats over other apps without activating, so the first click into it must count and
// hover must show while another app is active; a click is told from a drag by how far the pointer
// moved; a drag reports screen positions and whether the pointer is over a menu bar; and the context
// menu opens on a right click, on a Control-click and, for the keyboard, under the cell.
//
// The representable lays a `CellMouseNSView` over the cell. The view decides nothing about cells: it
// reports hover, press, click, drag phases and menu state through closures, and pops up the menu its
// owner builds. Points are the pointer's screen position, in Cocoa points (origin at the bottom-left of
// the first screen). A press released within 5 points of where it began is a click; a drag begins once
// the pointer is 8 points away; in between it is neither.
//
// A menu does not block here: it opens and `isShowingMenu` holds until it closes (`onMenu(false)`); a
// second request meanwhile does nothing.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/menu.h"
#include "platform/menus.h"
#include "runtime/geometry.h"
#include "themes/panel_theme_resolved.h"
#include "ui/custom_view.h"
#include "ui/view_representable.h"

namespace ombrix {

class CellMouseNSView;

// How a cell reaches its mouse view later (the keyboard's menu): the representable points it at the
// view it made.
class CellMouseAnchor {
public:
    std::weak_ptr<CellMouseNSView> view;
};

struct CellMouseArea final : ui::ViewRepresentable {
    struct Began {
        Point point;
        bool operator==(const Began&) const = default;
    };
    struct Moved {
        Point point;
        bool overMenuBar = false;
        bool operator==(const Moved&) const = default;
    };
    struct Ended {
        Point point;
        bool inMenuBar = false;
        bool operator==(const Ended&) const = default;
    };
    using DragPhase = std::variant<Began, Moved, Ended>;

    std::optional<std::string> toolTip;
    std::optional<PanelTheme::Content> toolTipAppearance;
    std::shared_ptr<CellMouseAnchor> anchor;
    std::function<std::shared_ptr<Menu>()> makeMenu;
    std::function<void(bool)> onHover;
    std::function<void(bool)> onPress;
    // The modifier flags of the release, device-independent bits only.
    std::function<void(uint64_t)> onClick;
    std::function<void(const DragPhase&)> onDrag;
    std::function<void(bool)> onMenu;
    // Whether a screen point lies in a menu bar strip (the screen geometry's test); none answers false.
    std::function<bool(Point)> isInMenuBar;

    std::shared_ptr<ui::CustomView> makeView(const ui::RepresentableContext& context) const override;
    void updateView(ui::CustomView& view, const ui::RepresentableContext& context) const override;
};

class CellMouseNSView final : public ui::CustomView, public std::enable_shared_from_this<CellMouseNSView> {
public:
    // AppKit's device-independent part of the modifier flags.
    static constexpr uint64_t kDeviceIndependentFlagsMask = 0xffff0000;
    // Released within this distance of the press: a click.
    static constexpr double kClickDistance = 5;
    // Moved this far during a press: a drag.
    static constexpr double kDragDistance = 8;
    // The keyboard's menu hangs this far below the view.
    static constexpr double kMenuGap = 2;

    CellMouseNSView();

    std::function<std::shared_ptr<Menu>()> makeMenu;
    std::function<void(bool)> onHover;
    std::function<void(bool)> onPress;
    std::function<void(uint64_t)> onClick;
    std::function<void(const CellMouseArea::DragPhase&)> onDrag;
    std::function<void(bool)> onMenu;
    std::function<bool(Point)> isInMenuBar;
    // Where menus open; none opens none.
    std::shared_ptr<Menus> menus;

    const std::optional<Point>& mouseDownLocation() const { return mouseDownLocation_; }
    bool isDragging() const { return isDragging_; }
    bool isShowingMenu() const { return isShowingMenu_; }

    bool acceptsFirstMouse(const ui::MouseEvent&) const override { return true; }
    void mouseEntered(const ui::MouseEvent&) override;
    void mouseExited(const ui::MouseEvent&) override;
    void mouseDown(const ui::MouseEvent& event) override;
    void mouseDragged(const ui::MouseEvent& event) override;
    void mouseUp(const ui::MouseEvent& event) override;
    void rightMouseDown(const ui::MouseEvent& event) override;
    // The keyboard's way to the menu: it opens with its top-left corner at the view's left edge, 2 points
    // below the view. Nothing outside a window.
    void showMenuBelowCell();

private:
    // Builds the menu and shows it through `popUp`; nothing while a menu shows or without one.
    void showMenu(Point pointer, const std::function<bool(std::shared_ptr<Menu>, Menus::Completion)>& popUp);
    void endPress(Point pointer);
    void menuClosed();
    bool inMenuBar(Point point) const { return isInMenuBar && isInMenuBar(point); }

    std::optional<Point> mouseDownLocation_;
    bool isDragging_ = false;
    bool isShowingMenu_ = false;
    // The pointer as the last mouse event found it.
    Point lastMouseLocation_;
};

}  // namespace ombrix
