/*
 * Builds simulated worlds with WorldBuilder and checks the screen geometry and menu-bar layout
 * that the platform's screens, displays and window-list services report. The first test puts a
 * notched 1512x982 display at scale 2 beside a plain 1920x1080 one and compares frames through
 * both the screens API and the displays API. The second turns separate spaces off and checks that
 * only the first display loses height to a bar.
 */
#include <gtest/gtest.h>
#include <algorithm>

#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_screens_test {

using testing::WorldBuilder;

class SimScreensTest : public testing::WorldTest {};

TEST_F(SimScreensTest, ScreensGeometryWithANotchAndASecondDisplay) {
    // The first display's fourth argument, 185, is the notch width. It gives the main screen its
    // 37 pt top inset and its two auxiliary areas.
    auto world =
        build(WorldBuilder().display(1512, 982, 2, 185).display(1920, 1080, 1, std::nullopt, Point{1512, 0}));
    auto screens = world->platform().screens->screens();
    ASSERT_EQ(screens.size(), 2u);
    const ScreenInfo& main = screens[0];
    EXPECT_EQ(main.frame, Rect(0, 0, 1512, 982));
    EXPECT_EQ(main.visibleFrame, Rect(0, 0, 1512, 982 - 37));
    EXPECT_DOUBLE_EQ(main.safeAreaTopInset, 37);
    ASSERT_TRUE(main.auxiliaryTopLeftArea && main.auxiliaryTopRightArea);
    // The housing is the gap between the two areas.
    EXPECT_DOUBLE_EQ(main.frame.minX() + main.auxiliaryTopLeftArea->width(), 663.5);
    EXPECT_DOUBLE_EQ(main.frame.maxX() - main.auxiliaryTopRightArea->width(), 848.5);
    // The second display's top edge meets the first's: in Cocoa it lies 98 pt lower.
    EXPECT_EQ(screens[1].frame, Rect(1512, 982 - 1080, 1920, 1080));
    EXPECT_FALSE(screens[1].auxiliaryTopLeftArea.has_value());
    EXPECT_DOUBLE_EQ(screens[1].backingScaleFactor, 1);

    auto ids = world->platform().displays->activeDisplayList();
    ASSERT_TRUE(ids && ids->size() == 2);
    // displayBounds puts this display at y 0, while the screens list above gives the same display
    // y -98.
    EXPECT_EQ(world->platform().displays->displayBounds((*ids)[1]), Rect(1512, 0, 1920, 1080));
    EXPECT_EQ(world->platform().displays->mainDisplayID(), (*ids)[0]);
}

TEST_F(SimScreensTest, WithoutSeparateSpacesOnlyTheFirstDisplayHasAMenuBar) {
    auto world = build(WorldBuilder()
                           .display(1440, 900)
                           .display(1440, 900, 2, std::nullopt, Point{1440, 0})
                           .separateSpaces(false));
    auto screens = world->platform().screens->screens();
    EXPECT_FALSE(world->platform().screens->screensHaveSeparateSpaces());
    // Only the first display gives up 24 pt to a bar. The count of layer-24 windows below confirms
    // there is a single bar.
    EXPECT_EQ(screens[0].visibleFrame.height(), 900 - 24);
    EXPECT_EQ(screens[1].visibleFrame.height(), 900);
    auto bars = *world->platform().windowList->copyWindowInfo(WindowListOption::onScreenOnly);
    EXPECT_EQ(std::count_if(bars.begin(), bars.end(), [](const WindowInfo& w) { return w.layer == 24; }), 1);
}

}  // namespace sim_screens_test
}  // namespace
}  // namespace ombrix
