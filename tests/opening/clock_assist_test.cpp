// The clock assist on the virtual clock, over a simulated macOS 27 whose restriction service hides one
// app: the monitor, the judgements of the person's clicks and the replay runs.
#include <gtest/gtest.h>

#include "clock_assist_fixture.h"

namespace ombrix {
namespace {
namespace clock_assist_test {

TEST_F(ClockAssistTest, StartsFromMacOS27WhenTheSettingIsNotFalse) {
    struct Case {
        const char* name;
        int major;
        std::optional<PropertyListValue> setting;
        bool started;
        Strings logged;
    };
    const Case cases[] = {
        {"macOS 26", 26, std::nullopt, false, {}},
        {"no setting", 27, std::nullopt, true, {}},
        {"a string", 27, PropertyListValue("no"), true, {}},
        {"off", 27, PropertyListValue(false), false, {"clock assist is off (ox.clockAssist)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make({c.major, 0},
             WorldBuilder().version(c.major).app(AppBuilder("com.example.a", "A").agent().items(1)));
        preferences->setHidden("com.example.a", true);
        if (c.setting) {
            world->platform().standardDefaults->set("ox.clockAssist", *c.setting);
        }
        mechanism->holdsAnything = true;
        start();
        controller->setState(State::active({"com.example.a"}, Date{}));
        log.clear();
        assist = ClockAssist::make(controller, world->platform());
        assist->start();
        runUntilIdle();
        EXPECT_EQ(assist->isStarted(), c.started);
        EXPECT_EQ(assist->hasMonitor(), c.started);
        EXPECT_EQ(assist->isEnabled(), c.setting != PropertyListValue(false));
        EXPECT_EQ(lines(), c.logged);
    }
}

TEST_F(ClockAssistTest, TheMonitorIsInstalledExactlyWhileHidingIsActive) {
    makeAssist();
    world->setGlobalMonitorsRefused(true);
    startAll();
    EXPECT_FALSE(assist->hasMonitor());
    world->setGlobalMonitorsRefused(false);
    // The next change of the hiding state tries again.
    controller->pauseByUser();
    runUntilIdle();
    EXPECT_FALSE(assist->hasMonitor());
    controller->resume();
    advance(seconds(1));
    ASSERT_EQ(controller->state().kind, State::Kind::active);
    EXPECT_TRUE(assist->hasMonitor());

    // A press pending when hiding pauses is forgotten: its release replays nothing.
    world->movePointer(clock().center());
    world->mouseDown();
    runUntilIdle();
    EXPECT_TRUE(assist->press());
    controller->pauseByUser();
    runUntilIdle();
    EXPECT_FALSE(assist->hasMonitor());
    EXPECT_FALSE(assist->press());
    world->mouseUp();
    advance(seconds(2));
    EXPECT_EQ(assist->replays(), 0);
    EXPECT_EQ(world->eventMonitorCount(), 0u);
}

TEST_F(ClockAssistTest, AClickOnTheClockIsReplayedAndOpensNotificationCenter) {
    makeAssist();
    startAll();
    const Rect frame = clock();
    world->click(frame.center());
    runUntilIdle();
    // The restriction kept the person's own click from opening it.
    EXPECT_FALSE(centerOnScreen());
    EXPECT_TRUE(assist->isReplaying());
    advance(seconds(2));
    EXPECT_TRUE(centerOnScreen());
    EXPECT_EQ(assist->replays(), 1);
    EXPECT_TRUE(assist->openedCenter());
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_TRUE(lines()[0].starts_with("clock #1: Notification Center opened by a click; released in "))
        << lines()[0];
    expectFinished();
    // Hiding came back after the lease.
    EXPECT_EQ(controller->state().kind, State::Kind::active);
    EXPECT_TRUE(assist->hasMonitor());
    EXPECT_TRUE(assist->holdsPicturesBack());
}

TEST_F(ClockAssistTest, ClicksThatAreNoPlainClickOnTheClockAreLeftAlone) {
    struct Case {
        const char* name;
        // Acts out the click on the clock's frame.
        std::function<void(SimWorld&, Rect)> click;
        Strings debug;  // the lines left alone at debug level
        bool replayed;
    };
    const Case cases[] = {
        {"pressed outside the menu bar",
         [](SimWorld& w, Rect clock) {
             w.movePointer(Point{500, 400});
             w.mouseDown();
             w.movePointer(clock.center());
             w.mouseUp();
         },
         {},
         false},
        {"released outside the menu bar",
         [](SimWorld& w, Rect clock) {
             w.movePointer(clock.center());
             w.mouseDown();
             w.movePointer(Point{clock.midX(), 400});
             w.mouseUp();
         },
         {},
         false},
        {"Command held",
         [](SimWorld& w, Rect clock) {
             w.setModifierFlags(ModifierFlag::command);
             w.click(clock.center());
             w.setModifierFlags(0);
         },
         {"clock: click left alone: a modifier key was held"},
         false},
        {"Shift held",
         [](SimWorld& w, Rect clock) {
             w.setModifierFlags(ModifierFlag::shift);
             w.click(clock.center());
             w.setModifierFlags(0);
         },
         {},
         true},
        {"beside the clock",
         [](SimWorld& w, Rect clock) {
             w.click(Point{clock.minX() - 30, clock.midY()});
         },
         {"clock: click left alone: not on the clock"},
         false},
        {"while the Accessibility walk is slow",
         [](SimWorld& w, Rect clock) {
             SimAccessibilitySpec slow;
             slow.latency = milliseconds(150);
             w.setAccessibility(*w.pidOf("com.apple.MenuBarAgent"), slow);
             w.click(clock.center());
         },
         {"clock: click left alone: too late after the click"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeAssist();
        startAll();
        const Rect frame = clock();
        c.click(*world, frame);
        advance(seconds(3));
        EXPECT_EQ(lines(LogLevel::debug), c.debug);
        EXPECT_EQ(assist->replays(), c.replayed ? 1 : 0);
        EXPECT_EQ(centerOnScreen(), c.replayed);
    }
}

// The walk for the clock asks only the menu bar agent and Control Center: apps whose icons are shown,
// one that never answers and one slow to, cost it nothing, and the click is replayed in time.
TEST_F(ClockAssistTest, AppsThatDoNotAnswerOrAnswerSlowlyDoNotMakeAClickOnTheClockLate) {
    makeAssist(false, WorldBuilder()
                          .app(AppBuilder("com.example.stall", "Stall").agent().items(1))
                          .app(AppBuilder("com.example.slow", "Slow").agent().items(3)));
    SimAccessibilitySpec hung;
    hung.hung = true;
    world->setAccessibility(*world->pidOf("com.example.stall"), hung);
    SimAccessibilitySpec slow;
    slow.latency = milliseconds(150);
    world->setAccessibility(*world->pidOf("com.example.slow"), slow);
    startAll();
    const Rect frame = clock();
    log.clear();
    world->click(frame.center());
    advance(seconds(3));
    EXPECT_EQ(lines(LogLevel::debug), Strings{});
    EXPECT_EQ(assist->replays(), 1);
    EXPECT_TRUE(centerOnScreen());
}

TEST_F(ClockAssistTest, APressHeldExactlyTheLimitIsAClickWhateverItsUptime) {
    makeAssist();
    startAll();
    const Rect frame = clock();
    // At 3.03 s and 4.53 s of uptime, seconds as doubles lie 1.5000000000000004 s apart.
    advance(milliseconds(30));
    world->movePointer(frame.center());
    world->mouseDown();
    advance(milliseconds(1500));
    world->mouseUp();
    advance(seconds(2));
    EXPECT_EQ(lines(LogLevel::debug), Strings{});
    EXPECT_EQ(assist->replays(), 1);
}

TEST_F(ClockAssistTest, ClicksDuringAndJustAfterARunAreLeftAloneAndSleepDoesNotCountAsTime) {
    makeAssist();
    startAll();
    const Rect frame = clock();
    world->click(frame.center());
    advance(milliseconds(50));
    ASSERT_TRUE(assist->isReplaying());
    // The person's click during the run records no press.
    world->click(frame.center());
    runUntilIdle();
    EXPECT_FALSE(assist->press());
    while (assist->isReplaying()) {
        advance(milliseconds(10));
    }
    EXPECT_EQ(assist->replays(), 1);

    // The Mac sleeps as the run ends. Ten seconds of sleep are no time to uptime: a click soon after
    // waking came just after the run.
    world->goToSleep();
    advance(seconds(10));
    world->wakeFromSleep();
    advance(milliseconds(100));
    log.clear();
    world->click(frame.center());
    advance(seconds(2));
    EXPECT_EQ(lines(LogLevel::debug), Strings{"clock: click left alone: a replay just ended"});
    EXPECT_EQ(assist->replays(), 1);
}

TEST_F(ClockAssistTest, AClickWhileNotificationCenterIsShownMayCloseItByItself) {
    struct Case {
        const char* name;
        Duration slideOut;
        Strings info;
        Strings logged;
    };
    const Case cases[] = {
        {"gone within the wait",
         milliseconds(100),
         {"clock: Notification Center closed by the click itself; nothing replayed"},
         {}},
        // Still sliding out at the look: a close run finds it gone once released and presses nothing.
        {"still sliding out",
         milliseconds(300),
         {},
         {"clock #2 (close): Notification Center already was so 100 ms after the release; nothing pressed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeAssist();
        startAll();
        const Rect frame = clock();
        world->click(frame.center());
        advance(seconds(2));
        ASSERT_TRUE(centerOnScreen());
        ASSERT_TRUE(assist->openedCenter());
        log.clear();
        world->setNotificationCenterSlide(Duration{0}, c.slideOut);
        world->click(frame.center());
        advance(seconds(2));
        EXPECT_FALSE(centerOnScreen());
        EXPECT_FALSE(assist->openedCenter());
        EXPECT_EQ(lines(LogLevel::info), c.info);
        Strings runs = lines();
        EXPECT_EQ(runs, c.logged);
        expectFinished();
    }
}

TEST_F(ClockAssistTest, ReplaysFollowTheirTimelines) {
    struct Case {
        const char* name;
        ReplayMode mode;
        bool openedBefore;  // by an earlier run of the assist
        bool clicksLost;
        std::string line;  // the run's line up to its timings, "{}" standing for its number
        bool openedCenter;
        int posts;  // the down and up of each posted click
        bool shownAfter;
    };
    const Case cases[] = {
        {"open", ReplayMode::open, false, false,
         "clock #{}: Notification Center opened by a click; released in ", true, 2, true},
        {"open, already open", ReplayMode::open, true, false,
         "clock #{} (open): Notification Center already was so ", true, 0, true},
        {"close", ReplayMode::close, true, false,
         "clock #{}: Notification Center closed by a click; released in ", false, 2, false},
        {"close, already closed", ReplayMode::close, false, false,
         "clock #{} (close): Notification Center already was so ", false, 0, false},
        {"close, click lost", ReplayMode::close, true, true,
         "clock #{}: Notification Center not seen closed by a click; released in ", true, 2, true},
        {"open, click lost", ReplayMode::open, false, true,
         "clock #{}: Notification Center opened by a click (missed), then AXPress; released in ", true, 2,
         true},
        {"toggle, open", ReplayMode::toggle, true, false,
         "clock #{}: Notification Center toggled by a click; released in ", false, 2, false},
        {"toggle, closed", ReplayMode::toggle, false, false,
         "clock #{}: Notification Center toggled by a click; released in ", true, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeAssist();
        startHiding();
        if (c.openedBefore) {
            replay(ReplayMode::open);
            ASSERT_TRUE(centerOnScreen());
            ASSERT_TRUE(assist->openedCenter());
        }
        world->setClockIgnoresClicks(c.clicksLost);
        world->clearQuartzRecords();
        log.clear();
        replay(c.mode);
        ASSERT_EQ(lines().size(), 1u);
        EXPECT_TRUE(lines()[0].starts_with(fmt::format(fmt::runtime(c.line), c.openedBefore ? 2 : 1)))
            << lines()[0];
        EXPECT_EQ(assist->openedCenter(), c.openedCenter);
        EXPECT_EQ(posts(), c.posts);
        EXPECT_EQ(centerOnScreen(), c.shownAfter);
        expectFinished();
        EXPECT_EQ(controller->state().kind, State::Kind::active);
    }
}

TEST_F(ClockAssistTest, ARunWaitsForTheReleaseSettlesAndLooksAtFixedTimes) {
    makeAssist();
    startHiding();
    const Clock target = clocks().front();
    world->setNotificationCenterSlide(milliseconds(100), Duration{0});
    const Instant start = now();
    bool done = false;
    spawn(assist->replay(target, ReplayMode::open), [&] { done = true; });
    advance(seconds(3));
    ASSERT_TRUE(done);
    // Released at the lease's pass (the first look after it, 10 ms in), settled 100 ms, clicked for 30 ms,
    // then seen at the look 70 ms into the watch, once the panel slid in 100 ms after the press.
    std::vector<Instant> posted;
    for (const SimQuartzRecord& r : world->quartzRecords()) {
        if (r.isPost()) {
            posted.push_back(r.at);
        }
    }
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1] - posted[0], milliseconds(30));
    const Duration released = posted[0] - start - milliseconds(100);
    EXPECT_EQ(released, milliseconds(10));
    EXPECT_EQ(lines(),
              Strings{"clock #1: Notification Center opened by a click; released in 10 ms, everything "
                      "shown 200 ms"});
}

TEST_F(ClockAssistTest, ARestrictionThatIsNotReleasedIsLeftAloneAndACancelledRunStillEndsItsLease) {
    for (bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "waited out");
        makeAssist(true);
        startHiding();
        // An apply that never ends keeps the lease's pass from releasing.
        mechanism->gatesApply = true;
        controller->requestReconcile("a test");
        runUntilIdle();
        ASSERT_TRUE(mechanism->isApplyPending());
        const Instant start = now();
        TaskHandle run = spawn(assist->replay(clocks().front(), ReplayMode::open));
        if (cancelled) {
            advance(milliseconds(50));
            run.cancel();
            runUntilIdle();
            EXPECT_EQ(now() - start, milliseconds(50));
        } else {
            advance(seconds(2));
        }
        EXPECT_TRUE(run.isFinished());
        EXPECT_EQ(lines(),
                  Strings{"clock #1 (open): the restriction was not released within 1000 ms; nothing "
                          "replayed"});
        EXPECT_EQ(posts(), 0);
        expectFinished();
        mechanism->finishApply(ApplyOutcome::applied(milliseconds(10)));
        runUntilIdle();
    }
}

TEST_F(ClockAssistTest, AnOpenSeenOnlyAtTheLastLookCountsAsOpenedByTheAssist) {
    makeAssist();
    startHiding();
    // Each window list takes 100 ms. The click goes down 210 ms into the run and up 30 ms later; the
    // watch's last read runs from 790 to 890 ms, the panel lands at 840 ms, while it reads, and the one
    // look after the watch sees it.
    world->setWindowListReadTime(milliseconds(100));
    world->setNotificationCenterSlide(milliseconds(630), Duration{0});
    replay(ReplayMode::open);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_TRUE(
        lines()[0].starts_with("clock #1: Notification Center not seen opened by a click; released in "))
        << lines()[0];
    EXPECT_EQ(posts(), 2);
    EXPECT_TRUE(centerOnScreen());
    EXPECT_TRUE(assist->openedCenter());
    EXPECT_TRUE(assist->holdsPicturesBack());
}

TEST_F(ClockAssistTest, PressingTheClockPutsThePointerBackAndHidesTheCursorOnlyWhenItMay) {
    struct Case {
        const char* name;
        bool cursorHides;              // the window server let the program set the cursor in the background
        std::optional<Point> pointer;  // none: on the clock's centre, give or take half a point
        bool warped;
    };
    const Case cases[] = {
        {"pointer elsewhere", true, Point{100, 100}, true},
        {"pointer on the clock", true, std::nullopt, false},
        {"cursor may not hide", false, Point{100, 100}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeAssist();
        world->setPrivateFunctionMissing("CGSSetConnectionProperty", !c.cursorHides);
        const Rect frame = clock();
        world->movePointer(c.pointer.value_or(Point{frame.midX() + 0.5, frame.midY()}));
        world->clearQuartzRecords();
        spawn(assist->pressClock(frame));
        advance(seconds(1));
        std::vector<SimQuartzRecord::Kind> kinds;
        for (const SimQuartzRecord& r : world->quartzRecords()) {
            kinds.push_back(r.kind);
            if (r.isPost()) {
                EXPECT_EQ(r.event.location, frame.center());
                EXPECT_EQ(r.event.field(QuartzEventField::sourceUserData), 0);
                EXPECT_EQ(r.event.field(QuartzEventField::mouseEventClickState), 1);
            }
        }
        using Kind = SimQuartzRecord::Kind;
        std::vector<Kind> expected;
        if (c.cursorHides) {
            expected.push_back(Kind::hideCursor);
        }
        expected.insert(expected.end(), {Kind::post, Kind::post});
        if (c.warped) {
            expected.insert(expected.end(), {Kind::warp, Kind::associate});
        }
        if (c.cursorHides) {
            expected.push_back(Kind::showCursor);
        }
        EXPECT_EQ(kinds, expected);
        EXPECT_EQ(world->screen().pointer, c.pointer.value_or(frame.center()));
        EXPECT_EQ(world->cursorHideDepth(), 0);
    }
    // Without events nothing is posted.
    makeAssist();
    world->setEventCreationFails(true);
    world->clearQuartzRecords();
    spawn(assist->pressClock(clock()));
    advance(seconds(1));
    EXPECT_EQ(posts(), 0);
}

TEST_F(ClockAssistTest, PicturesHoldBackWhileTheAssistWorksOrItsNotificationCenterIsShown) {
    makeAssist();
    startAll();
    EXPECT_FALSE(assist->holdsPicturesBack());
    world->click(clock().center());
    advance(milliseconds(50));
    EXPECT_TRUE(assist->holdsPicturesBack());
    advance(seconds(2));
    ASSERT_TRUE(assist->openedCenter());
    EXPECT_TRUE(assist->holdsPicturesBack());
    // Closed by the person elsewhere: the question clears the flag.
    world->click(Point{500, 400});
    EXPECT_FALSE(assist->holdsPicturesBack());
    EXPECT_FALSE(assist->openedCenter());
}

}  // namespace clock_assist_test
}  // namespace
}  // namespace ombrix
