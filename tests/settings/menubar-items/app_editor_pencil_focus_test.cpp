// Where the keyboard and the VoiceOver cursor go when the editor closes by keyboard: the app's pencil,
// hosted in a window of the simulated Mac, with the editor hung from it, whether Full Keyboard Access is
// on or off.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "personalise/app_editor_popover.h"
#include "settings/menubar-items/app_editor_pencil.h"
#include "ui/containers.h"
#include "ui/hosting_view.h"
#include "ui/keyboard_navigation.h"

#include "editor_popover_fixture.h"

namespace ombrix {
namespace {
namespace app_editor_pencil_focus_test {

using testing::kScreenHeight;
using testing::kWindowFrame;

constexpr const char* kFocusOwner = "com.example.a";
constexpr const char* kPencilLabel = "Awaken, name and icon";

class AppEditorPencilFocusTest : public testing::EditorPopoverFixture {
protected:
    // The Settings stand-in showing two rows' pencils, with or without Full Keyboard Access.
    void showPencils(bool fullKeyboardAccess) {
        ui::HostingView::Options options;
        options.symbols = symbols.get();
        options.environment.set(ui::fullKeyboardAccessKey, fullKeyboardAccess);
        // The window's former content lets go of it first.
        hosting.reset();
        hosting = std::make_unique<ui::HostingView>(
            ui::vstack(ui::HorizontalAlignment::leading, 8,
                       {pencil(kFocusOwner, "Awaken"), pencil("com.example.b", "ClipStack")}),
            window, options);
        window->makeKeyAndOrderFront();
        runUntilIdle();
    }
    ui::View pencil(const std::string& owner, const std::string& name) {
        const std::shared_ptr<AppEditorPopover> shared = popover;
        const std::shared_ptr<testing::FakeOutside> held = outside;
        return AppEditorPencil{
            .popover = popover, .ownerID = owner, .realName = name, .toggle = [shared, held, owner, name] {
                shared->toggle(owner, name, AppEditorContext{}, held);
            }};
    }
    // The pencil's element in the window's accessibility tree.
    std::optional<ui::AccessibilityNode> pencilElement() {
        const ui::AccessibilityNode tree = hosting->graph().accessibilityTree();
        const ui::AccessibilityNode* found = tree.find(kPencilLabel);
        return found ? std::optional<ui::AccessibilityNode>(*found) : std::nullopt;
    }
    // The pencil's centre, window-server points.
    Point pencilOnScreen() {
        const std::optional<ui::AccessibilityNode> element = pencilElement();
        EXPECT_TRUE(element);
        const Rect frame = element ? element->frame : Rect();
        return Point{kWindowFrame.minX() + frame.midX(), kScreenHeight - kWindowFrame.maxY() + frame.midY()};
    }
};

TEST_F(AppEditorPencilFocusTest,
       EscapeInTheEditorGivesThePencilTheKeyboardAndVoiceOverWithAndWithoutFullKeyboardAccess) {
    for (const bool access : {false, true}) {
        SCOPED_TRACE(access ? "Full Keyboard Access" : "without it");
        showPencils(access);
        world->click(pencilOnScreen());
        runUntilIdle();
        ASSERT_TRUE(popover->isOpen(kFocusOwner));

        world->keyDown(testing::kEscape);
        runUntilIdle();
        ASSERT_FALSE(popover->isOpen(kFocusOwner));
        EXPECT_TRUE(window->isKeyWindow());
        const std::optional<ui::ViewNode> focused = hosting->graph().focusedView();
        const std::optional<ui::AccessibilityNode> element = pencilElement();
        ASSERT_TRUE(focused);
        ASSERT_TRUE(element);
        EXPECT_TRUE(element->frame.contains(Point{focused->frame().midX(), focused->frame().midY()}));
        EXPECT_TRUE(element->isFocused);
        advance(seconds(1));
    }
}

}  // namespace app_editor_pencil_focus_test
}  // namespace
}  // namespace ombrix
