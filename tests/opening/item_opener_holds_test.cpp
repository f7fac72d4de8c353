// The menu hold and the system item hold of an opened icon, as timelines on the virtual clock.
#include <gtest/gtest.h>

#include "opener_fixture.h"

namespace ombrix {
namespace {
namespace item_opener_holds_test {

using testing::HoldsTest;
using testing::kHeldApp;
using testing::kMenuFrame;
using Evidence = MenuSessionMonitor::Evidence;

TEST_F(HoldsTest, AMenuOpenForTwoMinutesIsRenewedBelow27AndStopsAtTheCapOn27) {
    struct Case {
        int major;
        Strings lines;
        Duration endsAfter;
        std::string reason;
    };
    // With a 60 s lease and a menu closing at 120 s, version 26 renews at 54.5 s and 109 s and
    // ends about 500 ms after the close. Version 27 renews nothing and ends at 55 s, reporting the
    // lease's cap.
    const Case cases[] = {
        {26,
         {"open com.example.a: still open after 54500 ms; keeping it revealed",
          "open com.example.a: still open after 109000 ms; keeping it revealed"},
         milliseconds(120500),
         "the menu closed after 120000 ms"},
        {27, {}, milliseconds(55000), "the menu is still open after 54500 ms, the lease's cap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.major);
        makeHolds(c.major);
        const auto held = lease();
        const Evidence evidence = openMenu();
        at(seconds(120), [this] { closeMenu(); });
        auto done = begin(holds->holdWhileOpen(held, evidence, appItem(), "com.example.a", {}));
        // Each end is checked from both sides: the lease is still held 100 ms before it and the
        // hold is finished 100 ms after.
        advance(c.endsAfter - milliseconds(100));
        EXPECT_TRUE(held->isActive()) << "the icon never hides while its menu is open";
        advance(milliseconds(200));
        EXPECT_TRUE(*done);
        EXPECT_EQ(holdLines(), c.lines);
        EXPECT_EQ(endReasons(), Strings{c.reason});
        timers.clear();
    }
}

TEST_F(HoldsTest, AClickedMenuThatClosesByItselfEndsTheHoldAfterThePause) {
    // The item's menu opens on a click and closes by itself 3200 ms later.
    makeHolds(26, 1000, milliseconds(3200));
    const std::optional<Rect> frame = itemFrame();
    ASSERT_TRUE(frame);
    const auto held = lease();
    std::optional<Evidence> evidence;
    // waitForOpen is spawned before the click so it sees the menu appear. Moving the pointer away
    // keeps a pointer wait out of the hold's end.
    spawn(
        sessions->waitForOpen(kHeldApp, "com.example.a", std::nullopt, {}, seconds(1), false, {}, {}, false),
        [&evidence](std::optional<Evidence> found) { evidence = std::move(found); });
    world->click(frame->center());
    world->movePointer(kAway);
    runUntilIdle();
    ASSERT_TRUE(evidence);
    auto done = begin(holds->holdWhileOpen(held, *evidence, appItem(), "com.example.a", {}));
    // The menu closed at 3200 ms, so the hold ends between 3650 and 3750 ms, after the pause that
    // follows a close.
    advance(milliseconds(3650));
    EXPECT_TRUE(held->isActive());
    advance(milliseconds(100));
    EXPECT_TRUE(*done);
    EXPECT_EQ(endReasons(), Strings{"the menu closed after 3200 ms"});
}

TEST_F(HoldsTest, UnderTheMarginLeftTheCloseWaitGetsNoTime) {
    makeHolds(27);
    // On 27, a 5 s lease leaves the close wait no time, so the hold ends within 500 ms and reports
    // the cap after 0 ms.
    const auto held = lease(seconds(5));
    auto done = begin(holds->holdWhileOpen(held, openMenu(), appItem(), "com.example.a", {}));
    advance(milliseconds(500));
    EXPECT_TRUE(*done);
    EXPECT_EQ(endReasons(), Strings{"the menu is still open after 0 ms, the lease's cap"});
}

TEST_F(HoldsTest, WithoutWindowsTheAppsRaisedWindowTellsWhetherTheMenuIsStillOpen) {
    struct Case {
        const char* name;
        int major;
        bool controlCenter;
        Strings lines;
        Strings reasons;
    };
    // On 15 with no window of the app, and on 26 where Control Center's 80×40 window is too small
    // to count, the hold ends at 54.5 s. On 15 that same window counts, so the lease is renewed
    // and the hold is still running at 55.1 s.
    const Case cases[] = {
        {"no raised window of the app",
         15,
         false,
         {},
         {"no menu of the app is open after 54500 ms, and its end was not seen"}},
        {"Control Center on 26: a small window does not count",
         26,
         true,
         {},
         {"no menu of the app is open after 54500 ms, and its end was not seen"}},
        {"Control Center on 15: any raised window counts",
         15,
         true,
         {"open com.example.a: still open after 54500 ms; keeping it revealed"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeHolds(c.major);
        MenuBarItem item = appItem();
        if (c.controlCenter) {
            // Control Center's pid comes from the world, and its small window is placed 900 pt in,
            // at the bar's right.
            item.pid = world->pidOf("com.apple.controlcenter").value_or(0);
            ASSERT_NE(item.pid, 0);
            item.owner.bundleID = "com.apple.ControlCenter";
            menus.push_back(world->placeWindow(item.pid, 101, Rect{900, 24, 80, 40}));
        }
        const auto held = lease();
        // The evidence has no window IDs, only openedByBegin, so the hold judges by the app's
        // raised window.
        Evidence evidence;
        evidence.openedAt = now();
        evidence.openedByBegin = true;
        auto done = begin(holds->holdWhileOpen(held, evidence, item, "com.example.a", {}));
        advance(milliseconds(55100));
        EXPECT_EQ(*done, !c.reasons.empty());
        EXPECT_EQ(holdLines(), c.lines);
        EXPECT_EQ(endReasons(), c.reasons);
        // Stops a hold that is still running, as in the last case, before the next case rebuilds
        // the world.
        handle.cancel();
        runUntilIdle();
    }
}

TEST_F(HoldsTest, BelowMacOS27WhatIsNotAMenuIsNotHeld) {
    struct Case {
        const char* name;
        Evidence evidence;
        bool quiet;
        std::string reason;
    };
    // Three kinds of evidence that are not a menu below 27: a window the click closed, a normal
    // window 900 pt wide, and an app answering for the item. With `quiet`, the answering app is
    // reported as an ordinary window instead.
    Evidence closed;
    closed.didClose = true;
    Evidence wide;
    wide.windowIDs = {77};
    wide.isNormalWindow = true;
    wide.frame = Rect{270, 100, 900, 500};
    Evidence answer;
    answer.isAppAnswer = true;
    answer.isNormalWindow = true;
    answer.ownerPIDs = {kHeldApp};
    const Case cases[] = {
        {"the click closed the window", closed, false, "the click closed the app's window"},
        {"an ordinary window wider than a popover", wide, false, "it opened an ordinary window"},
        {"an answering app", answer, false, "the app listed to answer for it opened"},
        {"an answering app for a notification", answer, true, "it opened an ordinary window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeHolds(26, 1440);
        const auto held = lease(seconds(60), c.quiet);
        // Messages to pid 501 are counted before the hold, so the check afterwards shows the hold
        // sent the item none.
        const uint64_t messagesBefore = counter->messagesByPID()[kHeldApp];
        auto done = begin(holds->holdWhileOpen(held, c.evidence, appItem(), "com.example.a",
                                               OpenerHolds::Request{.quiet = c.quiet}));
        // In every case the lease is still active at 450 ms and the hold is done by 550 ms.
        advance(milliseconds(450));
        EXPECT_TRUE(held->isActive()) << "the lease outlasts the settling pause";
        advance(milliseconds(100));
        EXPECT_TRUE(*done);
        EXPECT_EQ(endReasons(), Strings{c.reason});
        EXPECT_EQ(counter->messagesByPID()[kHeldApp], messagesBefore) << "the item is not read";
    }
}

TEST_F(HoldsTest, TheEndWaitsForThePointerAndLooksOnceForAMenuThatOpenedAgain) {
    struct Case {
        const char* name;
        std::function<void(HoldsTest&)> afterClose;  // 200 ms after the menu closed at 3 s
        Strings lines;
        Duration endsAfter;
        std::string reason;
    };
    // The menu opened at the start closes at 3 s, each case acts at 3.2 s, and the pointer is to
    // leave at 9 s. A pointer resting in the bar makes the end wait the full 5 s. A reopened menu,
    // or a HIToolbox begin with no window, is seen once and held until its own end at 8 s. In
    // every case the hold ends between 8.45 and 8.65 s.
    const Case cases[] = {
        {"the pointer rests in the bar",
         [](HoldsTest& t) { t.world->movePointer(kInBar); },
         {},
         milliseconds(8550),
         "the menu closed after 3000 ms; waited 5000 ms for the pointer to leave the menu bar"},
        {"the person clicks the icon again",
         [](HoldsTest& t) {
             t.openMenu(kHeldApp, Rect{100, 24, 200, 120});
             t.at(milliseconds(4800), [&t] { t.closeMenu(); });
         },
         {"open com.example.a: opened again 500 ms after its menu closed: 1 window(s) of pid 501, largest "
          "(100, "
          "24, 200\u00d7120)"},
         milliseconds(8550),
         "the menu closed after 8000 ms"},
        {"another app's menu begins with no window",
         [](HoldsTest& t) {
             t.sessions->handleMenuTracking(MenuSessionMonitor::TrackingKind::begin, t.now());
             t.at(milliseconds(4800),
                  [&t] { t.sessions->handleMenuTracking(MenuSessionMonitor::TrackingKind::end, t.now()); });
         },
         {"open com.example.a: opened again 200 ms after its menu closed: HIToolbox begin, no window"},
         milliseconds(8550),
         "the menu closed after 8000 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeHolds(26);
        const auto held = lease();
        at(seconds(3), [this] { closeMenu(); });
        at(milliseconds(3200), [this, &c] { c.afterClose(*this); });
        at(seconds(9), [this] { world->movePointer(kAway); });
        // openMenu runs before holdWhileOpen starts, so the menu is already on screen when the
        // hold begins.
        auto done = begin(holds->holdWhileOpen(held, openMenu(), appItem(), "com.example.a", {}));
        advance(c.endsAfter - milliseconds(100));
        EXPECT_FALSE(*done);
        advance(milliseconds(200));
        EXPECT_TRUE(*done);
        EXPECT_EQ(holdLines(), c.lines);
        EXPECT_EQ(endReasons(), Strings{c.reason});
        timers.clear();
    }
}

TEST_F(HoldsTest, ASystemItemsMenuIsHeldUntilItClosesOrTheLeaseRunsOut) {
    struct Case {
        const char* name;
        Duration leaseFor;
        std::optional<Duration> closesAfter;
        Duration endsAfter;
        std::string reason;
    };
    // A system item's menu on 27: if it closes at 3.2 s, the hold ends 500 ms later; if it never
    // closes, the hold lasts the whole 10 s lease.
    const Case cases[] = {
        {"closed after 3.2 s", seconds(60), milliseconds(3200), milliseconds(3700),
         "the menu closed after 3200 ms"},
        {"open past the lease", seconds(10), std::nullopt, seconds(10),
         "the menu is still open after 10000 ms, the lease's cap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeHolds(27);
        const auto held = lease(c.leaseFor);
        if (c.closesAfter) {
            at(*c.closesAfter, [this] { closeMenu(); });
        }
        auto done = begin(holds->holdUntilClosed(held, openMenu(), {}));
        advance(c.endsAfter - milliseconds(50));
        EXPECT_TRUE(held->isActive());
        advance(milliseconds(100));
        EXPECT_TRUE(*done);
        EXPECT_EQ(endReasons(), Strings{c.reason});
        timers.clear();
    }
}

TEST_F(HoldsTest, AWindowSitsAtTheItemOnlyWhenPopoverSizedAndAtItsLiveFrame) {
    makeHolds(26, 1440);
    const std::optional<Rect> itemFrame = HoldsTest::itemFrame();
    ASSERT_TRUE(itemFrame);
    struct Case {
        const char* name;
        std::optional<Rect> frame;
        bool sits;
    };
    // Only a popover-sized frame starting at the item's live left edge sits at the item. No frame,
    // a frame at x 0, or a frame 900 pt wide does not.
    const Case cases[] = {
        {"no frame", std::nullopt, false},
        {"under the item", Rect{itemFrame->minX(), 24, 300, 200}, true},
        {"far left of the item", Rect{0, 24, 300, 200}, false},
        {"900 pt wide", Rect{itemFrame->minX() - 400, 24, 900, 200}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Evidence evidence;
        evidence.frame = c.frame;
        // Starts at the opposite of the expected answer, so a task that never reports fails the
        // check.
        bool answer = !c.sits;
        spawn(holds->menuSitsAtItem(evidence, appItem()), [&answer](bool sits) { answer = sits; });
        advance(seconds(2));
        EXPECT_EQ(answer, c.sits);
    }
}

}  // namespace item_opener_holds_test
}  // namespace
}  // namespace ombrix
