/*
 * Checks how ScreenWindow turns the host's Qt modifier keys and key codes into the simulated
 * Mac's: which host modifier stands for each Mac flag, and which Mac key code a host key yields.
 * Some host keys have no Mac counterpart and yield nothing.
 */
#include "host/screen_window.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace screen_window_test {

// The host keys are not matched by name: Alt gives command and Meta gives option, while Control
// and Shift keep their own. The last case checks that a combination of modifiers gives the union
// of their flags.
TEST(ScreenWindowTest, HostModifierKeysStandForTheMacOnes) {
    const struct {
        Qt::KeyboardModifiers host;
        uint64_t mac;
    } cases[] = {
        {Qt::NoModifier, 0},
        {Qt::AltModifier, SimModifier::command},
        {Qt::MetaModifier, SimModifier::option},
        {Qt::ControlModifier, SimModifier::control},
        {Qt::ShiftModifier, SimModifier::shift},
        {Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier,
         SimModifier::command | SimModifier::control | SimModifier::option},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenWindow::macModifierFlags(c.host), c.mac) << c.host.toInt();
    }
}

TEST(ScreenWindowTest, HostKeysMapToMacKeyCodes) {
    EXPECT_EQ(ScreenWindow::macKeyCode(Qt::Key_Escape), SimKeyCode::escape);
    EXPECT_EQ(ScreenWindow::macKeyCode(Qt::Key_Enter), SimKeyCode::returnKey);
    EXPECT_EQ(ScreenWindow::macKeyCode(Qt::Key_H), 4);
    EXPECT_EQ(ScreenWindow::macKeyCode(Qt::Key_D), 2);
    EXPECT_EQ(ScreenWindow::macKeyCode(Qt::Key_1), 18);
    EXPECT_EQ(ScreenWindow::macKeyCode(Qt::Key_F5), 96);
    EXPECT_EQ(ScreenWindow::macKeyCode(Qt::Key_Backspace), 51);
    // A modifier key pressed alone, like a key the Mac keyboard lacks, yields no key code.
    EXPECT_FALSE(ScreenWindow::macKeyCode(Qt::Key_Alt));
    EXPECT_FALSE(ScreenWindow::macKeyCode(Qt::Key_VolumeUp));
}

}  // namespace screen_window_test
}  // namespace
}  // namespace ombrix
