/*
 * Tests the watcher that taps Notification Center's UI process through the simulated accessibility
 * and workspace interfaces, so that banners wake the watcher's observers. Each test builds a
 * world, creates the watcher and subscribes a counting observer, then starts watching and drives
 * the virtual clock. The tests pin down several behaviours: the 0.1 s delay before a wake-up, the
 * dropping of banners too soon after one, the periodic rebind that follows restarts, revoked trust
 * and quits, and the retries of failed registrations and observer creation. They also check that a
 * process claiming the identifier from outside the system folders is ignored.
 */
#include "notifications/banner_watcher.h"

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace banner_watcher_test {

using namespace std::chrono_literals;
using testing::AppBuilder;
using testing::WorldBuilder;

class BannerWatcherTest : public testing::WorldTest {
protected:
    void SetUp() override { makeWorld(WorldBuilder()); }

    // The old watcher is dropped before a new world is built, so that nothing stays bound to the
    // previous world's platform.
    void makeWorld(const WorldBuilder& builder) {
        watcher_.reset();
        world_ = build(builder);
        platform_ = world_->platform();
        watcher_ = BannerWatcher::make({platform_.accessibility, platform_.workspace});
        // The subscription is kept in a field, so this observer hears wake-ups for as long as the
        // fixture lives.
        bannerObservation_ = watcher_->addBannerObserver([this] { ++banners_; });
    }
    void startWatching() {
        // Starting only schedules the work, and running until idle lets the first bind finish
        // before the test checks the tap.
        watcher_->start();
        runUntilIdle();
    }
    // Dereferences the pid without a check, so it must only be called while the process runs.
    pid_t notificationCenterPID() const { return *world_->pidOf(BannerWatcher::kNotificationCenterUI); }
    // A banner shows and its notifications reach the program.
    void banner() {
        // The assertion stops the test if the simulated world could not show a banner.
        ASSERT_TRUE(world_->showBanner());
        runUntilIdle();
    }

    std::shared_ptr<SimWorld> world_;
    Platform platform_;
    std::shared_ptr<BannerWatcher> watcher_;
    Subscription bannerObservation_;
    int banners_ = 0;
};

TEST_F(BannerWatcherTest, StartInstallsARegisteredTapOnNotificationCenter) {
    startWatching();
    EXPECT_EQ(watcher_->tapPID(), notificationCenterPID());
    EXPECT_TRUE(watcher_->isTapRegistered());
}

// A wake-up fires 0.1 s after the first banner of a burst: the three banners at 0, 40 and 80 ms
// give nothing at 99 ms and one wake-up at 100 ms.
TEST_F(BannerWatcherTest, ABurstOfBannersGivesOneWakeUpAfterTheFirst) {
    startWatching();
    banner();
    advance(40ms);
    banner();
    advance(40ms);
    banner();
    advance(19ms);
    EXPECT_EQ(watcher_->wakeUps(), 0);
    advance(1ms);  // 0.1 s after the first
    EXPECT_EQ(watcher_->wakeUps(), 1);
    EXPECT_EQ(banners_, 1);
    advance(400ms);
    EXPECT_EQ(watcher_->wakeUps(), 1);  // the later banners were dropped, not deferred
}

TEST_F(BannerWatcherTest, EveryObserverHearsAWakeUpUntilItsSubscriptionEnds) {
    int second = 0;
    Subscription secondObservation = watcher_->addBannerObserver([&second] { ++second; });
    startWatching();
    banner();
    advance(100ms);
    EXPECT_EQ(banners_, 1);
    EXPECT_EQ(second, 1);

    secondObservation.cancel();
    advance(2s);
    banner();
    advance(100ms);
    EXPECT_EQ(banners_, 2);
    EXPECT_EQ(second, 1);
}

// A banner 0.5 s after a wake-up is dropped, and a banner 2.5 s after it wakes the observers
// again.
TEST_F(BannerWatcherTest, BannersSoonAfterAWakeUpAreDropped) {
    startWatching();
    banner();
    advance(100ms);
    ASSERT_EQ(watcher_->wakeUps(), 1);

    advance(500ms);
    banner();  // 0.5 s after the wake-up: dropped
    advance(2s);
    EXPECT_EQ(watcher_->wakeUps(), 1);

    banner();  // well after: a new wake-up
    advance(100ms);
    EXPECT_EQ(watcher_->wakeUps(), 2);
    EXPECT_EQ(banners_, 2);
}

// The wake-up comes at 0.1 s, and a banner 1.2 s later is already outside the window in which
// banners are dropped.
TEST_F(BannerWatcherTest, ABannerOneSecondAndABitAfterAWakeUpWakesAgain) {
    startWatching();
    banner();
    advance(100ms);
    advance(1200ms);
    banner();
    advance(100ms);
    EXPECT_EQ(watcher_->wakeUps(), 2);
}

TEST_F(BannerWatcherTest, StopDuringTheWaitCountsNothing) {
    startWatching();
    banner();
    advance(50ms);
    // Stopping cancels the wake-up that is still pending and removes the tap.
    watcher_->stop();
    advance(2s);
    EXPECT_EQ(watcher_->wakeUps(), 0);
    EXPECT_EQ(banners_, 0);
    EXPECT_FALSE(watcher_->tapPID());
    banner();  // nothing listens any more
    advance(1s);
    EXPECT_EQ(watcher_->wakeUps(), 0);
}

TEST_F(BannerWatcherTest, StartTwiceRunsOneRebindTaskAndStopWhileStoppedDoesNothing) {
    watcher_->stop();
    // The count of live tasks is taken after a stop, so the rebind task of a possible earlier
    // start is not included.
    const size_t before = runtime().tasks().liveCount();
    watcher_->start();
    watcher_->start();
    runUntilIdle();
    // A second start while running adds no second rebind task.
    EXPECT_EQ(runtime().tasks().liveCount(), before + 1);
    watcher_->stop();
    runUntilIdle();
    EXPECT_EQ(runtime().tasks().liveCount(), before);
}

TEST_F(BannerWatcherTest, RebindsEveryThirtySeconds) {
    const struct {
        const char* name;
        // Done while watching; the tap is checked just before and after the next rebind.
        std::function<void(SimWorld&)> change;
        bool tapBefore;
        bool registeredAfter;
        bool tapAfter;
        bool newPID;
    } cases[] = {
        {"restarted process",
         [](SimWorld& w) { w.restartSystemProcess(BannerWatcher::kNotificationCenterUI); }, true, true, true,
         true},
        {"trust revoked", [](SimWorld& w) { w.setAccessibilityTrusted(false); }, true, false, false, false},
        {"process quit", [](SimWorld& w) { w.quit(BannerWatcher::kNotificationCenterUI); }, true, false,
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeWorld(WorldBuilder());
        startWatching();
        const pid_t first = notificationCenterPID();
        c.change(*world_);
        runUntilIdle();
        // The tap is checked 1 ms before and at the rebind period, so the change takes effect only
        // at the rebind.
        advance(BannerWatcher::kRebindPeriod - 1ms);
        EXPECT_EQ(watcher_->tapPID().has_value(), c.tapBefore);
        advance(1ms);
        EXPECT_EQ(watcher_->tapPID().has_value(), c.tapAfter);
        EXPECT_EQ(watcher_->isTapRegistered(), c.registeredAfter);
        if (c.newPID) {
            EXPECT_NE(watcher_->tapPID(), first);
            EXPECT_EQ(watcher_->tapPID(), notificationCenterPID());
            banner();
            advance(100ms);
            EXPECT_EQ(watcher_->wakeUps(), 1);  // the new tap hears the new process
        }
    }
}

TEST_F(BannerWatcherTest, AFailedRegistrationIsRetriedAtEveryRebind) {
    // Both window-creation notifications are refused, so the tap exists but has no registered
    // notification.
    for (const char* notification : {"AXWindowCreated", "AXCreated"}) {
        world_->setNotificationRefusal(BannerWatcher::kNotificationCenterUI, false, notification,
                                       AXError::cannotComplete);
    }
    startWatching();
    EXPECT_TRUE(watcher_->tapPID());
    EXPECT_FALSE(watcher_->isTapRegistered());

    world_->setNotificationRefusal(BannerWatcher::kNotificationCenterUI, false, "AXCreated", std::nullopt);
    advance(BannerWatcher::kRebindPeriod);
    EXPECT_TRUE(watcher_->isTapRegistered());  // one of the two is enough
}

TEST_F(BannerWatcherTest, AFailedObserverLeavesNoTapUntilALaterRebind) {
    world_->setObserverCreationFault(BannerWatcher::kNotificationCenterUI, AXError::failure);
    startWatching();
    EXPECT_FALSE(watcher_->tapPID());
    // With the fault cleared, the next rebind creates the observer and binds to the running
    // process.
    world_->setObserverCreationFault(BannerWatcher::kNotificationCenterUI, std::nullopt);
    advance(BannerWatcher::kRebindPeriod);
    EXPECT_EQ(watcher_->tapPID(), notificationCenterPID());
}

// Any app may claim Notification Center's identifier; only the one in the system's folders counts.
TEST_F(BannerWatcherTest, AnImpostorOutsideTheSystemFoldersIsIgnored) {
    // The last path has a system prefix, but it resolves outside the system folders and must still
    // be rejected.
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"in Applications", "/Applications/Notifier.app"},
        {"on the data volume", "/System/Volumes/Data/Applications/Notifier.app"},
        {"climbing out of the system", "/System/../Applications/Notifier.app"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeWorld(WorldBuilder());
        const pid_t real = notificationCenterPID();
        ASSERT_TRUE(
            world_->launch(AppBuilder(BannerWatcher::kNotificationCenterUI, "Notifier").path(c.path).spec()));
        // The real process restarts with a pid above the impostor's, after it in launch order.
        ASSERT_TRUE(world_->restartSystemProcess(BannerWatcher::kNotificationCenterUI));
        std::optional<pid_t> restarted;
        // If several system processes match, the last one listed wins.
        for (const SimProcessView& p : world_->processes()) {
            if (p.isSystem && p.bundleIdentifier == BannerWatcher::kNotificationCenterUI) {
                restarted = p.pid;
            }
        }
        ASSERT_TRUE(restarted);
        ASSERT_NE(*restarted, real);
        startWatching();
        EXPECT_EQ(watcher_->tapPID(), restarted);

        // Without the real one, the impostor is treated as if nothing ran.
        world_->quit(*restarted);
        // After the rebind, the impostor must not be tapped in place of the real process.
        advance(BannerWatcher::kRebindPeriod);
        EXPECT_FALSE(watcher_->tapPID());
    }
}

}  // namespace banner_watcher_test
}  // namespace
}  // namespace ombrix
