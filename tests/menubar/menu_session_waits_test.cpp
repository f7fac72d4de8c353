/*
 * Tests MenuSessionMonitor's asynchronous waits and window queries against a simulated world whose
 * clock the tests advance by hand. Each wait is spawned through start, which stores its result in
 * a shared slot so the test can check it after advancing time. waitForOpen returns Evidence
 * describing what it saw: the windows, their owners, a frame, when the menu opened, and flags for
 * a normal window, a foreign begin, a closed watched window or an answering app. waitForClose
 * takes such Evidence and reports whether the menu has ended. The tests also cover the static
 * queries on a hand-built WindowRecord list and how the queries behave when the window list cannot
 * be read.
 */
#include <gtest/gtest.h>

#include <memory>

#include "menubar/menu_session_monitor.h"
#include "monitor_world.h"
#include "runtime/task.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace menu_session_waits_test {

using testing::AppBuilder;
using testing::MonitorWorld;
using testing::WorldBuilder;
using Evidence = MenuSessionMonitor::Evidence;
using Kind = MenuSessionMonitor::TrackingKind;

// Fixed PIDs for the two apps that the fixture builds.
constexpr pid_t kApp = 900;
constexpr pid_t kSetapp = 915;
// Passed as the bundle ID in the waits where the kSetapp process, not kApp, is expected to answer.
constexpr const char* kLauncher = "com.setapp.DesktopClient.SetappLauncher";
const Rect kMenu{200, 24, 180, 240};
// kMenu covers 180×240 = 43200 and kWindow covers 400×300 = 120000, so kMenu is never the largest
// frame by area.
const Rect kWindow{300, 200, 400, 300};

// The value of a task once it finished.
template <class T>
struct Running {
    // The slot is shared with the completion, so a result written after start returns still
    // reaches the copy the test holds. It stays empty until the task finishes.
    std::shared_ptr<std::optional<T>> value = std::make_shared<std::optional<T>>();
    TaskHandle handle;
    bool finished() const { return value->has_value(); }
    // Both accessors require finished() to be true first.
    const T& operator*() const { return **value; }
    const T* operator->() const { return &**value; }
};

template <class T>
Running<T> start(Task<T> task) {
    Running<T> running;
    // The completion captures only the shared slot, not the Running object, which is returned by
    // value and would otherwise be left behind.
    running.handle = spawn(std::move(task), [slot = running.value](T v) { *slot = std::move(v); });
    return running;
}

class MenuSessionWaitsTest : public testing::WorldTest {
protected:
    // major sets the simulated OS version: 15 by default and 26 in the controlcenter fixture. The
    // monitor is started here so that announcements fed to it count.
    explicit MenuSessionWaitsTest(int major = 15)
        : w_(build(WorldBuilder()
                       .version(major)
                       .app(AppBuilder("com.example.weather", "Weather").pid(kApp))
                       .app(AppBuilder("com.setapp.DesktopClient", "Setapp")
                                .signedBy("com.setapp.DesktopClient", "MEHY5QF425")
                                .pid(kSetapp)))) {
        w_.monitor->start();
    }

    // The defaults wait on kApp with its own bundle ID. closing and baseline are passed through as
    // given, and the other arguments of the monitor's waitForOpen stay fixed.
    Running<std::optional<Evidence>> waitForOpen(
        Duration within, bool normal = false, std::set<uint32_t> closing = {},
        std::set<uint32_t> baseline = {}, pid_t pid = kApp,
        std::optional<std::string> bundleID = "com.example.weather") {
        return start(w_.monitor->waitForOpen(pid, std::move(bundleID), std::nullopt, std::move(baseline),
                                             within, normal, std::move(closing), {}, false));
    }
    // Feeds an announcement straight to the monitor, stamped with the current simulated instant.
    void foreign(Kind kind) { w_.monitor->handleMenuTracking(kind, now()); }
    void advanceTo(Instant instant) { runtime().advanceTo(instant); }

