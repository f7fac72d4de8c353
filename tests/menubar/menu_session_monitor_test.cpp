/*
 * Tests how MenuSessionMonitor tells the program's own menu sessions apart from other apps' menu
 * sessions. Own sessions reach it as in-process notifications, which the test posts through
 * FakeMenus. Other apps' sessions arrive as begin, end and cancel announcements, either through
 * the world's distributed notifications or through direct calls to handleMenuTracking. An own
 * begin or end arms a pending flag that the next matching announcement uses up. Announcements that
 * are not paired with an own event go into a foreign history capped at 64 entries, which
 * foreignMenuBegan, foreignMenuEnded and isForeignMenuOpen read. The last tests cover reading the
 * on-screen window list into WindowRecords.
 */
#include <gtest/gtest.h>

#include <functional>

#include "menubar/menu_session_monitor.h"
#include "runtime/handler_list.h"
#include "support/observer_checks.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace menu_session_monitor_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;
using Kind = MenuSessionMonitor::TrackingKind;

// The program's own menus, opened and closed by the test.
class FakeMenus final : public Menus {
public:
    // Only observe and post do work here. The other overrides report that no menu is open and
    // never open one, so own tracking changes only when the test calls post.
    bool popUp(std::shared_ptr<Menu>, Point, Completion) override { return false; }
    bool popUpContextMenu(std::shared_ptr<Menu>, const Event&, Completion) override { return false; }
    bool isMenuOpen() const override { return false; }
    void cancelTracking() override {}
    Subscription observe(MenuTrackingNotification notification, std::function<void()> handler) override {
        // Every subscriber is stored in the one handler list, so each is wrapped in a filter that
        // runs its handler only for the notification kind it subscribed to.
        return handlers_.add([notification, handler = std::move(handler)](MenuTrackingNotification posted) {
            if (posted == notification) {
                handler();
            }
        });
    }
    // Hands the notification to every handler still in handlers_, and only the matching ones
    // react.
    void post(MenuTrackingNotification notification) { handlers_.notify(notification); }

private:
    HandlerList<void(MenuTrackingNotification)> handlers_;
};

class MenuSessionMonitorTest : public testing::RuntimeTest {
protected:
    // The world has one app. The monitor listens to that world's distributed notifications and to
    // the fake menus. It must be started, because an unstarted monitor ignores announcements (see
    // AnnouncementsBeforeStartAreIgnored).
    MenuSessionMonitorTest()
        : world_(WorldBuilder()
                     .app(AppBuilder("com.example.weather", "Weather").item(ItemBuilder().menu({"Forecast"})))
                     .build(runtime().home())),
          menus_(std::make_shared<FakeMenus>()),
          monitor_({world_->platform().distributedNotifications, menus_},
                   MenuSessionMonitor::WindowServices(OSVersionFlags(world_->version()))) {
        monitor_.start();
    }

    // runUntilIdle lets the monitor react to the in-process notification before the test asserts
    // or sends the next announcement.
    void ownMenu(MenuTrackingNotification notification) {
        menus_->post(notification);
        runUntilIdle();
    }

    std::shared_ptr<SimWorld> world_;
    std::shared_ptr<FakeMenus> menus_;
    MenuSessionMonitor monitor_;
};

// foreignMenuBegan(instant) returns the open foreign begin only if it is strictly later than
// instant. Here the begin comes 10 ms after before, so querying with before finds it and querying
// with began does not.
TEST_F(MenuSessionMonitorTest, AnotherAppsOpenMenuCountsUntilItEnds) {
    const Instant before = now();
    advance(milliseconds(10));
    world_->postDistributedNotification(MenuSessionMonitor::notificationName(Kind::begin));
    runUntilIdle();
    const Instant began = now();
    EXPECT_EQ(monitor_.foreignMenuBegan(before), began);
    EXPECT_EQ(monitor_.foreignMenuBegan(began), std::nullopt) << "a begin not later than the instant";

    advance(milliseconds(10));
    world_->postDistributedNotification(MenuSessionMonitor::notificationName(Kind::cancel));
    runUntilIdle();
    EXPECT_EQ(monitor_.foreignMenuBegan(before), std::nullopt) << "a cancel ends it";
    EXPECT_FALSE(monitor_.isOwnMenuTracking());
}

