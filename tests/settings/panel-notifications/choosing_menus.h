// A menus service for the Settings tabs' tests: it keeps the menu a pop-up asked it to show, for the
// test to choose from.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/menu.h"
#include "platform/menus.h"
#include "ui/accessibility_node.h"
#include "ui/view_harness.h"

namespace ombrix {

// A menus service that keeps the menu it was asked to show, for the test to choose from.
class ChoosingMenus final : public Menus {
public:
    bool popUp(std::shared_ptr<Menu> menu, Point, Completion completion) override {
        open = std::move(menu);
        completion_ = std::move(completion);
        return true;
    }
    bool popUpContextMenu(std::shared_ptr<Menu> menu, const Event&, Completion completion) override {
        return popUp(std::move(menu), {}, std::move(completion));
    }
    bool isMenuOpen() const override { return open != nullptr; }
    void cancelTracking() override { choose(""); }
    Subscription observe(MenuTrackingNotification, std::function<void()>) override { return {}; }

    // The item titled `title` chosen and the menu closed.
    void choose(const std::string& title) {
        const std::shared_ptr<Menu> menu = std::exchange(open, nullptr);
        const std::shared_ptr<MenuItem> item = menu ? menu->itemTitled(title) : nullptr;
        if (item && item->action) {
            item->action();
        }
        if (auto done = std::exchange(completion_, nullptr)) {
            done(item);
        }
    }

    std::shared_ptr<Menu> open;

private:
    Completion completion_;
};

// The control labelled `label`: the first element of that label that is no row's title text.
inline std::optional<ui::AccessibilityNode> labelledControl(ui::ViewHarness& harness,
                                                            const std::string& label) {
    std::optional<ui::AccessibilityNode> found;
    const std::function<void(const ui::AccessibilityNode&)> walk = [&](const ui::AccessibilityNode& node) {
        if (!found && node.label == label && node.effectiveRole() != "AXStaticText") {
            found = node;
        }
        for (const ui::AccessibilityNode& child : node.children) {
            walk(child);
        }
    };
    walk(harness.accessibility());
    return found;
}

}  // namespace ombrix
