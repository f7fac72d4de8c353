// Announcements and haptic taps the program makes are recorded by the world, in order, with their time.
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_feedback_test {

class SimFeedbackTest : public testing::WorldTest {};

// The world stores each announcement and tap with the simulated time of the call, so the
// two-second advance shows up as the gap between records. Low priority is recorded as 10 and high
// as 90.
TEST_F(SimFeedbackTest, AnnouncementsAndTapsAreRecordedInOrderWithTheirTime) {
    auto world = build();
    const Platform platform = world->platform();
    platform.announcements->announce("Item hidden", AnnouncementPriority::low);
    platform.haptics->perform(HapticFeedbackPattern::alignment, HapticPerformanceTime::now);
    advance(std::chrono::seconds(2));
    platform.announcements->announce("Shortcut recorded", AnnouncementPriority::high);
    // The tap is recorded at once, without any advance, and keeps drawCompleted as its time field.
    platform.haptics->perform(HapticFeedbackPattern::levelChange, HapticPerformanceTime::drawCompleted);

    const std::vector<SimAnnouncementRecord> said = world->announcements();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].text, "Item hidden");
    EXPECT_EQ(static_cast<int>(said[0].priority), 10);
    EXPECT_EQ(static_cast<int>(said[1].priority), 90);
    EXPECT_EQ(said[1].at - said[0].at, std::chrono::seconds(2));

    const std::vector<SimHapticRecord> taps = world->haptics();
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[0].pattern, HapticFeedbackPattern::alignment);
    EXPECT_EQ(taps[1].pattern, HapticFeedbackPattern::levelChange);
    EXPECT_EQ(taps[1].time, HapticPerformanceTime::drawCompleted);
    EXPECT_EQ(taps[1].at - taps[0].at, std::chrono::seconds(2));
}

}  // namespace sim_feedback_test
}  // namespace
}  // namespace ombrix
