// Context menus and pop-up buttons: a right-click or Control-click, or a press on a pop-up (or Space on
// it with Full Keyboard Access, or an assistive app's press), opens the view's menu through the
// platform's menus.
#include "platform/application.h"
#include "platform/menus.h"
#include "platform/window.h"
#include "ui/detail/accessibility_merge.h"
#include "ui/detail/elements.h"
#include "ui/detail/modifier_element.h"
#include "ui/detail/node.h"
#include "ui/detail/pop_up_element.h"
#include "ui/key_press.h"
#include "ui/keyboard_navigation.h"
#include "ui/platform_environment.h"

namespace ombrix::ui::detail {

namespace {

struct MenuState final : ElementState {
    // Shared with the menu's completion, which may run after the view has gone.
    std::shared_ptr<bool> isShowing = std::make_shared<bool>(false);
};

class ContextMenuElement final : public ModifierElement {
public:
    ContextMenuElement(View content, std::function<std::shared_ptr<Menu>()> makeMenu,
                       std::function<void(bool)> onOpenChange)
        : ModifierElement(std::move(content)),
          makeMenu_(std::move(makeMenu)),
          onOpenChange_(std::move(onOpenChange)) {}

    std::string name() const override { return "ContextMenu"; }
    bool drawsSameAs(const Element&) const override { return true; }
    bool handlesPress(const Node&, const PointerEvent& event) const override {
        return event.button == PointerButton::secondary || (event.modifiers & ModifierFlag::control) != 0;
    }
    void pressBegan(Node& node, const PointerEvent& event) const override {
        std::shared_ptr<bool> showing = node.stateAs<MenuState>().isShowing;
        const std::shared_ptr<Menus>& menus = (*node.environment)[menusKey];
        if (*showing || !menus || !makeMenu_) {
            return;
        }
        std::shared_ptr<Menu> menu = makeMenu_();
        if (!menu) {
            return;
        }
        Event platformEvent;
        platformEvent.type =
            event.button == PointerButton::secondary ? EventType::rightMouseDown : EventType::leftMouseDown;
        platformEvent.locationOnScreen = event.screenLocation;
        platformEvent.modifierFlags = event.modifiers;
        platformEvent.clickCount = event.clickCount;
        *showing = true;
        if (onOpenChange_) {
            onOpenChange_(true);
        }
        auto onOpenChange = onOpenChange_;
        const bool opened = menus->popUpContextMenu(menu, platformEvent, [showing, onOpenChange](auto) {
            *showing = false;
            if (onOpenChange) {
                onOpenChange(false);
            }
        });
        if (!opened) {
            *showing = false;
            if (onOpenChange_) {
                onOpenChange_(false);
            }
        }
    }

private:
    std::function<std::shared_ptr<Menu>()> makeMenu_;
    std::function<void(bool)> onOpenChange_;
};

// Opens `menu` with its top-left corner at `corner` (screen points), unless the pop-up's menu shows.
bool openPopUpMenu(Node& node, const std::shared_ptr<Menu>& menu, Point corner) {
    std::shared_ptr<bool> showing = node.stateAs<MenuState>().isShowing;
    const std::shared_ptr<Menus>& menus = (*node.environment)[menusKey];
    if (*showing || !menus || !menu) {
        return false;
    }
    *showing = true;
    if (!menus->popUp(menu, corner, [showing](auto) { *showing = false; })) {
        *showing = false;
        return false;
    }
    return true;
}

// Opens the pop-up's menu at the view's top-left in its window, as a press without a pointer does;
// false when the view is in no window or its menu shows already.
bool openPopUpInWindow(Node& node, const std::function<std::shared_ptr<Menu>()>& makeMenu) {
    const std::shared_ptr<Window> window = (*node.environment)[hostWindowKey].lock();
    const std::shared_ptr<Menus>& menus = (*node.environment)[menusKey];
    if (!window || *node.stateAs<MenuState>().isShowing || !menus || !makeMenu) {
        return false;
    }
    // The window's content frame is in screen points, its top at its maximum y.
    const Rect content = window->frame();
    return openPopUpMenu(node, makeMenu(),
                         Point{content.minX() + node.frame.minX(), content.maxY() - node.frame.minY()});
}

// A pop-up button's press: the menu opens on mouse-down, its top-left at the view's top-left.
class PopUpElement final : public ModifierElement {
public:
    PopUpElement(View content, std::function<std::shared_ptr<Menu>()> makeMenu)
        : ModifierElement(std::move(content)), makeMenu_(std::move(makeMenu)) {}

    std::string name() const override { return "PopUp"; }
    bool drawsSameAs(const Element&) const override { return true; }
    bool contentContains(const Node& node, Point point) const override { return node.frame.contains(point); }
    bool handlesPress(const Node&, const PointerEvent& event) const override {
        return event.button == PointerButton::primary;
    }
    void pressBegan(Node& node, const PointerEvent& event) const override {
        std::shared_ptr<bool> showing = node.stateAs<MenuState>().isShowing;
        const std::shared_ptr<Menus>& menus = (*node.environment)[menusKey];
        if (*showing || !menus || !makeMenu_) {
            return;
        }
        // Graph points grow down, screen points up: the view's top-left on the screen.
        const Point corner{event.screenLocation.x - (event.location.x - node.frame.minX()),
                           event.screenLocation.y + (event.location.y - node.frame.minY())};
        openPopUpMenu(node, makeMenu_(), corner);
    }
    // With Full Keyboard Access, Space on the focused pop-up opens its menu as a click does (macOS).
    KeyPressResult keyPressed(Node& node, const KeyPress& press) const override {
        if (press.keyCode != KeyCode::space || (press.modifiers & ModifierFlag::deviceIndependentMask) != 0 ||
            !(*node.environment)[fullKeyboardAccessKey] || !node.environment->isEnabled) {
            return ModifierElement::keyPressed(node, press);
        }
        openPopUpInWindow(node, makeMenu_);
        return KeyPressResult::handled;
    }
    // An assistive app's press opens the menu as a click does; a disabled pop-up offers none.
    void accessibility(const Node& node, std::vector<AccessibilityNode>& out) const override {
        std::vector<AccessibilityNode> inner;
        Element::accessibility(node, inner);
        if (!node.environment->isEnabled || !makeMenu_) {
            out.insert(out.end(), inner.begin(), inner.end());
            return;
        }
        AccessibilityNode element = singleElement(node, std::move(inner));
        if (element.action(kAccessibilityPressAction) == nullptr) {
            std::weak_ptr<NodeHandle> weak = node.handle;
            element.actions.push_back(AccessibilityAction{
                std::string(kAccessibilityPressAction), [weak, makeMenu = makeMenu_] {
                    auto handle = weak.lock();
                    Node* target = handle ? handle->node : nullptr;
                    return target != nullptr && !target->retired && openPopUpInWindow(*target, makeMenu);
                }});
        }
        out.push_back(std::move(element));
    }

private:
    std::function<std::shared_ptr<Menu>()> makeMenu_;
};

}  // namespace

ElementPointer makeContextMenu(View content, std::function<std::shared_ptr<Menu>()> makeMenu,
                               std::function<void(bool)> onOpenChange) {
    return std::make_shared<const ContextMenuElement>(std::move(content), std::move(makeMenu),
                                                      std::move(onOpenChange));
}

ElementPointer makePopUp(View content, std::function<std::shared_ptr<Menu>()> makeMenu) {
    return std::make_shared<const PopUpElement>(std::move(content), std::move(makeMenu));
}

}  // namespace ombrix::ui::detail
