// The drag monitor's hooks reach the drag slot and the divider's own-change instant.
#include "app/bar_drag_hooks.h"

#include <gtest/gtest.h>

#include "separator/moves/separator_drag.h"
#include "separator/separator_bar.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {

class BarDragHooksTest : public testing::RuntimeTest {
protected:
    BarDragHooksTest() {
        SeparatorDrag::resetSlot();
        SeparatorBar::resetLengthChange();
    }
    ~BarDragHooksTest() override {
        SeparatorDrag::resetSlot();
        SeparatorBar::resetLengthChange();
    }
};

TEST_F(BarDragHooksTest, TheHooksAskTheSlotAndStampTheOwnChange) {
    const BarDragMonitor::Hooks hooks = barDragHooks();
    EXPECT_FALSE(hooks.isOwnRecentPress(Point{10, 5}));
    SeparatorDrag::notePress(Point{10, 5});
    EXPECT_TRUE(hooks.isOwnRecentPress(Point{11, 6}));
    EXPECT_FALSE(SeparatorBar::lastLengthChange());
    hooks.noteOwnChange();
    EXPECT_EQ(SeparatorBar::lastLengthChange(), now());
}

}  // namespace
}  // namespace ombrix
