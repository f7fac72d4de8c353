/*
 * Checks how the simulated system handles hot keys while the program has pushed a symbolic hot key
 * mode. SetUp builds a world and installs a press handler that counts the program's own hot-key
 * presses. It registers ⌃⌥⌘H exclusively, has another app hold ⌃⌥⌘J, and opens a key window that
 * records key codes and modifier flags. The press helper sends a key with ⌃⌥⌘ held and waits for
 * idle. The tests then compare the presses each holder took with the keys the window received.
 */
#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/hot_keys.h"
#include "platform/symbolic_hot_keys.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_symbolic_hot_key_mode_test {

// This mask is passed to registerHotKey and holdHotKeyInAnotherApp. kCtrlOptCmdFlags expresses the
// same keys as event modifier flags for keyDown.
constexpr uint32_t kCtrlOptCmd = 0x1900;
constexpr uint64_t kCtrlOptCmdFlags = ModifierFlag::control | ModifierFlag::option | ModifierFlag::command;
constexpr uint16_t kKeyH = 4;
constexpr uint16_t kKeyJ = 38;

// The program holds ⌃⌥⌘H, another app holds ⌃⌥⌘J for itself, and the program has a key window that
// records the keys it gets.
class SimSymbolicHotKeyModeTest : public testing::WorldTest {
protected:
    void SetUp() override {
        world = build(testing::WorldBuilder().version(26, 1));
        platform = world->platform();
        // Returns noErr so the press counts as handled. ownPresses is the number the tests
        // compare.
        platform.hotKeys->installPressHandler([this](const HotKeyPress&) {
            ++ownPresses;
            return HotKeyStatus::noErr;
        });
        // Registered as exclusive, so once the mode is popped the key's press goes to the handler
        // and not to the window.
        platform.hotKeys->registerHotKey(kKeyH, kCtrlOptCmd, EventHotKeyID{1, 1}, kEventHotKeyExclusive);
        world->holdHotKeyInAnotherApp(kKeyJ, kCtrlOptCmd);
        window = platform.windows->makeWindow(Rect(100, 100, 200, 100), WindowStyleMask::titled);
        window->setEventHandler([this](const Event& event) {
            if (event.type == EventType::keyDown) {
                keys.push_back(event.keyCode);
            } else if (event.type == EventType::flagsChanged) {
                // Keeps only the device-independent bits, so the recorded flags compare equal to
                // the plain ModifierFlag values the tests set.
                flags.push_back(event.modifierFlags & ModifierFlag::deviceIndependentMask);
            }
        });
        window->makeKeyAndOrderFront();
        // Lets the window become key before any test sends keys to it.
        runUntilIdle();
    }

    void press(uint16_t keyCode) {
        world->keyDown(keyCode, kCtrlOptCmdFlags);
        // Waits until the key has been delivered to a handler or the window before counts are
        // read.
        runUntilIdle();
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<Window> window;
    int ownPresses = 0;
    std::vector<uint16_t> keys;
    std::vector<uint64_t> flags;
};

TEST_F(SimSymbolicHotKeyModeTest, WhilePushedNoAppsHotKeyActsAndItsKeysReachTheKeyWindow) {
    const SymbolicHotKeyModeToken token =
        platform.symbolicHotKeys->pushSymbolicHotKeyMode(kSymbolicHotKeyModeAllDisabledExceptUniversalAccess);
    EXPECT_TRUE(world->symbolicHotKeysDisabled());
    press(kKeyH);
    press(kKeyJ);
    // While the mode is pushed, neither holder takes its key, and both keys reach the window
    // instead.
    EXPECT_EQ(ownPresses, 0);
    EXPECT_TRUE(world->hotKeyPressesTakenByOtherApps().empty());
    EXPECT_EQ(keys, (std::vector<uint16_t>{kKeyH, kKeyJ}));

    platform.symbolicHotKeys->popSymbolicHotKeyMode(token);
    EXPECT_FALSE(world->symbolicHotKeysDisabled());
    press(kKeyH);
    press(kKeyJ);
    EXPECT_EQ(ownPresses, 1);
    EXPECT_EQ(world->hotKeyPressesTakenByOtherApps().at("another app"), 1);
    // After the pop each key goes to its holder, so the window's list stays at the two keys
    // recorded before.
    EXPECT_EQ(keys.size(), 2u);
}

TEST_F(SimSymbolicHotKeyModeTest, ModifierChangesReachTheKeyWindowSoAFieldCanShowWhatIsHeld) {
    world->setModifierFlags(ModifierFlag::command);
    world->setModifierFlags(ModifierFlag::command | ModifierFlag::shift);
    world->setModifierFlags(0);
    runUntilIdle();
    EXPECT_EQ(flags,
              (std::vector<uint64_t>{ModifierFlag::command, ModifierFlag::command | ModifierFlag::shift, 0}));
}

TEST_F(SimSymbolicHotKeyModeTest, PushesAndPopsAreCountedAndAPopOfAnUnknownTokenChangesNothing) {
    SymbolicHotKeys& symbolic = *platform.symbolicHotKeys;
    const SymbolicHotKeyModeToken first = symbolic.pushSymbolicHotKeyMode(2);
    const SymbolicHotKeyModeToken second = symbolic.pushSymbolicHotKeyMode(2);
    symbolic.popSymbolicHotKeyMode(first);
    // The repeat pop of an already popped token is ignored: it changes nothing and is not counted,
    // so the total pops stay at 2.
    symbolic.popSymbolicHotKeyMode(first);
    EXPECT_TRUE(world->symbolicHotKeysDisabled());  // the second push still holds them off
    symbolic.popSymbolicHotKeyMode(second);
    EXPECT_FALSE(world->symbolicHotKeysDisabled());
    EXPECT_EQ(world->symbolicHotKeyModePushes(), 2);
    EXPECT_EQ(world->symbolicHotKeyModePops(), 2);
}

TEST_F(SimSymbolicHotKeyModeTest, TheProgramsExitPopsWhatItLeftPushed) {
    platform.symbolicHotKeys->pushSymbolicHotKeyMode(2);
    // Exit pops any mode still pushed, which lets the other app's ⌃⌥⌘J act again.
    platform.processes->exit(0);
    EXPECT_TRUE(world->ownProcessEnded());
    EXPECT_FALSE(world->symbolicHotKeysDisabled());
    press(kKeyJ);
    EXPECT_EQ(world->hotKeyPressesTakenByOtherApps().at("another app"), 1);
}

}  // namespace sim_symbolic_hot_key_mode_test
}  // namespace
}  // namespace ombrix