    MonitorWorld w_;
};

// The level-101 window wins over the larger layer-0 window. Because it was already present when
// the wait started, openedAt is the start instant.
TEST_F(MenuSessionWaitsTest, AMenuBesideALargeWindowIsTheRaisedWindowOnly) {
    const Instant pressed = now();
    const SimWindowNumber menu = w_.world->placeWindow(kApp, 101, kMenu);
    w_.world->placeWindow(kApp, 0, kWindow);
    auto open = waitForOpen(std::chrono::seconds(1), true);
    runUntilIdle();
    ASSERT_TRUE(open.finished() && *open);
    const Evidence& e = **open;
    EXPECT_EQ(e.windowIDs, (std::set<uint32_t>{menu}));
    EXPECT_EQ(e.ownerPIDs, (std::set<pid_t>{kApp}));
    EXPECT_EQ(e.frame, kMenu);
    EXPECT_EQ(e.openedAt, pressed);
    EXPECT_FALSE(e.isNormalWindow || e.openedByBegin || e.didClose || e.isAppAnswer);
    EXPECT_TRUE(e.hasAppWindow);
}

// Both windows cover 120000, since 400×300 and 300×400 have the same area. With only layer-0
// windows, the evidence is a normal window holding both IDs, and its frame is whichever one comes
// first in front-to-back order.
TEST_F(MenuSessionWaitsTest, AnOrdinaryWindowAloneIsANormalWindowAndEqualAreasKeepTheFirst) {
    w_.world->placeWindow(kApp, 0, kWindow);
    const Rect sameArea{800, 200, 300, 400};
    w_.world->placeWindow(kApp, 0, sameArea);  // placed later, so in front: first in the list
    auto open = waitForOpen(std::chrono::seconds(1), true);
    runUntilIdle();
    ASSERT_TRUE(open.finished() && *open);
    EXPECT_TRUE((*open)->isNormalWindow);
    EXPECT_EQ((*open)->windowIDs.size(), 2u);
    EXPECT_EQ((*open)->frame, sameArea);
}

// The window's owner, PID 151, is not an app of this world. It still produces evidence, but
// hasAppWindow stays false.
TEST_F(MenuSessionWaitsTest, AWindowServersMenuIsNoAppWindow) {
    w_.world->placeWindow(151, 101, kMenu);
    auto open = waitForOpen(std::chrono::seconds(1));
    runUntilIdle();
    ASSERT_TRUE(open.finished() && *open);
    EXPECT_FALSE((*open)->hasAppWindow);
}

// The begin at 30 ms comes before the window appears at 40 ms, so the evidence is dated to the
// begin and not to when the window appeared.
TEST_F(MenuSessionWaitsTest, AForeignBeginAfterTheStartDatesTheWindows) {
    auto open = waitForOpen(std::chrono::seconds(1));
    advance(std::chrono::milliseconds(30));
    foreign(Kind::begin);
    const Instant began = now();
    advance(std::chrono::milliseconds(10));
    w_.world->placeWindow(kApp, 101, kMenu);
    advance(std::chrono::milliseconds(40));
    ASSERT_TRUE(open.finished() && *open);
    EXPECT_EQ((*open)->openedAt, began);
    EXPECT_TRUE((*open)->openedByBegin);
}

// With the begin at 50 ms, the wait is held to began+200 ms = pressed+250 ms, past the 100 ms
// deadline. At began+199 ms it is still running, and by pressed+300 ms it has answered with the
// begin alone.
TEST_F(MenuSessionWaitsTest, ABeginWithoutAWindowEndsTheWait200MsAfterIt) {
    const Instant pressed = now();
    auto open = waitForOpen(std::chrono::milliseconds(100));
    advance(std::chrono::milliseconds(50));
    foreign(Kind::begin);
    const Instant began = now();
    advanceTo(began + std::chrono::milliseconds(199));
    EXPECT_FALSE(open.finished()) << "the begin outlasts the 100 ms asked for";
    advanceTo(pressed + std::chrono::milliseconds(300));
    ASSERT_TRUE(open.finished() && *open);
    EXPECT_EQ((*open)->openedAt, began);
    EXPECT_TRUE((*open)->openedByBegin && (*open)->windowIDs.empty() && !(*open)->frame);
}

