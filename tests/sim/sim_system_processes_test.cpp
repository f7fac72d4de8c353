// System processes that restart with new pids, and system items macOS takes off the bar.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_system_processes_test {

using testing::ItemBuilder;
using testing::WorldBuilder;

// Fixture for system processes, with one helper for finding the status items a process draws on
// the bar.
class SimSystemProcessesTest : public testing::WorldTest {
protected:
    // Copies every item on the bar whose owner is pid, in the order the screen lists them. An
    // empty result means the pid draws nothing, which is how the restart test shows the old pid
    // has let go of its items.
    static std::vector<SimStatusItemView> itemsOf(const SimWorld& world, pid_t pid) {
        std::vector<SimStatusItemView> found;
        for (const SimStatusItemView& item : world.screen().items) {
            if (item.ownerPID == pid) {
                found.push_back(item);
            }
        }
        return found;
    }
};

TEST_F(SimSystemProcessesTest, ARestartedSystemProcessGetsANewPidAndDrawsItsItemsWhereTheyWere) {
    // The sound item is added here, so Control Center owns three items once the world is built.
    auto world = build(WorldBuilder().systemItem(
        ItemBuilder().autosaveName("Sound").identifier("com.apple.menuextra.sound").length(30)));
    const pid_t before = *world->pidOf("com.apple.controlcenter");
    const std::vector<SimStatusItemView> drawn = itemsOf(*world, before);
    ASSERT_EQ(drawn.size(), 3u);  // the clock, Control Center and the sound item

    // restartSystemProcess gives the new pid, or an empty optional when it refuses, as the next
    // test shows.
    const std::optional<pid_t> after = world->restartSystemProcess("com.apple.controlcenter");
    ASSERT_TRUE(after);
    EXPECT_NE(*after, before);
    EXPECT_EQ(world->pidOf("com.apple.controlcenter"), after);
    EXPECT_TRUE(itemsOf(*world, before).empty());
    const std::vector<SimStatusItemView> redrawn = itemsOf(*world, *after);
    ASSERT_EQ(redrawn.size(), drawn.size());
    // Items are matched by identifier because their ids change. Each frame must be exactly the old
    // one while the id differs, so the items are drawn anew in their old places. The autosave name
    // labels a failing item.
    for (const SimStatusItemView& item : drawn) {
        const auto again = std::find_if(redrawn.begin(), redrawn.end(), [&](const SimStatusItemView& other) {
            return other.identifier == item.identifier;
        });
        ASSERT_NE(again, redrawn.end());
        EXPECT_EQ(again->frame, item.frame) << item.autosaveName;
        EXPECT_NE(again->id, item.id);
    }
}

TEST_F(SimSystemProcessesTest, OnlyRunningSystemProcessesRestart) {
    auto world = build(WorldBuilder().app(testing::AppBuilder("com.example.a", "A")));
    // A running app that is not a system process is refused, and so is a com.apple identifier that
    // nothing runs; the Dock, which is running, restarts.
    EXPECT_FALSE(world->restartSystemProcess("com.example.a"));
    EXPECT_FALSE(world->restartSystemProcess("com.apple.nothing"));
    EXPECT_TRUE(world->restartSystemProcess("com.apple.dock"));
}

TEST_F(SimSystemProcessesTest, MacOSTakesARemovedSystemItemOffTheBarAndSwitchesItOff) {
    auto world = build(WorldBuilder().systemItem(
        ItemBuilder().autosaveName("Sound").identifier("com.apple.menuextra.sound")));
    const pid_t controlCenter = *world->pidOf("com.apple.controlcenter");
    const std::optional<SimItemID> sound = world->findItem(controlCenter, "com.apple.menuextra.sound");
    const std::optional<SimItemID> clock = world->findItem(controlCenter, "com.apple.menuextra.clock");
    ASSERT_TRUE(sound && clock);
    // The clock never goes away.
    EXPECT_FALSE(
        world->removeSystemItem(*clock, "com.apple.controlcenter", "Clock", true, PropertyListValue(8)));

    // Removing the sound item succeeds, takes it off the bar and writes the given value into the
    // domain under the key.
    EXPECT_TRUE(
        world->removeSystemItem(*sound, "com.apple.controlcenter", "Sound", true, PropertyListValue(8)));
    EXPECT_FALSE(world->findItem(controlCenter, "com.apple.menuextra.sound"));
    EXPECT_EQ(world->domainValue("com.apple.controlcenter", "Sound", true), PropertyListValue(8));
    // The item is already gone, so a second removal is refused.
    EXPECT_FALSE(
        world->removeSystemItem(*sound, "com.apple.controlcenter", "Sound", true, PropertyListValue(8)));
}

}  // namespace sim_system_processes_test
}  // namespace
}  // namespace ombrix
