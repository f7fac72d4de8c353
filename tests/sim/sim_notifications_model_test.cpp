/*
 * Checks that SimWorld batches change callbacks. Two changes in one turn raise generation() at
 * once but run the observer only once, on the next pass of the main loop, and a cancelled
 * Subscription hears nothing more.
 */
#include <gtest/gtest.h>

#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_notifications_model_test {

using testing::AppBuilder;
using testing::WorldBuilder;

class SimNotificationsModelTest : public testing::WorldTest {};

TEST_F(SimNotificationsModelTest, ChangeObserversAreCoalescedOnTheMainLoop) {
    auto world = build(WorldBuilder().app(AppBuilder("com.example.a", "A").items(1)));
    int calls = 0;
    Subscription observer = world->observeChanges([&] { ++calls; });
    uint64_t before = world->generation();
    world->setItemLength(*world->findItem(*world->pidOf("A"), "Item-0"), 40);
    // The second change in the same turn must not add a second call.
    world->movePointer(Point{10, 10});
    EXPECT_GT(world->generation(), before);
    EXPECT_EQ(calls, 0);
    runUntilIdle();
    EXPECT_EQ(calls, 1);
    observer.cancel();
    world->movePointer(Point{20, 10});
    runUntilIdle();
    EXPECT_EQ(calls, 1);
}

}  // namespace sim_notifications_model_test
}  // namespace
}  // namespace ombrix