// The begin came 10 ms before the wait started. With no window appearing, the wait ends with no
// evidence.
TEST_F(MenuSessionWaitsTest, ABeginBeforeTheStartIsIgnored) {
    foreign(Kind::begin);
    advance(std::chrono::milliseconds(10));
    auto open = waitForOpen(std::chrono::milliseconds(100));
    advance(std::chrono::milliseconds(200));
    ASSERT_TRUE(open.finished());
    EXPECT_EQ(*open, std::nullopt);
}

// With a zero deadline the wait looks once and does not use the baseline to answer. With 100 ms it
// reaches a deadline, where the active app showing a window counts as the answer.
TEST_F(MenuSessionWaitsTest, WithinZeroLooksOnceAndTakesNoAnsweringBaseline) {
    // Setapp in front with a large window: at a deadline with a baseline it would answer.
    const SimWindowNumber shown = w_.world->placeWindow(kSetapp, 0, kWindow);
    w_.world->activate(kSetapp);
    auto open = waitForOpen(Duration::zero(), true, {}, {shown}, kApp, kLauncher);
    runUntilIdle();
    ASSERT_TRUE(open.finished());
    EXPECT_EQ(*open, std::nullopt);

    auto later = waitForOpen(std::chrono::milliseconds(100), true, {}, {shown}, kApp, kLauncher);
    advance(std::chrono::milliseconds(150));
    ASSERT_TRUE(later.finished() && *later);
    EXPECT_TRUE((*later)->isAppAnswer) << "active at the start and showing a window at the deadline";
    EXPECT_EQ((*later)->ownerPIDs, (std::set<pid_t>{kSetapp}));
}

// Activating the kSetapp app 30 ms in answers well before the 1 s deadline. In the second wait,
// the begin at 10 ms comes before the activation and takes precedence.
TEST_F(MenuSessionWaitsTest, AnAnsweringAppCountsOnlyWithoutABegin) {
    auto open = waitForOpen(std::chrono::seconds(1), true, {}, {}, kApp, kLauncher);
    advance(std::chrono::milliseconds(30));
    w_.world->activate(kSetapp);
    advance(std::chrono::milliseconds(30));
    ASSERT_TRUE(open.finished() && *open);
    EXPECT_TRUE((*open)->isAppAnswer && (*open)->hasAppWindow && (*open)->isNormalWindow);
    EXPECT_EQ((*open)->ownerPIDs, (std::set<pid_t>{kSetapp}));

    w_.world->activate(kApp);
    auto begun = waitForOpen(std::chrono::seconds(1), true, {}, {}, kApp, kLauncher);
    advance(std::chrono::milliseconds(10));
    foreign(Kind::begin);
    w_.world->activate(kSetapp);
    advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(begun.finished() && *begun);
    EXPECT_FALSE((*begun)->isAppAnswer) << "the begin wins";
    EXPECT_TRUE((*begun)->openedByBegin);
}

