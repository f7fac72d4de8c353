/*
 * Checks that distributed notifications reach an observer only for its own name and only once the
 * run loop idles. Posts through the center and through the world both count, while another name is
 * not heard.
 */
#include <gtest/gtest.h>

#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_distributed_notifications_test {

using testing::WorldBuilder;

class SimDistributedNotificationsTest : public testing::WorldTest {};

TEST_F(SimDistributedNotificationsTest, DistributedNotificationsAreDeliveredByName) {
    auto world = build(WorldBuilder());
    auto center = world->platform().distributedNotifications;
    std::vector<std::string> heard;
    Subscription s =
        center->observe("com.apple.screenIsUnlocked", [&](const std::string& n) { heard.push_back(n); });
    // The center's own post counts as a delivery, so two of the three posts match.
    center->post("com.apple.screenIsUnlocked");
    world->postDistributedNotification("com.apple.screensaver.didstop");
    world->postDistributedNotification("com.apple.screenIsUnlocked");
    EXPECT_TRUE(heard.empty());
    runUntilIdle();
    EXPECT_EQ(heard.size(), 2u);
}

}  // namespace sim_distributed_notifications_test
}  // namespace
}  // namespace ombrix
