// The drag monitor's hook reaches the drag slot.
#include "app/bar_drag_hooks.h"

#include <gtest/gtest.h>

#include "separator/moves/separator_drag.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace bar_drag_hooks_test {

class BarDragHooksTest : public testing::RuntimeTest {
protected:
    // A fresh context per test, shared by the hooks and the drag made below. Through it, a press
    // recorded by one is seen by the other.
    std::shared_ptr<ProgramContext> program = std::make_shared<ProgramContext>();
};

TEST_F(BarDragHooksTest, TheHookAsksTheSlot) {
    const BarDragMonitor::Hooks hooks = barDragHooks(program);
    EXPECT_FALSE(hooks.isOwnRecentPress(Point{10, 5}));
    SeparatorDrag::make({}, program)->notePress(Point{10, 5});
    // The hook accepts a point one off on each axis from the press, so it matches near presses as
    // well as the exact point.
    EXPECT_TRUE(hooks.isOwnRecentPress(Point{11, 6}));
}

}  // namespace bar_drag_hooks_test
}  // namespace
}  // namespace ombrix