TEST_F(MenuSessionWaitsTest, AWatchedWindowThatClosesAnswers) {
    const SimWindowNumber watched = w_.world->placeWindow(kApp, 0, kWindow);
    // {watched} is passed as both closing and baseline. Removing that window ends the wait with
    // didClose and no window IDs.
    auto open = waitForOpen(std::chrono::seconds(1), true, {watched}, {watched});
    advance(std::chrono::milliseconds(30));
    EXPECT_FALSE(open.finished());
    w_.world->removePlacedWindow(watched);
    advance(std::chrono::milliseconds(30));
    ASSERT_TRUE(open.finished() && *open);
    EXPECT_TRUE((*open)->didClose);
    EXPECT_TRUE((*open)->windowIDs.empty());

    // Closing it again is seen only as another app's menu ending after it opened.
    auto closed = start(w_.monitor->waitForClose(**open, std::chrono::milliseconds(200)));
    // 300 ms passes the 200 ms limit with no end announced, so waitForClose gives false.
    advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(closed.finished());
    EXPECT_FALSE(*closed);
    auto ended = start(w_.monitor->waitForClose(**open, std::chrono::milliseconds(200)));
    advance(std::chrono::milliseconds(60));
    // The end is announced 60 ms into the wait, later than the evidence's openedAt, so
    // waitForClose gives true.
    foreign(Kind::end);
    advance(std::chrono::milliseconds(60));
    ASSERT_TRUE(ended.finished());
    EXPECT_TRUE(*ended);
}

// The cancel at 30 ms takes effect at the wait's next check. The window placed afterwards is never
// polled, and the task still completes, with no evidence.
TEST_F(MenuSessionWaitsTest, ACancelledWaitAnswersNoneAtItsNextCheck) {
    auto open = waitForOpen(std::chrono::seconds(1));
    advance(std::chrono::milliseconds(30));
    open.handle.cancel();
    w_.world->placeWindow(kApp, 101, kMenu);
    runUntilIdle();
    ASSERT_TRUE(open.finished());
    EXPECT_EQ(*open, std::nullopt) << "no poll after the cancel";
}

// The evidence lists the menu window, so waitForClose watches for it. It stays open while the
// window is shown at 120 ms and reports true within 50 ms of the window's removal, without any end
// being announced.
TEST_F(MenuSessionWaitsTest, WindowsEvidenceClosesOnceItsWindowsAreGoneWithNoEndSeen) {
    const SimWindowNumber menu = w_.world->placeWindow(kApp, 101, kMenu);
    auto open = waitForOpen(std::chrono::seconds(1));
    runUntilIdle();
    ASSERT_TRUE(open.finished() && *open);
    auto closed = start(w_.monitor->waitForClose(**open, std::chrono::seconds(1)));
    advance(std::chrono::milliseconds(120));
    EXPECT_FALSE(closed.finished());
    w_.world->removePlacedWindow(menu);
    advance(std::chrono::milliseconds(50));
    ASSERT_TRUE(closed.finished());
    EXPECT_TRUE(*closed);
}

class ControlCenterWaitTest : public MenuSessionWaitsTest {
protected:
    ControlCenterWaitTest() : MenuSessionWaitsTest(26) {}
};

// At version 26, a begin for the controlcenter process holds the wait for about a second instead
// of 200 ms. It is still open at began+990 ms and has answered by began+1030 ms.
TEST_F(ControlCenterWaitTest, ABeginForControlCenterOnMacOS26WaitsASecond) {
    const std::optional<pid_t> cc = w_.world->pidOf("com.apple.controlcenter");
    ASSERT_TRUE(cc);
    auto open = waitForOpen(std::chrono::milliseconds(100), false, {}, {}, *cc, "com.apple.controlcenter");
    advance(std::chrono::milliseconds(50));
    foreign(Kind::begin);
    const Instant began = now();
    advanceTo(began + std::chrono::milliseconds(990));
    EXPECT_FALSE(open.finished());
    advance(std::chrono::milliseconds(40));
    ASSERT_TRUE(open.finished() && *open);
    EXPECT_EQ((*open)->openedAt, began);
}

// bottom is the lower edge of the first bar strip, and y grows downward. The panel ends at
// bottom−340+400 = bottom+60, while the other window ends at bottom+59. Only the panel is
// reported, so the cut lies between those two points.
TEST_F(ControlCenterWaitTest, ControlCentersAppWindowsAreThoseWellBelowTheBar) {
    const std::optional<pid_t> cc = w_.world->pidOf("com.apple.controlcenter");
    ASSERT_TRUE(cc);
    const double bottom = MenuSessionMonitor::barStrips(*w_.geometry).front().maxY();
    const SimWindowNumber panel = w_.world->placeWindow(*cc, 0, Rect{900, bottom - 340, 320, 400});
    w_.world->placeWindow(*cc, 0, Rect{500, bottom - 341, 320, 400});  // ends 59 pt below the bar
    auto ids = start(w_.monitor->appWindowIDs(*cc, "com.apple.controlcenter", std::nullopt));
    runUntilIdle();
    ASSERT_TRUE(ids.finished());
    EXPECT_EQ(*ids, (std::set<uint32_t>{panel}));
}

