// A showing's frame on the virtual clock: the wait for a quiet bar, the begin, the proxies beside the
// chevron and the ends, with a scripted policy over a simulated Mac.
#include <gtest/gtest.h>

#include "platform/restriction_framework.h"
#include "showing_fixture.h"

namespace ombrix::testing {
namespace {
namespace showing_lifecycle_test {

// ---- the wait for a quiet bar

TEST_F(ShowingLifecycleTest, TheWaitBeginsOnAQuietBarNoSoonerThanASecondAfterTheRequest) {
    makeShowings();
    const std::shared_ptr<Showing> showing = request(kMail);
    // At 990 ms the showing must still be pending: the wait cannot begin inside the first second.
    advance(milliseconds(990));
    EXPECT_FALSE(showing->didStart);
    EXPECT_EQ(showing->phase, Phase::pending);
    // Steps 10 ms at a time until the begin. The bounds checked next, 1.0 s to 1.3 s, allow for
    // the first check after one second plus a few polls.
    EXPECT_GE(advanceUntil([&] { return showing->didStart; }), 0.0);
    EXPECT_GE(elapsed(*showing), 1.0);
    EXPECT_LT(elapsed(*showing), 1.3);
    EXPECT_EQ(showing->phase, Phase::revealing);
    // Although the pointer sits far below the bar, the first second is still logged as a wait
    // because the pointer may have just left the bar.
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "notification #1: waits, the pointer may have just left the menu bar",
                           "notification #1: showing a proxy, 1 at once",
                       }));
    EXPECT_EQ(policy->asked, 1);
    EXPECT_EQ(policy->reacted, std::vector<std::string>{kMail});
    EXPECT_EQ(host->keys(), std::vector<std::string>{kMail});
}

TEST_F(ShowingLifecycleTest, TheWaitDropsOrWaitsByWhatTheBarAndThePolicySay) {
    struct Case {
        const char* name;
        std::function<void(ShowingLifecycleTest&)> arrange;
        // Along the wait, at these seconds after the request.
        std::vector<std::pair<double, std::function<void(ShowingLifecycleTest&)>>> script;
        // The tolerance used below (0.26 s) absorbs the 10 ms steps and the wait's own poll
        // interval.
        double endsAfter;  // seconds after the request, give or take a poll
        std::vector<std::string> lines;
        std::map<std::string, int64_t> dropped;
    };
    // y = 5 falls inside the bar's 24-point strip, so the bar stays busy for as long as the
    // pointer is there.
    const auto pointerInBar = [](ShowingLifecycleTest& t) { t.world->movePointer(Point{700, 5}); };
    // In the alternating case the panel opens at 0 s, closes at 0.3 s (still inside the first
    // second, so "pointer may have just left" is logged), opens again at 0.55 s, and closes at 2.3
    // s. By then the policy answers none, so the showing drops with cooldown at about 2.3 s. A
    // reason is logged only when it differs from the previous one.
    const Case cases[] = {
        {"a pointer in the bar for 15 s",
         pointerInBar,
         {},
         15,
         {"notification #1: waits, the pointer is at the menu bar",
          "notification #1: not shown, the menu bar stayed busy"},
         {{"the menu bar stayed busy", 1}}},
        {"alternating reasons, each logged when it changes",
         [](ShowingLifecycleTest& t) { t.panelOpen = true; },
         {{0.3, [](ShowingLifecycleTest& t) { t.panelOpen = false; }},
          {0.55, [](ShowingLifecycleTest& t) { t.panelOpen = true; }},
          {2.1, [](ShowingLifecycleTest& t) { t.policy->answer = RevealDecision::none("cooldown"); }},
          {2.3, [](ShowingLifecycleTest& t) { t.panelOpen = false; }}},
         2.5,
         {"notification #1: waits, the panel is open",
          "notification #1: waits, the pointer may have just left the menu bar",
          "notification #1: waits, the panel is open", "notification #1: not shown, cooldown"},
         {{"cooldown", 1}}},
        {"the policy's none at once",
         [](ShowingLifecycleTest& t) { t.policy->answer = RevealDecision::none("hourly limit"); },
         {},
         1,
         {"notification #1: waits, the pointer may have just left the menu bar",
          "notification #1: not shown, hourly limit"},
         {{"hourly limit", 1}}},
        {"no policy",
         [](ShowingLifecycleTest& t) { t.revealer->setPolicy({}); },
         {},
         1,
         {"notification #1: waits, the pointer may have just left the menu bar",
          "notification #1: not shown, no reaction"},
         {{"no reaction", 1}}},
    };
    // Each case rebuilds the world and policy, so counts and logs from earlier cases do not carry
    // over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeShowings();
        c.arrange(*this);
        const std::shared_ptr<Showing> showing = request(kMail);
        for (const auto& [at, step] : c.script) {
            // Offsets are taken from the request time, not added to one another, so a script step
            // at 2.1 s runs 2.1 s after the request.
            advanceTo(showing->requestedAt + seconds(at));
            step(*this);
        }
        advanceUntil([&] { return showing->isFinished; });
        EXPECT_NEAR(elapsed(*showing), c.endsAfter, 0.26);
        EXPECT_FALSE(showing->didStart);
        EXPECT_EQ(lines(), c.lines);
        EXPECT_EQ(revealer->counts().dropped, c.dropped);
        // A dropped showing's record is removed, so the owner has no showing left.
        EXPECT_EQ(revealer->showing(kMail), nullptr);
        EXPECT_TRUE(policy->reacted.empty());
        EXPECT_TRUE(policy->ended.empty());
    }
}

