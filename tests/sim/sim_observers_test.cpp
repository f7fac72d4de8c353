/*
 * Exercises the simulated platform's observation channels: Accessibility observers, workspace
 * running-application observations and launch or terminate notifications, distributed
 * notifications, and SimWorld's token-based change observers. In each, callbacks never run inline;
 * they arrive only when the test runs the main loop. Each test builds its world directly on the
 * runtime's home directory.
 */
#include <gtest/gtest.h>

#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;

class SimObserversTest : public testing::RuntimeTest {
protected:
    // Builds each world on the test runtime's home directory.
    std::shared_ptr<SimWorld> build(const WorldBuilder& builder) { return builder.build(runtime().home()); }
};

TEST_F(SimObserversTest, AccessibilityObserversHearCreatedAndMovedOnTheMainLoop) {
    auto world = build(WorldBuilder().version(15, 4).app(AppBuilder("com.example.a", "A").items(2)));
    Platform platform = world->platform();
    pid_t a = *world->pidOf("A");
    std::vector<std::string> heard;
    auto made = platform.accessibility->createObserver(
        a, [&](AXUIElement, const std::string& notification) { heard.push_back(notification); });
    // createObserver returns a variant, which holds the observer on success.
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<AXObserver>>(made));
    auto observer = std::get<std::shared_ptr<AXObserver>>(std::move(made));
    AXUIElement app = platform.accessibility->createApplication(a);
    // Registers created, moved and destroyed on the application element; registering moved a
    // second time returns notificationAlreadyRegistered.
    for (const char* n : {AXNotification::created, AXNotification::moved, AXNotification::destroyed}) {
        EXPECT_EQ(observer->addNotification(app, n), AXError::success);
    }
    EXPECT_EQ(observer->addNotification(app, AXNotification::moved), AXError::notificationAlreadyRegistered);

    // Item-1 hides and comes back: destroyed, then created; Item-0 widens: Item-1 moves left.
    SimItemID second = *world->findItem(a, "Item-1");
    world->setItemVisible(second, false);
    world->setItemVisible(second, true);
    world->setItemLength(*world->findItem(a, "Item-0"), 50);
    EXPECT_TRUE(heard.empty()) << "delivered inline";
    runUntilIdle();
    // Item-0 keeps its right edge, so both items move.
    EXPECT_EQ(heard, (std::vector<std::string>{"AXUIElementDestroyed", "AXCreated", "AXMoved", "AXMoved"}));

    // Removed registrations and dropped observers hear nothing more.
    EXPECT_EQ(observer->removeNotification(app, AXNotification::moved), AXError::success);
    // Removing the same registration a second time returns notificationNotRegistered.
    EXPECT_EQ(observer->removeNotification(app, AXNotification::moved), AXError::notificationNotRegistered);
    heard.clear();
    // Shrinking Item-0 would move the items, but with moved unregistered nothing is heard.
    world->setItemLength(*world->findItem(a, "Item-0"), 10);
    runUntilIdle();
    EXPECT_TRUE(heard.empty());
    // The hide queues a destroyed notification, but the observer is dropped before the loop runs,
    // so the pending delivery never arrives.
    world->setItemVisible(second, false);
    observer.reset();
    runUntilIdle();
    EXPECT_TRUE(heard.empty());
}

TEST_F(SimObserversTest, TheRunningListObservationFiresOnLaunchAndQuit) {
    auto world = build(WorldBuilder().app(AppBuilder("com.example.later", "Later").notRunning()));
    Platform platform = world->platform();
    int changes = 0;
    std::vector<std::pair<WorkspaceNotification, pid_t>> notes;
    Subscription list = platform.workspace->observeRunningApplications([&] { ++changes; });
    // Records each workspace notification with the application's pid, or 0 when no application is
    // given.
    auto note = [&](WorkspaceNotification n, RunningApplicationRef app) {
        notes.emplace_back(n, app ? app->processIdentifier() : 0);
    };
    Subscription launched = platform.workspace->observe(WorkspaceNotification::didLaunchApplication, note);
    Subscription ended = platform.workspace->observe(WorkspaceNotification::didTerminateApplication, note);

    auto pid = world->launch("Later");
    ASSERT_TRUE(pid.has_value());
    EXPECT_EQ(changes, 0) << "delivered inline";
    runUntilIdle();
    EXPECT_EQ(changes, 1);
    // The object handed out here stays valid after the quit and is checked again below.
    auto running = platform.workspace->runningApplication(*pid);
    ASSERT_TRUE(running);
    EXPECT_EQ(running->bundleIdentifier(), "com.example.later");
    // The launch date is the runtime's current date at launch.
    EXPECT_EQ(running->launchDate(), runtime().date());

    world->quit(*pid);
    runUntilIdle();
    EXPECT_EQ(changes, 2);
    // The object handed out earlier now reads as terminated; the workspace no longer lists it.
    EXPECT_TRUE(running->isTerminated());
    EXPECT_FALSE(platform.workspace->runningApplication(*pid));
    EXPECT_EQ(notes, (std::vector<std::pair<WorkspaceNotification, pid_t>>{
                         {WorkspaceNotification::didLaunchApplication, *pid},
                         {WorkspaceNotification::didTerminateApplication, *pid}}));

    // A change posted before the observation ended is not delivered after it.
    world->launch("Later");
    // The launch above queued a change, but cancelling before the loop runs keeps the count at 2.
    list.cancel();
    runUntilIdle();
    EXPECT_EQ(changes, 2);
}

TEST_F(SimObserversTest, DistributedNotificationsAreDeliveredByName) {
    auto world = build(WorldBuilder());
    auto center = world->platform().distributedNotifications;
    std::vector<std::string> heard;
    Subscription s =
        center->observe("com.apple.screenIsUnlocked", [&](const std::string& n) { heard.push_back(n); });
    // Both the center's own post and the world's post reach the observer, while the screensaver
    // name does not, so exactly 2 names arrive after the loop runs.
    center->post("com.apple.screenIsUnlocked");
    world->postDistributedNotification("com.apple.screensaver.didstop");
    world->postDistributedNotification("com.apple.screenIsUnlocked");
    EXPECT_TRUE(heard.empty());
    runUntilIdle();
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(SimObserversTest, ChangeObserversAreCoalescedOnTheMainLoop) {
    auto world = build(WorldBuilder().app(AppBuilder("com.example.a", "A").items(1)));
    int calls = 0;
    // The same coalescing rule as the Subscription form; here the integer token is what removes
    // the observer.
    int token = world->addChangeObserver([&] { ++calls; });
    uint64_t before = world->generation();
    world->setItemLength(*world->findItem(*world->pidOf("A"), "Item-0"), 40);
    world->movePointer(Point{10, 10});
    EXPECT_GT(world->generation(), before);
    EXPECT_EQ(calls, 0);
    runUntilIdle();
    EXPECT_EQ(calls, 1);
    world->removeChangeObserver(token);
    world->movePointer(Point{20, 10});
    runUntilIdle();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace ombrix