// These are pure queries on a hand-built list, with no world involved.
TEST(WindowQueriesTest, ReadOnlyVisibleWindows) {
    const auto w = [](uint32_t id, pid_t pid, int layer, Rect bounds, double alpha = 1) {
        return WindowRecord{id, pid, std::nullopt, layer, bounds, alpha};
    };
    const std::vector<WindowRecord> list{
        w(1, 7, 101, Rect{0, 24, 100, 40}),      // a short menu
        w(2, 7, 0, Rect{0, 0, 200, 100}),        // area 20000
        w(3, 7, 0, Rect{0, 0, 100, 200}),        // the same area, later
        w(4, 7, 0, Rect{0, 0, 900, 900}, 0.01),  // faded out
        w(5, 8, 500, Rect{0, 0, 300, 300}),      // dragging
    };
    EXPECT_EQ(MenuSessionMonitor::visibleWindowIDs(list, {}), std::set<uint32_t>{});
    // Window 4 is faded to alpha 0.01 and 9 is not in the list, so only 2 is visible.
    EXPECT_EQ(MenuSessionMonitor::visibleWindowIDs(list, {2, 4, 9}), std::set<uint32_t>{2});
    // Windows 2 and 3 tie at 20000, and the first one listed is kept. Window 4 is larger but
    // faded, so on its own it gives no frame.
    EXPECT_EQ(MenuSessionMonitor::largestVisibleFrame(list, {2, 3, 4}), (Rect{0, 0, 200, 100}));
    EXPECT_EQ(MenuSessionMonitor::largestVisibleFrame(list, {4}), std::nullopt);
    // Window 1 at layer 101 counts when the flag is off. With the flag on, its 40 pt height
    // excludes it, and window 5 at layer 500 no longer counts either.
    EXPECT_TRUE(MenuSessionMonitor::hasRaisedWindow(list, 7, false));
    EXPECT_FALSE(MenuSessionMonitor::hasRaisedWindow(list, 7, true)) << "40 pt high";
    EXPECT_FALSE(MenuSessionMonitor::hasRaisedWindow(list, 8, true)) << "the dragging level";
    EXPECT_TRUE(MenuSessionMonitor::hasRaisedWindow(list, 8, false));
}

// With the list unreadable, each query gives its empty answer instead of failing: empty sets, no
// frame, and false.
TEST_F(MenuSessionWaitsTest, AnUnreadableListAnswersEveryQueryEmpty) {
    const SimWindowNumber menu = w_.world->placeWindow(kApp, 101, kMenu);
    w_.world->setWindowListFault(SimWindowListFault::noList);
    auto all = start(w_.monitor->onScreenWindowIDs());
    auto app = start(w_.monitor->appWindowIDs(kApp, "com.example.weather", std::nullopt));
    auto visible = start(w_.monitor->visibleWindowIDs({menu}));
    auto largest = start(w_.monitor->largestVisibleFrame({menu}));
    auto raised = start(w_.monitor->hasRaisedWindow(kApp, false));
    runUntilIdle();
    ASSERT_TRUE(all.finished() && app.finished() && visible.finished() && largest.finished() &&
                raised.finished());
    EXPECT_TRUE(all->empty() && app->empty() && visible->empty());
    EXPECT_EQ(*largest, std::nullopt);
    EXPECT_FALSE(*raised);
}

}  // namespace menu_session_waits_test
}  // namespace
}  // namespace ombrix
