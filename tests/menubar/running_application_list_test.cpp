#include <gtest/gtest.h>

#include <thread>

#include "menubar/running_application_list.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {

using testing::AppBuilder;
using testing::WorldBuilder;

class RunningApplicationListTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        world = WorldBuilder()
                    .app(AppBuilder("com.example.a", "A"))
                    .app(AppBuilder("com.example.late", "Late").notRunning())
                    .build(runtime().home());
        list = RunningApplicationList::make(world->platform().workspace);
    }
    bool lists(const std::string& bundleID) const {
        for (const RunningApplicationRef& app : *list->apps()) {
            if (app->bundleIdentifier() == bundleID && !app->isTerminated()) {
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<RunningApplicationList> list;
};

TEST_F(RunningApplicationListTest, EmptyUntilObservingStarts) {
    std::size_t seen = 99;
    std::thread reader([&] { seen = list->apps()->size(); });
    reader.join();
    EXPECT_EQ(seen, 0u);
    list->startObserving();
    EXPECT_TRUE(lists("com.example.a"));
}

TEST_F(RunningApplicationListTest, FollowsLaunchesAndQuits) {
    list->startObserving();
    // Starting again replaces the observation; the list still follows the workspace.
    list->startObserving();
    auto before = list->apps();
    ASSERT_TRUE(world->launch("Late"));
    runUntilIdle();
    EXPECT_TRUE(lists("com.example.late"));
    // A reader keeps the list it took.
    EXPECT_NE(before, list->apps());
    ASSERT_TRUE(world->quit("A"));
    runUntilIdle();
    EXPECT_FALSE(lists("com.example.a"));
}

TEST_F(RunningApplicationListTest, RefreshFromAnotherThreadReloadsLaterOnTheMainThread) {
    ASSERT_TRUE(world->launch("Late"));
    std::thread other([&] { list->refresh(); });
    other.join();
    EXPECT_FALSE(lists("com.example.late"));
    runUntilIdle();
    EXPECT_TRUE(lists("com.example.late"));
    // On the main thread the reload happens before refresh returns.
    ASSERT_TRUE(world->quit("Late"));
    list->refresh();
    EXPECT_FALSE(lists("com.example.late"));
}

TEST_F(RunningApplicationListTest, PostedReloadDoesNothingOnceTheListIsGone) {
    std::thread other([&] { list->refresh(); });
    other.join();
    list.reset();
    runUntilIdle();
}

}  // namespace
}  // namespace ombrix
