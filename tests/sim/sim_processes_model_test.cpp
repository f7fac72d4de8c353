#include <gtest/gtest.h>

#include "sim/sim_world.h"
#include "support/log_capture.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {

using testing::AppBuilder;
using testing::WorldBuilder;

// Where the world hands out pids: from 500 to 99998; the program's own process takes the first.
constexpr int kFreePIDs = 99998 - 500 + 1 - 1;

class SimProcessesModelTest : public testing::WorldTest {};

TEST_F(SimProcessesModelTest, WhenEveryPidIsInUseALaunchFailsWithAReason) {
    WorldBuilder crowded;
    for (int i = 0; i < kFreePIDs; ++i) {
        crowded.app(AppBuilder("com.example.app" + std::to_string(i), "App " + std::to_string(i)).agent());
    }
    auto world = build(crowded);
    std::optional<pid_t> last = world->pidOf("App " + std::to_string(kFreePIDs - 1));
    ASSERT_TRUE(last);
    EXPECT_EQ(*last, 99998);

    testing::LogCapture log(true);
    EXPECT_EQ(world->launch(AppBuilder("com.example.late", "Late").spec()), std::nullopt);
    EXPECT_TRUE(log.logged("Late cannot be launched: every pid from 500 to 99998 is in use"));
    EXPECT_FALSE(world->pidOf("Late"));

    // A pid comes free when its process ends.
    pid_t freed = *world->pidOf("App 7");
    ASSERT_TRUE(world->quit(freed));
    EXPECT_EQ(world->launch(AppBuilder("com.example.late", "Late").spec()), freed);
}

}  // namespace
}  // namespace ombrix