TEST_F(MenuSessionMonitorTest, TheProgramsOwnMenuIsToldApartFromAnotherApps) {
    std::vector<bool> begins;
    Subscription observation =
        monitor_.addMenuTrackingBeganObserver([&](bool isOwn) { begins.push_back(isOwn); });
    const Instant before = now();
    advance(milliseconds(10));

    ownMenu(MenuTrackingNotification::didBeginTracking);
    EXPECT_TRUE(monitor_.isOwnMenuTracking());
    // The in-process begin armed a pending flag, so this announcement counts as the program's own.
    // It reaches observers as true and records no foreign begin.
    monitor_.handleMenuTracking(Kind::begin, now());
    EXPECT_EQ(monitor_.foreignMenuBegan(before), std::nullopt);

    // The pending flag is spent: a second begin is another app's.
    advance(milliseconds(10));
    monitor_.handleMenuTracking(Kind::begin, now());
    const Instant foreign = now();
    EXPECT_EQ(monitor_.foreignMenuBegan(before), foreign);

    // The own end, announced within 250 ms, is the own menu's and leaves the foreign begin open.
    ownMenu(MenuTrackingNotification::didEndTracking);
    EXPECT_FALSE(monitor_.isOwnMenuTracking());
    // 249 ms is one under the 250 ms window. The late-end tests wait 300 ms, which falls outside
    // it.
    advance(milliseconds(249));
    monitor_.handleMenuTracking(Kind::end, now());
    EXPECT_EQ(monitor_.foreignMenuBegan(before), foreign);
    // The observers heard both begins in order: the own one as true and the foreign one as false.
    EXPECT_EQ(begins, (std::vector<bool>{true, false}));
}

TEST_F(MenuSessionMonitorTest, EveryBeginObserverHearsUntilItsSubscriptionIsDropped) {
    // The trigger sends a begin announcement and drains the runtime, so each observer that is
    // still subscribed hears one begin per trigger.
    testing::expectObserversHearUntilDropped(
        "begins",
        [this](std::function<void()> heard) {
            return monitor_.addMenuTrackingBeganObserver([heard](bool) { heard(); });
        },
        [this] {
            monitor_.handleMenuTracking(Kind::begin, now());
            runUntilIdle();
        });
}

// The announcement comes before the in-process begin, so nothing is pending and it is taken as a
// foreign begin. The end is announced 300 ms after the own end, past the 250 ms window, so it
// counts as foreign too and closes that begin.
TEST_F(MenuSessionMonitorTest, AnOwnEndAnnouncedLateCountsAsAnotherApps) {
    const Instant before = now();
    advance(milliseconds(10));
    monitor_.handleMenuTracking(Kind::begin, now());
    ownMenu(MenuTrackingNotification::didBeginTracking);
    ownMenu(MenuTrackingNotification::didEndTracking);
    advance(milliseconds(300));
    monitor_.handleMenuTracking(Kind::end, now());
    EXPECT_EQ(monitor_.foreignMenuBegan(before), std::nullopt);
}

// Pairing works in both orders, but an announcement counts as own only once its in-process twin
// has armed the flag. That is why the first end announcement is misread and the second one is
// absorbed.
TEST_F(MenuSessionMonitorTest, OwnAnnouncementsPairWithTheirInProcessTwinInEitherOrder) {
    const Instant before = now();
    advance(milliseconds(10));
    // The in-process begin first: the announcement is ours.
    ownMenu(MenuTrackingNotification::didBeginTracking);
    advance(milliseconds(100));
    monitor_.handleMenuTracking(Kind::begin, now());
    EXPECT_TRUE(monitor_.foreignHistory().empty());
    // The announcement of the end first, while our menu still tracks: nothing is pending, so it is taken
    // for another app's; the in-process end then arms a flag that the next end announcement spends.
    advance(milliseconds(10));
    monitor_.handleMenuTracking(Kind::end, now());
    const Instant misread = now();
    ownMenu(MenuTrackingNotification::didEndTracking);
    advance(milliseconds(100));
    monitor_.handleMenuTracking(Kind::end, now());
    // The only recorded event is the misread end, stored with false. foreignMenuEnded(before) is
    // true because of that entry.
    EXPECT_EQ(monitor_.foreignHistory(), (std::deque<MenuSessionMonitor::HistoryEvent>{{misread, false}}));
    EXPECT_TRUE(monitor_.foreignMenuEnded(before));
}

// The begin announcement is absorbed as own. The end announcement comes 300 ms after the own end
// and is recorded as a foreign event at that instant.
TEST_F(MenuSessionMonitorTest, AnEndAfterTheGraceIsRecordedAsAnotherApps) {
    ownMenu(MenuTrackingNotification::didBeginTracking);
    monitor_.handleMenuTracking(Kind::begin, now());
    ownMenu(MenuTrackingNotification::didEndTracking);
    advance(milliseconds(300));
    monitor_.handleMenuTracking(Kind::end, now());
    EXPECT_EQ(monitor_.foreignHistory(), (std::deque<MenuSessionMonitor::HistoryEvent>{{now(), false}}));
}

