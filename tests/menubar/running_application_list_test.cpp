/*
 * Tests RunningApplicationList, a shared snapshot of running applications reloaded from a
 * Workspace. The fixture builds a world with app A running and app Late installed but not running,
 * then makes a list over the world's workspace. The tests show that the list is empty until
 * startObserving, that it follows launches and quits once the main loop has run, and that each
 * reload installs a new snapshot. They also show that a second start replaces the first
 * observation, that a refresh off the main thread posts its reload, and that the posted reload
 * holds no strong reference to the list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "menubar/running_application_list.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace running_application_list_test {

using testing::AppBuilder;
using testing::WorldBuilder;

// The simulated workspace, counting the reads of its running list: a list reads it once per reload.
class CountingWorkspace final : public Workspace {
public:
    // Wraps the simulated workspace so that launches and quits in the world still reach the list.
    explicit CountingWorkspace(std::shared_ptr<Workspace> workspace) : workspace_(std::move(workspace)) {}

    // Only this unfiltered overload is counted; every other call is passed through unchanged.
    std::vector<RunningApplicationRef> runningApplications() const override {
        // Mutable, so the const override can count.
        ++reads;
        return workspace_->runningApplications();
    }
    RunningApplicationRef runningApplication(pid_t pid) const override {
        return workspace_->runningApplication(pid);
    }
    std::vector<RunningApplicationRef> runningApplications(
        const std::string& bundleIdentifier) const override {
        return workspace_->runningApplications(bundleIdentifier);
    }
    RunningApplicationRef frontmostApplication() const override { return workspace_->frontmostApplication(); }
    RunningApplicationRef menuBarOwningApplication() const override {
        return workspace_->menuBarOwningApplication();
    }
    Subscription observeRunningApplications(std::function<void()> handler) override {
        return workspace_->observeRunningApplications(std::move(handler));
    }
    Subscription observe(WorkspaceNotification notification, NotificationHandler handler) override {
        return workspace_->observe(notification, std::move(handler));
    }
    std::vector<std::string> applicationPaths(const std::string& bundleIdentifier) const override {
        return workspace_->applicationPaths(bundleIdentifier);
    }
    bool openURL(const std::string& url) override { return workspace_->openURL(url); }
    bool activate(pid_t pid) override { return workspace_->activate(pid); }
    bool terminate(pid_t pid) override { return workspace_->terminate(pid); }
    bool forceTerminate(pid_t pid) override { return workspace_->forceTerminate(pid); }

    mutable int reads = 0;

private:
    std::shared_ptr<Workspace> workspace_;
};

class RunningApplicationListTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        world = WorldBuilder()
                    .app(AppBuilder("com.example.a", "A"))
                    .app(AppBuilder("com.example.late", "Late").notRunning())
                    .build(runtime().home());
        list = RunningApplicationList::make(world->platform().workspace);
    }
    // A terminated entry still in the snapshot counts as not listed, so a quit app reads as
    // absent.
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
    // Starts at 99 so that a reader which never stored a value cannot pass as an empty list.
    std::size_t seen = 99;
    // Reads from another thread before any observation: the snapshot can be read off the main
    // thread and starts empty.
    std::thread reader([&] { seen = list->apps()->size(); });
    reader.join();
    EXPECT_EQ(seen, 0u);
    list->startObserving();
    EXPECT_TRUE(lists("com.example.a"));
}

TEST_F(RunningApplicationListTest, FollowsLaunchesAndQuits) {
    list->startObserving();
    // Holds the shared snapshot taken before the launch; the inequality below shows the launch
    // installed a new object instead of changing this one.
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

TEST_F(RunningApplicationListTest, StartingTwiceLeavesOneObservationInForce) {
    auto workspace = std::make_shared<CountingWorkspace>(world->platform().workspace);
    list = RunningApplicationList::make(workspace);
    list->startObserving();
    list->startObserving();
    // Two starts, two reloads: each start reads the workspace once.
    EXPECT_EQ(workspace->reads, 2);  // each start reloads once

    // One change, one reload: the first observation ended when the second replaced it.
    ASSERT_TRUE(world->launch("Late"));
    runUntilIdle();
    // Three reads, not four: only one observer answered the launch, so the first start's
    // observation had ended.
    EXPECT_EQ(workspace->reads, 3);
    EXPECT_TRUE(lists("com.example.late"));
}

TEST_F(RunningApplicationListTest, RefreshFromAnotherThreadReloadsLaterOnTheMainThread) {
    ASSERT_TRUE(world->launch("Late"));
    // From another thread, refresh posts its reload to the main loop instead of reading the
    // workspace at once.
    std::thread other([&] { list->refresh(); });
    other.join();
    // Late has launched but is not listed until the posted reload runs.
    EXPECT_FALSE(lists("com.example.late"));
    runUntilIdle();
    EXPECT_TRUE(lists("com.example.late"));
    // On the main thread the reload happens before refresh returns.
    ASSERT_TRUE(world->quit("Late"));
    // On the main thread the reload is synchronous, so the quit shows with no runUntilIdle.
    list->refresh();
    EXPECT_FALSE(lists("com.example.late"));
}

TEST_F(RunningApplicationListTest, PostedReloadDoesNothingOnceTheListIsGone) {
    std::thread other([&] { list->refresh(); });
    other.join();
    // The refresh from another thread posted its reload; the post must not keep the list alive.
    EXPECT_TRUE(runtime().mainLoop().hasPostedWork());
    std::weak_ptr<RunningApplicationList> weak = list;
    list.reset();
    // Expired right after reset: the pending post holds at most a weak reference.
    EXPECT_TRUE(weak.expired());
    // Runs the orphaned post, which must find no list and do nothing.
    runUntilIdle();
}

}  // namespace running_application_list_test
}  // namespace
}  // namespace ombrix
