/*
 * Checks the simulated displays in two ways. Separate switches fail the active-display count or
 * the lists without removing the displays. Mirroring or moving a display changes bounds and screen
 * frames and posts one screen-parameters notification per accepted change. Both tests build a
 * 1440×900 main display at the origin and a 1920×1080 display to its right at x 1440.
 */
#include <gtest/gtest.h>

#include "platform/workspace.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_displays_test {

using testing::WorldBuilder;

class SimDisplaysTest : public testing::WorldTest {};

// countFails fails the count and activeDisplayList, yet activeDisplays with a caller's capacity
// still answers. listFails keeps the count but fails both list calls. activeDisplays(1) returns
// one of the two displays, so the capacity caps the result.
TEST_F(SimDisplaysTest, TheCountAndTheListFailEachUnderItsSwitch) {
    auto world =
        build(WorldBuilder().display(1440, 900).display(1920, 1080, 2, std::nullopt, Point{1440, 0}));
    auto displays = world->platform().displays;
    EXPECT_EQ(displays->activeDisplayCount(), 2u);
    EXPECT_EQ(displays->activeDisplays(1)->size(), 1u);
    EXPECT_EQ(displays->activeDisplayList()->size(), 2u);

    world->setDisplayListFault(SimDisplayListFault::countFails);
    EXPECT_FALSE(displays->activeDisplayCount());
    EXPECT_EQ(displays->activeDisplays(2)->size(), 2u);
    EXPECT_FALSE(displays->activeDisplayList());

    world->setDisplayListFault(SimDisplayListFault::listFails);
    EXPECT_EQ(displays->activeDisplayCount(), 2u);
    EXPECT_FALSE(displays->activeDisplays(2));
    EXPECT_FALSE(displays->activeDisplayList());
    // The displays themselves are still there.
    EXPECT_EQ(displays->displayBounds(displays->mainDisplayID()), Rect(0, 0, 1440, 900));
}

TEST_F(SimDisplaysTest, MirroringAndMovingADisplayChangeTheScreensAndTellTheApp) {
    auto world =
        build(WorldBuilder().display(1440, 900).display(1920, 1080, 2, std::nullopt, Point{1440, 0}));
    Platform platform = world->platform();
    int changes = 0;
    // The subscription must stay alive for the counter to keep counting; each accepted change adds
    // exactly one.
    const Subscription observing =
        platform.workspace->observe(WorkspaceNotification::didChangeScreenParameters,
                                    [&](WorkspaceNotification, RunningApplicationRef) { ++changes; });
    const DisplayID second = platform.displays->activeDisplayList()->at(1);
    const DisplayID first = platform.displays->mainDisplayID();

    EXPECT_TRUE(world->setDisplayMirrored(second, true));
    runUntilIdle();
    EXPECT_TRUE(platform.displays->isInMirrorSet(second));
    EXPECT_FALSE(platform.displays->isInMirrorSet(first));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(world->setDisplayMirrored(second, false));
    runUntilIdle();
    EXPECT_FALSE(platform.displays->isInMirrorSet(second));
    EXPECT_EQ(changes, 2);

    // Moving the second display to the left of the main one gives it bounds starting at x -1920,
    // and the screens list follows.
    EXPECT_TRUE(world->moveDisplay(second, Point{-1920, 0}));
    runUntilIdle();
    EXPECT_EQ(platform.displays->displayBounds(second), Rect(-1920, 0, 1920, 1080));
    EXPECT_EQ(platform.screens->screens().at(1).frame.minX(), -1920);
    EXPECT_EQ(changes, 3);

    // The first display stays at the origin; an unknown display changes nothing.
    EXPECT_FALSE(world->moveDisplay(first, Point{100, 0}));
    EXPECT_FALSE(world->setDisplayMirrored(9999, true));
    // Refused changes post no notification, so the count stays at three after idling.
    runUntilIdle();
    EXPECT_EQ(changes, 3);
}

}  // namespace sim_displays_test
}  // namespace
}  // namespace ombrix