TEST_F(ShowingLifecycleTest, OnMacOS27AFailedBarReadingWaitsUntilOneSucceedsOrTheTimeIsUp) {
    for (const bool readableAgain : {true, false}) {
        SCOPED_TRACE(readableAgain);
        makeShowings(27);
        // With accessibility untrusted, reading the bar fails on macOS 27, which keeps the showing
        // waiting instead of dropping it.
        world->setAccessibilityTrusted(false);
        const std::shared_ptr<Showing> showing = request(kMail);
        advanceTo(showing->requestedAt + seconds(5));
        EXPECT_FALSE(showing->isFinished);
        if (readableAgain) {
            world->setAccessibilityTrusted(true);
        }
        advanceUntil([&] { return showing->didStart || showing->isFinished; });
        // Trust returns at 5 s: the showing begins before 5.3 s. Without it, the failed reads run
        // into the same 15 s limit as a busy bar.
        EXPECT_EQ(showing->didStart, readableAgain);
        std::vector<std::string> expected{
            "notification #1: waits, the pointer may have just left the menu bar",
            "notification #1: waits, the menu bar could not be read"};
        if (readableAgain) {
            EXPECT_LT(elapsed(*showing), 5.3);
            // On macOS 27 the begin logs "showing", not "showing a proxy" as on 26.
            expected.push_back("notification #1: showing, 1 at once");
        } else {
            EXPECT_NEAR(elapsed(*showing), 15, 0.26);
            expected.push_back("notification #1: not shown, the menu bar stayed busy");
        }
        EXPECT_EQ(lines(), expected);
    }
}

TEST_F(ShowingLifecycleTest, AShowingFinishedOrCancelledDuringTheWaitEndsItsRunSilently) {
    struct Case {
        const char* name;
        std::function<void(ShowingLifecycleTest&, const std::shared_ptr<Showing>&)> interrupt;
        std::map<std::string, int64_t> dropped;
    };
    const Case cases[] = {
        {"finished by the revealer", [](auto&, const auto& showing) { showing->isFinished = true; }, {}},
        {"cancelled in its sleep", [](auto&, const auto& showing) { showing->task.cancel(); }, {}},
        {"ended early by a pause",
         [](ShowingLifecycleTest& t, const auto&) {
             // The pause drops the showing and counts "hiding is paused". That drop's line is
             // still counted after the log.clear() below, so it is logged while the clock runs,
             // not inside hiding.set.
             t.hiding.set(HidingController::State::inactive(HidingController::PauseReason::userPaused()));
         },
         {{"hiding is paused", 1}}},
    };
    for (const int major : {26, 27}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(major));
            makeShowings(major);
            const std::shared_ptr<Showing> showing = request(kMail);
            // 600 ms is before the one-second point, so every interrupt lands while the showing
            // sleeps and the policy is never asked.
            advance(milliseconds(600));
            c.interrupt(*this, showing);
            log.clear();
            // Sixteen seconds is past the 15 s limit, so a wait that had survived the interrupt
            // would have ended and logged by now.
            advance(seconds(16));
            EXPECT_FALSE(showing->didStart);
            EXPECT_EQ(revealer->counts().dropped, c.dropped);
            EXPECT_EQ(policy->asked, 0);
            const size_t pauseLines = c.dropped.empty() ? 0 : 1;
            EXPECT_EQ(lines().size(), pauseLines);
        }
    }
}

