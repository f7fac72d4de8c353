#include <gtest/gtest.h>

#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {

using testing::WorldBuilder;

class SimDisplaysTest : public testing::WorldTest {};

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

}  // namespace
}  // namespace ombrix
