// Context menus: a right-click or Control-click opens the view's menu through the platform's menus.
#include "platform/application.h"
#include "platform/menus.h"
#include "ui/detail/elements.h"
#include "ui/detail/modifier_element.h"
#include "ui/detail/node.h"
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

}  // namespace

ElementPointer makeContextMenu(View content, std::function<std::shared_ptr<Menu>()> makeMenu,
                               std::function<void(bool)> onOpenChange) {
    return std::make_shared<const ContextMenuElement>(std::move(content), std::move(makeMenu),
                                                      std::move(onOpenChange));
}

}  // namespace ombrix::ui::detail