TEST_F(ShowingLifecycleTest, OnMacOS27WhatHappensDuringTheReadingBeforeTheBeginIsCheckedAgain) {
    const std::string waiting = "notification #1: waits, the pointer may have just left the menu bar";
    struct Case {
        const char* name;
        std::function<void(ShowingLifecycleTest&, const std::shared_ptr<Showing>&)> interrupt;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"finished by the revealer",
         [](auto&, const auto& showing) { showing->isFinished = true; },
         {waiting}},
        {"cancelled", [](auto&, const auto& showing) { showing->task.cancel(); }, {waiting}},
        {"the panel opens",
         [](ShowingLifecycleTest& t, const auto&) { t.panelOpen = true; },
         {waiting, "notification #1: waits, the panel is open"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeShowings(27);
        // The agent answers slowly, so the reading before the begin takes a while from 1 s on.
        SimAccessibilitySpec slow;
        // With 150 ms per answer, the reading that starts at 1 s is still running at 1050 ms, when
        // the interrupt fires.
        slow.latency = milliseconds(150);
        ASSERT_TRUE(world->setAccessibility(*world->pidOf("com.apple.MenuBarAgent"), slow));
        const std::shared_ptr<Showing> showing = request(kMail);
        const TimerHandle interrupt = runtime().mainLoop().scheduleAt(
            showing->requestedAt + milliseconds(1050), [&] { c.interrupt(*this, showing); });
        advance(seconds(3));
        EXPECT_FALSE(showing->didStart);
        EXPECT_EQ(policy->asked, 0);
        EXPECT_EQ(lines(), c.lines);
        // Nothing is dropped: finishing and cancelling end the run without a count, and an open
        // panel only puts the showing back into its wait.
        EXPECT_TRUE(revealer->counts().dropped.empty());
    }
}

// ---- beginning

TEST_F(ShowingLifecycleTest, ABeginThatCannotShowDropsTheShowingBeforeAnythingIsShown) {
    struct Case {
        const char* name;
        std::function<void(ShowingLifecycleTest&)> arrange;
        const char* reason;
    };
    const Case cases[] = {
        {"an owner without items", [](ShowingLifecycleTest& t) { t.catalog.set({t.worldApp(kMail, 0)}); },
         "it has no icon"},
        {"an owner not in the catalog", [](ShowingLifecycleTest& t) { t.catalog.set({}); }, "it has no icon"},
        {"a chevron that is not visible", [](ShowingLifecycleTest& t) { t.host->item->setVisible(false); },
         "it has no picture to show"},
        {"no chevron", [](ShowingLifecycleTest& t) { t.withChevron = false; }, "it has no picture to show"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeShowings();
        const std::shared_ptr<Showing> showing = request(kMail);
        // Stops the showing's own wait, so begin is driven only by the test and no timer races it.
        showing->task.cancel();
        c.arrange(*this);
        // Begins with no bar read and an empty window baseline; each case fails before anything is
        // drawn.
        EXPECT_FALSE(revealer->begin(showing, std::nullopt, {}));
        EXPECT_TRUE(showing->isFinished);
        EXPECT_FALSE(showing->didStart);
        EXPECT_EQ(revealer->counts().dropped, (std::map<std::string, int64_t>{{c.reason, 1}}));
        EXPECT_EQ(lines(), std::vector<std::string>{std::string("notification #1: not shown, ") + c.reason});
        EXPECT_TRUE(policy->reacted.empty());
        EXPECT_TRUE(host->proxies.empty());
    }
}

TEST_F(ShowingLifecycleTest, AProxyIsAtLeast22PointsWideAndItsPicturePlus8RoundedUp) {
    struct Case {
        double picture;
        double proxy;
    };
    // Width is the picture plus 8, rounded up, but never below 22: 15.2 gives 23.2, which becomes
    // 24; 10 gives 18, which becomes 22; 18 gives exactly 26.
    for (const Case& c : {Case{10, 22}, Case{15.2, 24}, Case{14, 22}, Case{18, 26}, Case{0, 22}}) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(NotificationRevealer::proxyWidth(c.picture), c.proxy);
    }
}

TEST_F(ShowingLifecycleTest, ALeaseLeavesOutTheKeysOfAnotherOwnerThePersonHidesSeparately) {
    makeShowings(27);
    hiddenKeys = {"com.example.mail", "com.example.mail.helper", "Com.Example.Notes"};
    AppIdentity mail;
    mail.bundleID = kMail;
    // Notes is hidden on its own, so its key stays out. Mail's owner ID is given here in a
    // different case, and both of Mail's keys, the helper included, are still selected.
    EXPECT_EQ(revealer->leaseKeys(mail, "Com.Example.Mail"),
              (std::set<std::string>{"com.example.mail", "com.example.mail.helper"}));
    // Notes no longer hidden on its own: its key comes along with the group.
    preferences->setHiddenOwnerIDs({kMail});
    EXPECT_EQ(revealer->leaseKeys(mail, kMail),
              (std::set<std::string>{"com.example.mail", "com.example.mail.helper", "Com.Example.Notes"}));
}

// A controller must exist before makeShowings so that begin can be granted a real lease.
TEST_F(ShowingLifecycleTest, OnMacOS27ALeaseLetsTheAppIn15SecondsAndItsEndComesBeforeThePolicyHears) {
    withController = true;
    makeShowings(27);
    hiddenKeys = {"com.example.mail", "com.example.notes"};
    const std::shared_ptr<Showing> showing = request(kMail);
    showing->task.cancel();
    const std::optional<BarRead> read =
        BarRead{{{world->ownPID(), "pid", Rect(1100, 0, 30, 24)}}, true, false, true};
    // The window numbers passed here become the showing's window baseline, checked below.
    ASSERT_TRUE(revealer->begin(showing, read, {7, 8}));
    ASSERT_TRUE(showing->lease);
    EXPECT_TRUE(showing->lease->isActive());
    EXPECT_TRUE(showing->lease->isQuiet());
    // Notes is hidden on its own: its key stays out.
    EXPECT_EQ(showing->lease->bundleIDs(), std::set<std::string>{"com.example.mail"});
    EXPECT_EQ(showing->lease->expiresAt(), now() + seconds(15));
    EXPECT_EQ(controller->leases().size(), 1u);
    EXPECT_EQ(showing->leasedAt, now());
    EXPECT_EQ(showing->windowBaseline, (std::set<uint32_t>{7, 8}));
    ASSERT_TRUE(showing->watch);
    EXPECT_TRUE(showing->watch->chevronDrawnBefore);
    EXPECT_EQ(lines(), (std::vector<std::string>{"notification #1: revealing an app",
                                                 "notification #1: showing, 1 at once"}));

    // A sentinel that is not a real count, so the check after finish fails if the hook never ran.
    size_t leasesWhenTold = 99;
    policy->onEnd = [&] { leasesWhenTold = controller->leases().size(); };
    revealer->finish(showing, "its time is over");
    // Zero leases when the policy is told: finish ends the lease before the policy hears of the
    // end.
    EXPECT_EQ(leasesWhenTold, 0u);
    EXPECT_FALSE(showing->lease->isActive());
}

TEST_F(ShowingLifecycleTest, TheExcludedProcessesAreOursTheHiddenAppsAndThoseOfEveryShowing) {
    makeShowings(27);
    catalog.set({worldApp(kMail), worldApp(kChat), worldApp(kNotes)});
    preferences->setHiddenOwnerIDs({kChat});
    MenuBarCatalog::CatalogApp outside = worldApp(kNotes);
    // Marking Notes as installed outside is enough to exclude its process, though it is not
    // hidden.
    outside.identity.location = InstallLocation::outside;
    catalog.set({worldApp(kMail), worldApp(kChat), outside});
    const std::shared_ptr<Showing> showing = request(kMail);
    showing->pids = {4242};
    EXPECT_EQ(revealer->excludedPIDs(),
              (std::set<pid_t>{world->ownPID(), *world->pidOf(kChat), *world->pidOf(kNotes), 4242}));
}

// ---- proxies beside the chevron

TEST_F(ShowingLifecycleTest, TheChevronGetsTheProxiesByRequestTimeAndAnEmptyListWhenNoneIsLeft) {
    makeShowings();
    const std::shared_ptr<Showing> mail = request(kMail, 1);
    advance(milliseconds(100));
    const std::shared_ptr<Showing> chat = request(kChat, 2);
    // Both waits are stopped so the begin order is set by the test: Chat begins first, yet the
    // proxies are ordered by request time, Mail before Chat, while reacted follows the begin
    // order.
    mail->task.cancel();
    chat->task.cancel();
    ASSERT_TRUE(revealer->begin(chat, std::nullopt, {}));
    EXPECT_EQ(host->keys(), std::vector<std::string>{kChat});
    ASSERT_TRUE(revealer->begin(mail, std::nullopt, {}));
    EXPECT_EQ(host->keys(), (std::vector<std::string>{kMail, kChat}));
    EXPECT_EQ(policy->reacted, (std::vector<std::string>{kChat, kMail}));
    EXPECT_EQ(host->proxies.front().width, mail->proxyWidth);

    // Ending each early removes its proxy; once the last proxy is gone the host is handed an empty
    // list.
    revealer->endEarly(mail, "the app quit");
    EXPECT_EQ(host->keys(), std::vector<std::string>{kChat});
    revealer->endEarly(chat, "the app quit");
    EXPECT_TRUE(host->proxies.empty());
    EXPECT_EQ(revealer->counts().endedEarly, (std::map<std::string, int64_t>{{"the app quit", 2}}));
    // Neither proxy was ever drawn: the policy takes their reactions back instead of starting cooldowns.
    EXPECT_TRUE(policy->ended.empty());
    EXPECT_EQ(policy->neverShown, (std::vector<std::string>{kMail, kChat}));
}

TEST_F(ShowingLifecycleTest, TheRoomCheckGivesUpOnceThePanelWasOpenAndNeedsTwoDisplacedReads) {
    struct Case {
        const char* name;
        bool panelOpenAtFirstCheck;
        std::vector<bool> answers;  // one read every 0.25 s from 0.5 s after the draw
    };
    const Case cases[] = {
        {"the panel open", true, {false, false, false}},
        {"displaced twice", false, {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeShowings();
        const std::shared_ptr<Showing> showing = request(kMail);
        showing->task.cancel();
        ASSERT_TRUE(revealer->begin(showing, std::nullopt, {}));
        // The room check counts time from the draw, so the draw must be marked before the first
        // check.
        revealer->markDrawn(showing);
        // An icon the person saw before is gone from the bar.
        showing->visibleBefore = {999999};
        // Too soon: no read is counted during the first 0.5 s after the draw.
        EXPECT_FALSE(revealer->roomIsTaken(*showing));  // too soon after the draw
        EXPECT_EQ(showing->displacedReads, 0);
        advance(milliseconds(500));
        panelOpen = c.panelOpenAtFirstCheck;
        for (const bool answer : c.answers) {
            EXPECT_EQ(revealer->roomIsTaken(*showing), answer);
            // Closed after the first check, so only that first read sees the panel open.
            panelOpen = false;
            advance(milliseconds(250));
        }
        // roomChecked is set only in the panel case: once the panel was open, the check gives up
        // and answers false from then on. Without the panel, the first displaced read answers
        // false and the second answers true.
        EXPECT_EQ(showing->roomChecked, c.panelOpenAtFirstCheck);
    }
}

TEST_F(ShowingLifecycleTest, ADisplacedIconEndsTheShowingThroughItsWatch) {
    makeShowings();
    host->frames[kMail] = Rect(1200, 876, 26, 24);
    const std::shared_ptr<Showing> showing = request(kMail);
    advanceUntil([&] { return showing->drawnAt.has_value(); });
    ASSERT_TRUE(showing->didStart);
    EXPECT_EQ(showing->phase, Phase::shown);
    // The Cocoa frame at y 876 becomes y 0 when flipped against the 900-point first screen.
    EXPECT_EQ(showing->iconFrame, Rect(1200, 0, 26, 24));
    // The wait recorded the icons in the bar; one of them leaves it.
    ASSERT_FALSE(showing->visibleBefore.empty());
    const SimScreenState screen = world->screen();
    for (const SimStatusItemView& item : screen.items) {
        if (showing->visibleBefore.contains(item.windowNumber)) {
            // Keeping one previously seen icon out of the bar makes the watch's reads find it
            // displaced twice, which ends the showing as not shown and counts a failed showing for
            // Mail.
            world->setItemKeptOutOfBar(item.id, true);
            break;
        }
    }
    advanceUntil([&] { return showing->isFinished; });
    EXPECT_EQ(revealer->counts().notShown,
              (std::map<std::string, int64_t>{{"a visible icon pushed into « »", 1}}));
    EXPECT_EQ(revealer->failedShowings(kMail), 1);
    EXPECT_EQ(showing->displacedReads, 2);
    EXPECT_TRUE(log.logged("notification #1: not shown, a visible icon pushed into « »"));
    EXPECT_TRUE(log.logged("notification #1: ended, not shown"));
    EXPECT_EQ(revealer->showing(kMail), nullptr);
    EXPECT_TRUE(host->proxies.empty());
}

TEST_F(ShowingLifecycleTest, ASecondClickWhileTheItemOpensDoesNothingAndTheShowingEndsOnceItOpened) {
    makeShowings();
    const std::shared_ptr<Showing> showing = request(kMail);
    advanceUntil([&] { return showing->didStart; });
    ASSERT_EQ(host->proxies.size(), 1u);
    // A copy of the callback, so it can be called again after the proxy has gone from the host.
    const std::function<void()> click = host->proxies.front().onClick;
    click();
    runUntilIdle();
    EXPECT_TRUE(host->proxies.empty());  // the clicked proxy goes at once
    click();
    runUntilIdle();
    // The second click opens nothing: Mail was opened once and only one click was counted.
    EXPECT_EQ(opened, std::vector<std::string>{kMail});
    EXPECT_EQ(revealer->counts().clicked, 1);
    EXPECT_TRUE(revealer->proxyHoldInputs(*showing, 0).hasAppMenu);

    advance(seconds(2));
    // The pending open keeps the showing alive; it does not end while the opener is suspended.
    EXPECT_FALSE(showing->isFinished);
    finishOpen();
    advance(milliseconds(600));
    EXPECT_FALSE(showing->isFinished);  // the opener holds the item's menu
    openerBusy = false;
    // Once the opener is no longer busy, the showing ends within 300 ms, with the reason "its time
    // is over".
    advance(milliseconds(300));
    EXPECT_TRUE(showing->isFinished);
    EXPECT_TRUE(log.logged("notification #1: ended, its time is over"));
}

TEST_F(ShowingLifecycleTest, ThePointerIsNearAProxyFromBelowAndMostlyFromTheLeft) {
    makeShowings();
    Showing showing;
    showing.iconFrame = Rect(1000, 0, 24, 24);  // top-left coordinates
    struct Case {
        const char* name;
        Point pointer;  // window-server coordinates
        bool near;
    };
    // The icon spans x 1000–1024 and y 0–24. A pointer 100 below is near 200 to the left of it but
    // not 60 to its right; 130 below is too far; any point in the bar counts as near, as does one
    // 240 to the left at the bar's height.
    const Case cases[] = {
        {"100 under and 200 left", {800, 124}, true}, {"100 under and 60 right", {1084, 124}, false},
        {"in the bar far away", {100, 5}, true},      {"130 under", {1010, 154}, false},
        {"240 left, level with it", {760, 30}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->movePointer(c.pointer);
        EXPECT_EQ(revealer->pointerIsNearProxy(showing), c.near);
    }
    // With no icon frame the pointer is never near, even right under where the icon was.
    showing.iconFrame.reset();
    world->movePointer(Point{1000, 124});
    EXPECT_FALSE(revealer->pointerIsNearProxy(showing));
}

TEST_F(ShowingLifecycleTest, AProxyHasRoomInItsBarAndWithoutItOnlyWhileTheChevronsBarIsDrawn) {
    makeShowings();
    struct Case {
        const char* name;
        Rect frame;  // Cocoa
        bool room;
    };
    // Frames are in Cocoa coordinates. A 40-point-tall frame overflows the 24-point bar, and a
    // frame at x −500 lies on no screen.
    const Case cases[] = {
        {"inside the first bar", Rect(1200, 876, 26, 24), true},
        {"inside the second display's bar", Rect(2000, 876, 26, 24), true},
        {"taller than the bar", Rect(1200, 860, 26, 40), false},
        {"off every screen", Rect(-500, 876, 26, 24), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<bool> room;
        // The lambda is invoked immediately and takes its inputs as parameters rather than
        // captures, because a coroutine copies its parameters into its frame, while captures would
        // die with the temporary lambda.
        spawn([](std::shared_ptr<NotificationRevealer> revealer, Rect frame,
                 std::optional<bool>* out) -> Task<void> {
            *out = co_await revealer->proxyHasRoom(frame);
        }(revealer, c.frame, &room));
        runUntilIdle();
        EXPECT_EQ(room, c.room);
    }
}

TEST_F(ShowingLifecycleTest, APointerHoldsAProxyInsideItsFrameGrownBy4Points) {
    makeShowings();
    const std::shared_ptr<Showing> showing = request(kMail);
    showing->task.cancel();
    host->frames[kMail] = Rect(1200, 876, 26, 24);  // Cocoa: the top of the first screen
    struct Case {
        const char* name;
        Point pointer;  // window-server coordinates
        bool down;
        bool near;
        bool buttonDown;
    };
    // The proxy spans Cocoa x 1200–1226, which is window-server y 0–24. Growing it by 4 points
    // keeps 1229 (3 past the edge) inside and leaves 1236 (10 past) outside. A pressed button is
    // reported only while the pointer is near.
    const Case cases[] = {
        {"on it", {1210, 10}, false, true, false},
        {"on it, pressing", {1210, 10}, true, true, true},
        {"3 pt right of it", {1229, 10}, true, true, true},
        {"in the bar 10 pt right of it", {1236, 10}, true, false, false},
        {"under the bar", {1210, 40}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->movePointer(c.pointer);
        if (c.down) {
            world->mouseDown();
        }
        const HoldInputs inputs = revealer->proxyHoldInputs(*showing, 10);
        EXPECT_EQ(inputs.pointerNear, c.near);
        EXPECT_EQ(inputs.buttonDown, c.buttonDown);
        if (c.down) {
            // Released after each case, so the next case starts with the button up.
            world->mouseUp();
        }
    }
}

// ---- ending

TEST_F(ShowingLifecycleTest, NotShownOnAFinishedShowingNeitherCountsNorLogs) {
    makeShowings();
    const std::shared_ptr<Showing> showing = request(kMail);
    showing->task.cancel();
    showing->isFinished = true;
    // The showing is already finished, so this call is ignored: no drop is counted, nothing is
    // logged, and the record stays in place.
    revealer->notShown(showing, "busy bar");
    EXPECT_TRUE(revealer->counts().dropped.empty());
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(revealer->showing(kMail), showing);
}

TEST_F(ShowingLifecycleTest, RemovingARecordAlreadyReplacedKeepsTheNewerOneAndOnlyRefreshesTheProxies) {
    makeShowings();
    const std::shared_ptr<Showing> older = request(kMail, 1);
    revealer->endEarly(older, "the app quit");
    const std::shared_ptr<Showing> newer = request(kMail, 2);
    newer->task.cancel();
    ASSERT_TRUE(revealer->begin(newer, std::nullopt, {}));
    int shownChanges = 0;
    const Subscription watching = revealer->addShownChangeObserver([&] { ++shownChanges; });
    const int handed = host->handed;
    // Removing the older, replaced record leaves the newer one in place; the host is handed the
    // proxies once more, and shown-change observers hear nothing.
    revealer->remove(older);
    runUntilIdle();
    EXPECT_EQ(revealer->showing(kMail), newer);
    EXPECT_EQ(host->handed, handed + 1);
    EXPECT_EQ(host->keys(), std::vector<std::string>{kMail});
    EXPECT_EQ(shownChanges, 0);
}

TEST_F(ShowingLifecycleTest, FinishEndsThePolicyBeforeTheCounterAndTheLog) {
    struct Case {
        double drawnBefore;  // seconds before the end
        int64_t overSeventy;
    };
    // Drawn 70 s before the end does not count as over seventy; 70.5 s does, so the counter needs
    // strictly more than 70 s.
    for (const Case& c : {Case{70, 0}, Case{70.5, 1}}) {
        SCOPED_TRACE(c.drawnBefore);
        makeShowings();
        const std::shared_ptr<Showing> showing = request(kMail);
        showing->task.cancel();
        ASSERT_TRUE(revealer->begin(showing, std::nullopt, {}));
        revealer->markDrawn(showing);
        advance(seconds(c.drawnBefore));
        bool countedFirst = true;
        bool loggedFirst = true;
        // Runs inside the policy's end callback; both flags stay false only if the counter and the
        // log come after the policy hears of the end.
        policy->onEnd = [&] {
            countedFirst = revealer->counts().overSeventy > 0;
            loggedFirst = log.contains("ended");
        };
        revealer->finish(showing, "its time is over");
        EXPECT_FALSE(countedFirst);
        EXPECT_FALSE(loggedFirst);
        EXPECT_EQ(revealer->counts().overSeventy, c.overSeventy);
        EXPECT_EQ(policy->ended, std::vector<std::string>{kMail});
        EXPECT_TRUE(log.logged("notification #1: ended, its time is over"));
        // Finished, not yet removed: a new request is still refused.
        EXPECT_EQ(revealer->requestShowing(kMail, {}, 2), "none: it shows already");
    }
}

TEST_F(ShowingLifecycleTest, OnMacOS27TheEndWatchesForThreeSecondsThatTheAppLeftTheBar) {
    struct Case {
        const char* name;
        bool appLeaves;
        bool openerOpens;
        int64_t stillDrawn;
        double removedAfter;  // seconds after the end, at most
    };
    const Case cases[] = {
        {"still drawn", false, false, 1, 3.2},
        {"still drawn while the opener opens it", false, true, 0, 3.2},
        {"two complete reads without it", true, false, 0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeShowings(27);
        const std::shared_ptr<Showing> showing = request(kMail);
        advanceUntil([&] { return showing->didStart; });
        // Without a controller to grant a lease, a shown icon ends as soon as it is held; the end then
        // watches the bar.
        advanceUntil([&] { return showing->isFinished; });
        ASSERT_TRUE(log.logged("notification #1: ended, its lease ran out"));
        EXPECT_EQ(showing->phase, Phase::ending);
        const Instant ended = now();
        ASSERT_TRUE(revealer->showing(kMail));
        // Hiding all of Mail's items lets two complete reads miss it, so the record is removed
        // within 0.5 s.
        if (c.appLeaves) {
            for (const SimStatusItemView& view : world->screen().items) {
                if (view.ownerPID == *world->pidOf(kMail)) {
                    world->setItemVisible(view.id, false);
                }
            }
        }
        // A busy opener suppresses the "still drawn" count and line, though the record is still
        // removed after about 3 s.
        openerBusy = c.openerOpens;
        advanceUntil([&] { return revealer->showing(kMail) == nullptr; }, seconds(5));
        EXPECT_LE(toSeconds(now() - ended), c.removedAfter);
        EXPECT_EQ(revealer->counts().stillDrawn, c.stillDrawn);
        EXPECT_EQ(log.contains("notification #1: still drawn 3 s after its end"), c.stillDrawn == 1);
    }
}

TEST_F(ShowingLifecycleTest, OnMacOS27ALateDrawerStaysInTheBarAWhileAfterItsRestrictionLetItGo) {
    makeShowings(27);
    // Mail keeps drawing for 2 s after a restriction stops allowing it.
    world->setLateDrawer(kMail, seconds(2));
    RestrictionFramework& framework = *platform.restrictionFramework;
    ASSERT_TRUE(framework.load(MenuBarClientCore::kPath).loaded);
    const auto restrict = [&](std::vector<std::string> allowed) {
        auto configuration = std::get<std::shared_ptr<RestrictionConfiguration>>(
            framework.makeConfiguration({}, std::move(allowed)));
        auto assertion = std::get<std::shared_ptr<RestrictionAssertion>>(framework.makeAssertion());
        EXPECT_FALSE(assertion->activate(configuration, [](std::optional<FrameworkError>) {}));
        // Each activation is given 100 ms of simulated time to take effect before any reading.
        advance(milliseconds(100));
        return assertion;
    };
    const pid_t mail = *world->pidOf(kMail);
    const pid_t chat = *world->pidOf(kChat);
    const auto drawn = [&] {
        std::optional<BarRead> read;
        // Reads the drawn items across the whole 1440 × 900 screen and reports whether Mail's and
        // Chat's processes appear in the read.
        spawn([](std::shared_ptr<RevealerBarReads> reads, std::optional<BarRead>* out) -> Task<void> {
            *out = co_await reads->readDrawn(Rect(0, 0, 1440, 900), false);
        }(barReads, &read));
        runUntilIdle();
        std::set<pid_t> pids = read ? read->pids() : std::set<pid_t>{};
        return std::make_pair(pids.contains(mail), pids.contains(chat));
    };
    const std::shared_ptr<RestrictionAssertion> lease = restrict({kMail});
    EXPECT_EQ(drawn(), std::make_pair(true, false));
    // Hiding comes back: a restriction without Mail, then the lease's ends.
    const std::shared_ptr<RestrictionAssertion> hiding = restrict({});
    EXPECT_FALSE(lease->invalidate());
    advance(seconds(1));
    // Still drawn 1 s after the lease ended, within the 2 s late-draw window; gone by 2.1 s.
    EXPECT_EQ(drawn(), std::make_pair(true, false));
    advance(milliseconds(1100));
    EXPECT_EQ(drawn(), std::make_pair(false, false));
    EXPECT_FALSE(hiding->invalidate());
}

}  // namespace showing_lifecycle_test
}  // namespace
}  // namespace ombrix::testing