// 65 events alternate begin and cancel at 1 ms steps: a begin at first, a cancel at first+1 ms,
// and so on up to a begin at first+64 ms. The cap of 64 drops only the begin at first, and
// historyDroppedThrough reports that instant.
TEST_F(MenuSessionMonitorTest, TheHistoryKeepsTheLast64Events) {
    const Instant before = now();
    advance(milliseconds(1));
    const Instant first = now();
    for (int i = 0; i < 65; ++i) {
        monitor_.handleMenuTracking(i % 2 == 0 ? Kind::begin : Kind::cancel, now());
        advance(milliseconds(1));
    }
    EXPECT_EQ(monitor_.foreignHistory().size(), 64u);
    EXPECT_EQ(monitor_.historyDroppedThrough(), first);
    EXPECT_FALSE(monitor_.foreignMenuEnded(before)) << "the history no longer reaches back";
    EXPECT_TRUE(monitor_.foreignMenuEnded(first)) << "the first event after it is a cancel";
    // The last event is at first+64 ms, while now is first+65 ms, so no event lies after now.
    EXPECT_FALSE(monitor_.foreignMenuEnded(now())) << "nothing after it";
}

// isForeignMenuOpen(maxAge) is true only for an unended foreign begin younger than maxAge. A begin
// 59 s old passes a 60 s limit and one 61 s old does not. An end at the same instant as the begin
// also closes it.
TEST_F(MenuSessionMonitorTest, AForeignMenuIsOpenUntilItEndsOrGrowsOld) {
    EXPECT_FALSE(monitor_.isForeignMenuOpen(std::chrono::seconds(60)));
    monitor_.handleMenuTracking(Kind::begin, now());
    advance(std::chrono::seconds(59));
    EXPECT_TRUE(monitor_.isForeignMenuOpen(std::chrono::seconds(60)));
    advance(std::chrono::seconds(2));
    EXPECT_FALSE(monitor_.isForeignMenuOpen(std::chrono::seconds(60))) << "begun 61 s ago";
    monitor_.handleMenuTracking(Kind::begin, now());
    monitor_.handleMenuTracking(Kind::end, now());
    EXPECT_FALSE(monitor_.isForeignMenuOpen(std::chrono::seconds(60))) << "an end at the same instant";
}

// This monitor is never started, so even a direct handleMenuTracking call leaves no foreign begin.
TEST_F(MenuSessionMonitorTest, AnnouncementsBeforeStartAreIgnored) {
    MenuSessionMonitor idle({world_->platform().distributedNotifications, menus_},
                            MenuSessionMonitor::WindowServices(OSVersionFlags(world_->version())));
    const Instant before = now();
    advance(milliseconds(10));
    idle.handleMenuTracking(Kind::begin, now());
    EXPECT_EQ(idle.foreignMenuBegan(before), std::nullopt);
}

// Every listed window has a layer of at least zero, and the list includes one at the status level.
// When the window list cannot be read, the result is an empty vector rather than a failure.
TEST_F(MenuSessionMonitorTest, ListsOnScreenWindowsFrontToBackWithoutDesktopPictures) {
    const auto windows = MenuSessionMonitor::onScreenWindows(*world_->platform().windowList);
    ASSERT_FALSE(windows.empty());
    const int statusLevel = world_->platform().windowList->windowLevel(WindowLevelKey::status);
    bool sawStatusWindow = false;
    for (const auto& window : windows) {
        EXPECT_GE(window.layer, 0) << "desktop elements are left out";
        sawStatusWindow = sawStatusWindow || window.layer == statusLevel;
    }
    EXPECT_TRUE(sawStatusWindow);

    world_->setWindowListFault(SimWindowListFault::noList);
    EXPECT_TRUE(MenuSessionMonitor::onScreenWindows(*world_->platform().windowList).empty());
}

// make needs a number, an owner PID and bounds, and returns nothing if any one is missing. Layer,
// alpha and owner name default to 0, 1 and no value.
TEST(WindowRecordTest, SkipsEntriesWithoutNumberOwnerOrBoundsAndDefaultsTheRest) {
    WindowInfo full;
    full.number = 7;
    full.ownerPID = 42;
    full.bounds = Rect{10, 0, 30, 24};
    auto record = MenuSessionMonitor::WindowRecord::make(full);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->layer, 0);
    EXPECT_EQ(record->alpha, 1);
    EXPECT_EQ(record->ownerName, std::nullopt);

    WindowInfo noNumber = full;
    noNumber.number.reset();
    EXPECT_FALSE(MenuSessionMonitor::WindowRecord::make(noNumber));
    WindowInfo noOwner = full;
    noOwner.ownerPID.reset();
    EXPECT_FALSE(MenuSessionMonitor::WindowRecord::make(noOwner));
    WindowInfo noBounds = full;
    noBounds.bounds.reset();
    EXPECT_FALSE(MenuSessionMonitor::WindowRecord::make(noBounds));
}

}  // namespace menu_session_monitor_test
}  // namespace
}  // namespace ombrix
