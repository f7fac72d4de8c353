/*
 * Checks which key events count as edit shortcuts and what happens to the action each one names.
 * The first test runs a table of events through editAction and, with no key window, through
 * editKeyEquivalent. It then compares the actions the simulated world recorded as sent with the
 * ones the table expects. The second test gives a key window an action handler and checks that the
 * call reports handled only when that handler takes the action.
 */
#include "app/edit_key_equivalent.h"

#include <gtest/gtest.h>

#include "platform/windows.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace edit_key_equivalent_test {

using testing::RuntimeTest;

class EditKeyEquivalentTest : public RuntimeTest {};

TEST_F(EditKeyEquivalentTest, SendsTheEditActionsAlongTheResponderChain) {
    // The command bit is the base of every case; the other flags are added to it to see which ones
    // stop the match.
    constexpr uint64_t cmd = ModifierFlag::command;
    struct Case {
        const char* name;
        EditKeyEvent event;
        std::optional<std::string> action;
    };
    // The cases pin the rules: command alone maps x, c, v, a and z, and shift is accepted only to
    // turn Z into redo. Caps lock, function and numeric pad are ignored, while option, control, or
    // shift on any key but Z gives no action. A key-up event or one without characters gives none
    // either.
    const Case cases[] = {
        {"⌘X", {EditKeyEvent::kKeyDown, "x", cmd}, "cut:"},
        {"⌘C", {EditKeyEvent::kKeyDown, "c", cmd}, "copy:"},
        {"⌘V", {EditKeyEvent::kKeyDown, "v", cmd}, "paste:"},
        {"⌘A", {EditKeyEvent::kKeyDown, "a", cmd}, "selectAll:"},
        {"⌘Z", {EditKeyEvent::kKeyDown, "z", cmd}, "undo:"},
        {"⇧⌘Z", {EditKeyEvent::kKeyDown, "Z", cmd | ModifierFlag::shift}, "redo:"},
        {"⌘Z with caps lock", {EditKeyEvent::kKeyDown, "Z", cmd | ModifierFlag::capsLock}, "undo:"},
        {"⌘C with function and numeric pad",
         {EditKeyEvent::kKeyDown, "c", cmd | ModifierFlag::function | ModifierFlag::numericPad},
         "copy:"},
        {"⌥⌘C", {EditKeyEvent::kKeyDown, "c", cmd | ModifierFlag::option}, std::nullopt},
        {"⌃⌘V", {EditKeyEvent::kKeyDown, "v", cmd | ModifierFlag::control}, std::nullopt},
        {"⇧⌘C", {EditKeyEvent::kKeyDown, "c", cmd | ModifierFlag::shift}, std::nullopt},
        {"C alone", {EditKeyEvent::kKeyDown, "c", 0}, std::nullopt},
        {"⌘Q", {EditKeyEvent::kKeyDown, "q", cmd}, std::nullopt},
        {"key up", {EditKeyEvent::kKeyUp, "z", cmd}, std::nullopt},
        {"no characters", {EditKeyEvent::kKeyDown, std::nullopt, cmd}, std::nullopt},
    };
    auto world = testing::WorldBuilder().build(runtime().home());
    auto application = world->platform().application;
    // Built in table order, so the final comparison also checks that each mapped shortcut was sent
    // exactly once and that unmapped ones sent nothing.
    std::vector<std::string> expectedSent;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editAction(c.event), c.action);
        // With no window of the program key, no responder takes the action: it is sent, not handled.
        EXPECT_FALSE(editKeyEquivalent(c.event, *application, nullptr));
        if (c.action) {
            expectedSent.push_back(*c.action);
        }
    }
    EXPECT_EQ(world->sentActions(), expectedSent);
}

TEST_F(EditKeyEquivalentTest, AnEditShortcutIsHandledWhenTheKeyWindowTakesItsAction) {
    auto world = testing::WorldBuilder().build(runtime().home());
    Platform platform = world->platform();
    auto window = platform.windows->makeWindow(Rect(100, 100, 300, 200), WindowStyleMask::titled);
    std::vector<std::string> taken;
    // Returning true tells the caller the window took the action, which is what makes
    // editKeyEquivalent return true.
    window->setActionHandler([&](const std::string& action) {
        taken.push_back(action);
        return true;
    });
    window->makeKeyAndOrderFront();
    EXPECT_TRUE(editKeyEquivalent({EditKeyEvent::kKeyDown, "v", ModifierFlag::command}, *platform.application,
                                  window.get()));
    // ⌘Q maps to no action, so the handler is never called and taken ends up holding only the
    // paste.
    EXPECT_FALSE(editKeyEquivalent({EditKeyEvent::kKeyDown, "q", ModifierFlag::command},
                                   *platform.application, window.get()));
    EXPECT_EQ(taken, std::vector<std::string>{"paste:"});
}

}  // namespace edit_key_equivalent_test
}  // namespace
}  // namespace ombrix
