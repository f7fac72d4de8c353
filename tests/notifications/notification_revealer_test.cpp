/*
 * Exercises the notification revealer through the reactor fixture: each test builds a revealer
 * with make(), usually start()s it, then drives requests, lengthenings, hiding-state changes,
 * pointer and display moves in a simulated world and checks the replies, counts, log lines and
 * status line. Showings are found by owner ID regardless of case and move from pending through
 * their phases, ending either by finishing or early when hiding pauses or an app may no longer
 * show. Time is simulated: advance() moves the clock and runUntilIdle() lets queued reactions
 * settle before each check. One test outside the fixture checks that phase texts read back.
 */
#include <gtest/gtest.h>

#include "reactor_fixture.h"

namespace ombrix::testing {
namespace {
namespace notification_revealer_test {

using Showing = NotificationRevealer::Showing;

// No choice gives 30 seconds, and a choice is kept within 5 to 60, so 2 becomes 5, 90 becomes 60
// and 45 stays 45.
TEST_F(ReactorTest, ShowingSecondsComeFromTheAppsChoiceWithinBounds) {
    struct Case {
        std::optional<int64_t> chosen;
        int seconds;
    };
    for (const Case& c : {Case{std::nullopt, 30}, Case{2, 5}, Case{90, 60}, Case{45, 45}}) {
        // A case with no choice is traced as -1.
        SCOPED_TRACE(c.chosen.value_or(-1));
        make();
        react(kMail, {.revealSeconds = c.chosen});
        // The upper-case ID still finds the Mail entry, so the seconds lookup ignores case.
        EXPECT_EQ(revealer->showingSeconds("Com.Example.Mail"), c.seconds);
    }
}

TEST_F(ReactorTest, CountsAreDescribedSortedByReason) {
    EXPECT_EQ(NotificationRevealer::describeCounts({}), "none");
    // Entries are ordered by reason ("a" before "b"), not by count, each written as count then
    // reason and joined by ", "; an empty map reads "none".
    EXPECT_EQ(NotificationRevealer::describeCounts({{"b", 1}, {"a", 2}}), "2 a, 1 b");
}

TEST_F(ReactorTest, RequestsAreRefusedBeforeTheStartAndWhileTheAppHasAShowing) {
    make();
    // Before start() every request is refused this way and nothing is kept, so the status line
    // reads off.
    EXPECT_EQ(revealer->requestShowing(kMail, {}, 1), "none: not on this system");
    EXPECT_EQ(revealer->statusLine(), "Notification showings: off on this system");
    EXPECT_TRUE(revealer->showings().empty());

    start();
    // Once started, a request is accepted as pending, and its label carries the number passed in,
    // here 7.
    EXPECT_EQ(revealer->requestShowing(kMail, {}, 7), "show: once the menu bar is quiet");
    const std::shared_ptr<Showing> showing = revealer->showing(kMail);
    ASSERT_TRUE(showing);
    EXPECT_EQ(showing->label, "notification #7");
    EXPECT_EQ(showing->phase, NotificationRevealer::Phase::pending);
    // A second request for the same app, in any case, is refused while the first showing exists.
    EXPECT_EQ(revealer->requestShowing("COM.EXAMPLE.MAIL", {}, 8), "none: it shows already");
    // Finished but not yet forgotten: still there.
    showing->isFinished = true;
    EXPECT_EQ(revealer->requestShowing(kMail, {}, 9), "none: it shows already");
    // Only the accepted request counts as asked; the two refusals add nothing.
    EXPECT_EQ(revealer->counts().requested, 1);
    // Every counter and reason list is written out, zero or "none" included, in this fixed order.
    EXPECT_EQ(
        revealer->statusLine(),
        "Notification showings: 1 asked, 0 shown, 0 extended; not shown: none; held: none; ended early: "
        "none; dropped while waiting: none; 0 unjudged, 0 over 70 s, 0 still drawn 3 s after the end, 0 "
        "clicked; 0 showing now, 0 waiting, 0 apps not shown again this session");
}

TEST_F(ReactorTest, ALengtheningMovesTheEndAtMost120SecondsPastTheFirstLengthAndNeverEarlier) {
    make();
    start();
    // With no showing at all the lengthening is refused.
    EXPECT_EQ(revealer->extendShowing(kMail), "none: nothing shows");
    revealer->requestShowing(kMail, {}, 1);
    const std::shared_ptr<Showing> showing = revealer->showing(kMail);
    // A pending showing cannot be lengthened; beginByHand and markDrawn then set its start to the
    // draw time and its end 30 s later.
    EXPECT_EQ(revealer->extendShowing(kMail), "none: its showing has not begun");
    beginByHand(showing);
    revealer->markDrawn(showing);
    const double drawn = showing->schedule->startedAt;
    ASSERT_EQ(showing->schedule->until, drawn + 30);

    struct Step {
        double at;  // seconds after the icon was drawn
        const char* reply;
        double until;  // seconds after the icon was drawn
    };
    // Traced, the new end is the earlier of now + 30 and the first end + 120, taken only if later:
    // at 10 s it becomes 40; at 10 s again 40 is not later; at 130 s min(160, 150) gives 150; at
    // 140 s min(170, 150) is not later.
    const Step steps[] = {
        {10, "the showing lasts longer", 40},
        {10, "none: the showing lasts as long as it may", 40},
        {130, "the showing lasts longer", 150},
        {140, "none: the showing lasts as long as it may", 150},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        // Advances by the gap between the step's time and the clock, so each step's time is an
        // offset from the draw, not from the last step.
        advance(seconds(drawn + step.at - toSeconds(runtime().clock().now().sinceOrigin)));
        EXPECT_EQ(revealer->extendShowing(kMail), step.reply);
        EXPECT_DOUBLE_EQ(showing->schedule->until - drawn, step.until);
    }
    // Only the two accepted lengthenings are counted.
    EXPECT_EQ(revealer->counts().extended, 2);
    showing->isFinished = true;
    // A finished showing counts as nothing showing.
    EXPECT_EQ(revealer->extendShowing(kMail), "none: nothing shows");
}

// Every blocker is set at once and then lifted in the rows' order; each check expects the first
// still holding, so the rows list the order in which reasons win.
TEST_F(ReactorTest, TheBusyReasonIsTheFirstThatHolds) {
    make();
    start();
    revealer->requestShowing(kChat, {}, 1);
    const std::shared_ptr<Showing> other = revealer->showing(kChat);
    struct Row {
        const char* reason;
        std::function<void()> lift;
    };
    panelOpen = ownMenu = openerBusy = refreshing = hidingApplying = true;
    captures->setRefreshing(true);
    other->phase = NotificationRevealer::Phase::ending;
    withChevron = false;
    world->switchUserAway();
    // A y of 5 lies in the menu bar.
    world->movePointer(Point{700, 5});
    const Row rows[] = {
        {"the panel is open", [&] { panelOpen = false; }},
        {"the pointer is at the menu bar",
         [&] {
             // Moving away is not enough: the pointer still counts for a second after it was last
             // seen, hence the wait of 1.01 s.
             world->movePointer(Point{700, 500}), advance(seconds(1.01));
         }},
        {"a Ombrix menu is open", [&] { ownMenu = false; }},
        {"an icon is being opened", [&] { openerBusy = false; }},
        {"pictures are being refreshed", [&] { refreshing = false; }},
        {"a picture is being taken", [&] { captures->setRefreshing(false); }},
        {"hiding is being applied", [&] { hidingApplying = false; }},
        {"another showing is starting or ending", [&] { other->phase = NotificationRevealer::Phase::shown; }},
        {"the chevron has no window", [&] { withChevron = true; }},
        {"the screen is locked", [&] { world->switchUserBack(); }},
    };
    // Lets the queued reactions to the changes above settle before the first check.
    runUntilIdle();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        EXPECT_EQ(revealer->busyReason(), row.reason);
        row.lift();
        runUntilIdle();
    }
    // With every blocker lifted no reason is left.
    EXPECT_EQ(revealer->busyReason(), std::nullopt);
    // The hiding state applying counts as well.
    hiding.set(HidingController::State::applying());
    // The hiding state being applying gives this reason even though the flag was cleared.
    EXPECT_EQ(revealer->busyReason(), "hiding is being applied");
}

// For each way of being seen, the reason still holds 0.9 s after the pointer leaves and is gone by
// 1.1 s.
TEST_F(ReactorTest, ThePointerCountsAsAtTheBarForOneSecondAfterItWasLastSeenThere) {
    make();
    start();
    struct Case {
        const char* name;
        std::function<void()> seen;
    };
    const Case cases[] = {
        {"in the bar",
         [&] {
             world->movePointer(Point{700, 5});
         }},
        {"in the second display's bar",
         [&] {
             // An x of 2000 lies past the first display, so the bar of another display counts as
             // well.
             world->movePointer(Point{2000, 5});
         }},
        {"a button down anywhere",
         [&] {
             // A button held down counts even with the pointer far below the bar.
             world->movePointer(Point{700, 500}), world->mouseDown();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.seen();
        runUntilIdle();
        EXPECT_EQ(revealer->busyReason(), "the pointer is at the menu bar");
        // Releasing the button and moving away starts the one-second window.
        world->mouseUp();
        world->movePointer(Point{700, 500});
        runUntilIdle();
        advance(seconds(0.9));
        EXPECT_EQ(revealer->busyReason(), "the pointer is at the menu bar");
        advance(seconds(0.2));
        EXPECT_EQ(revealer->busyReason(), std::nullopt);
    }
}

// Below 27 a chevron without a window blocks showings; on 27 it never does.
TEST_F(ReactorTest, TheChevronsWindowMattersOnlyWhereAPictureShowsBesideIt) {
    for (const int major : {15, 26, 27}) {
        SCOPED_TRACE(major);
        make(apps(major));
        start();
        withChevron = false;
        EXPECT_EQ(revealer->busyReason(),
                  major < 27 ? std::optional<std::string>("the chevron has no window") : std::nullopt);
        withChevron = true;
        // Even with the chevron present, a hidden host item counts as no window below 27.
        host->item->setVisible(false);
        EXPECT_EQ(revealer->busyReason(),
                  major < 27 ? std::optional<std::string>("the chevron has no window") : std::nullopt);
    }
}

TEST_F(ReactorTest, APauseEndsEveryShowingAndResumingBringsNoneBack) {
    make();
    react(kMail);
    react(kChat);
    start();
    revealer->requestShowing(kMail, {}, 1);
    revealer->requestShowing(kChat, {}, 2);
    const std::shared_ptr<Showing> started = revealer->showing(kChat);
    beginByHand(started);
    revealer->markDrawn(started);
    int shownChanges = 0;
    const Subscription watching = revealer->addShownChangeObserver([&] { ++shownChanges; });
    // Only the showing that was begun and drawn counts as shown; Mail is still pending.
    EXPECT_EQ(revealer->shownOwnerIDs(), std::set<std::string>{kChat});

    // Nothing to hide is no pause.
    hiding.set(HidingController::State::inactive(HidingController::PauseReason::nothingToHide()));
    runUntilIdle();
    EXPECT_EQ(revealer->showings().size(), 2u);

    // A user pause drops the waiting Mail showing and ends the started Chat one early, both under
    // the reason "hiding is paused".
    hiding.set(HidingController::State::inactive(HidingController::PauseReason::userPaused()));
    runUntilIdle();
    EXPECT_TRUE(revealer->showings().empty());
    EXPECT_EQ(revealer->counts().dropped, (std::map<std::string, int64_t>{{"hiding is paused", 1}}));
    EXPECT_EQ(revealer->counts().endedEarly, (std::map<std::string, int64_t>{{"hiding is paused", 1}}));
    EXPECT_TRUE(log.logged("notification #1: not shown, hiding is paused"));
    EXPECT_TRUE(log.logged("notification #2: ended, ended early"));
    // The shown set changed once, from Chat alone to empty.
    EXPECT_EQ(shownChanges, 1);
    // The policy heard of the end of the started one only.
    EXPECT_TRUE(reactor->history(kChat).cooldownUntil.has_value());
    EXPECT_FALSE(reactor->history(kMail).cooldownUntil.has_value());

    // Resuming brings no showing back, and the status line keeps the counts of the pause.
    hiding.set(HidingController::State::active({}, Date{}));
    runUntilIdle();
    EXPECT_TRUE(revealer->showings().empty());
    EXPECT_EQ(
        revealer->statusLine(),
        "Notification showings: 2 asked, 0 shown, 0 extended; not shown: none; held: none; ended early: 1 "
        "hiding is paused; dropped while waiting: 1 hiding is paused; 0 unjudged, 0 over 70 s, 0 still "
        "drawn 3 s after the end, 0 clicked; 0 showing now, 0 waiting, 0 apps not shown again this session");
}

TEST_F(ReactorTest, AStartedShowingStopsWhenItsAppMustNoLongerShow) {
    make();
    start();
    revealer->requestShowing(kMail, {}, 1);
    revealer->requestShowing(kChat, {}, 2);
    beginByHand(revealer->showing(kMail));
    beginByHand(revealer->showing(kChat));
    // With Chat the only hidden owner, re-applying hiding ends Mail's showing early while Chat's
    // goes on.
    preferences->setHiddenOwnerIDs({kChat});
    runUntilIdle();
    hiding.set(HidingController::State::active({}, Date{}));
    runUntilIdle();
    EXPECT_EQ(revealer->counts().endedEarly,
              (std::map<std::string, int64_t>{{"the app is no longer hidden", 1}}));
    // Chat still counts as shown after being begun by hand, though it was never marked drawn.
    EXPECT_EQ(revealer->shownOwnerIDs(), std::set<std::string>{kChat});
}

// On 27, with nothing to hide, a showing ends when a running app outside Applications has an icon;
// hiding in force or an outside app without an icon lets it go on.
TEST_F(ReactorTest, AShowingEndsForTheAppsOutsideApplicationsOnlyWhenNothingIsHidden) {
    using State = HidingController::State;
    struct Case {
        const char* name;
        State state;
        int outsideIcons;  // of an app that runs outside Applications
        bool ends;
    };
    const State nothingToHide = State::inactive(HidingController::PauseReason::nothingToHide());
    const Case cases[] = {
        {"hiding in force", State::active({kChat}, Date{}), 1, false},
        {"nothing to hide", nothingToHide, 1, true},
        {"nothing to hide, the app outside without an icon", nothingToHide, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(apps(27));
        catalog.set({catalogApp(kMail), catalogApp(kChat), catalogApp(kNotes),
                     catalogApp("com.example.elsewhere", InstallLocation::outside, true, c.outsideIcons)});
        start();
        revealer->requestShowing(kMail, {}, 1);
        beginByHand(revealer->showing(kMail));
        hiding.set(c.state);
        runUntilIdle();
        EXPECT_EQ(revealer->counts().endedEarly,
                  c.ends
                      ? (std::map<std::string, int64_t>{{"it would show the apps outside Applications", 1}})
                      : (std::map<std::string, int64_t>{}));
        EXPECT_EQ(revealer->shownOwnerIDs().empty(), c.ends);
    }
}

TEST_F(ReactorTest, FailuresAreForgottenWhenTheDisplayArrangementChanges) {
    make();
    react(kMail);
    start();
    revealer->countFailure(kMail);
    revealer->countFailure("COM.EXAMPLE.MAIL");
    // Two failures, counted regardless of case, make the policy decline Mail.
    EXPECT_EQ(reactor->decision(kMail, {}), RevealDecision::none("did not show before"));
    // Two failures for one app still count as one app.
    EXPECT_TRUE(revealer->statusLine().ends_with("1 apps not shown again this session"));

    // Mirroring leaves the screens' frames as they were.
    const uint32_t second = world->screen().displays.at(1).displayID;
    // Mirroring on and off again leaves the failures counted.
    world->setDisplayMirrored(second, true);
    world->setDisplayMirrored(second, false);
    runUntilIdle();
    EXPECT_EQ(revealer->failedShowings(kMail), 2);

    // Moving the display changes the arrangement, which clears the failures and lets Mail show
    // again.
    ASSERT_TRUE(world->moveDisplay(second, Point{-1920, 0}));
    runUntilIdle();
    EXPECT_EQ(revealer->failedShowings(kMail), 0);
    EXPECT_EQ(reactor->decision(kMail, {}), RevealDecision::show());
}

// Below 27 an app may show alone in either listed case; on 27 user Applications and translocated
// locations refuse, no keys left refuses, and otherwise it needs either a restriction from the
// allowlist or no outside app running.
TEST_F(ReactorTest, AnAppCanBeShownAloneWhenNothingElseWouldShowWithIt) {
    struct Case {
        const char* name;
        int major;
        InstallLocation location;
        bool keysLeft;        // the app has hidden keys no other hidden owner claims
        bool allowlist;       // the allowlist with those keys yields a restriction
        bool outsideRunning;  // an app outside Applications runs with an icon
        bool expected;
    };
    using L = InstallLocation;
    const Case cases[] = {
        {"divider, anywhere", 26, L::outside, false, false, true, true},
        {"divider, 15", 15, L::userApplications, false, false, false, true},
        {"27, user Applications", 27, L::userApplications, true, true, false, false},
        {"27, translocated", 27, L::translocated, true, true, false, false},
        {"27, no keys left", 27, L::applications, false, true, false, false},
        {"27, restriction", 27, L::applicationsSubfolder, true, true, true, true},
        {"27, system, no restriction, nothing outside", 27, L::system, true, false, false, true},
        {"27, no restriction, an app outside", 27, L::applications, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(apps(c.major));
        std::vector<MenuBarCatalog::CatalogApp> apps = {catalogApp(kMail, c.location), catalogApp(kChat)};
        if (c.outsideRunning) {
            apps.push_back(catalogApp("com.example.elsewhere", InstallLocation::outside));
        }
        catalog.set(apps);
        // Chat, hidden too, claims the app's second key.
        hiddenKeys = c.keysLeft ? std::set<std::string>{"com.example.mail", "COM.EXAMPLE.CHAT"}
                                : std::set<std::string>{"com.example.chat"};
        allowlistInputs = {};
        allowlistInputs.ownBundleID = "com.velmorn.ombrix";
        allowlistInputs.hiddenBundleIDs = {kMail};
        allowlistInputs.runningBundleIDs = {kMail};
        if (c.allowlist) {
            // Adding Notes as hidden and running is what gives the allowlist its restriction in
            // these cases.
            allowlistInputs.hiddenBundleIDs.insert(kNotes);
            allowlistInputs.runningBundleIDs.insert(kNotes);
        }
        // The query is in mixed case, so the check ignores case.
        EXPECT_EQ(revealer->canShowAlone("COM.example.mail"), c.expected);
    }
}

// An empty catalog, a Mail entry that does not run, and one that runs with no icon all refuse.
TEST_F(ReactorTest, AnAppTheCatalogDoesNotShowRunningWithAnIconCannotShowAlone) {
    make();
    const std::vector<std::vector<MenuBarCatalog::CatalogApp>> catalogs = {
        {},
        {catalogApp(kMail, InstallLocation::applications, false)},
        {catalogApp(kMail, InstallLocation::applications, true, 0)},
    };
    for (const auto& apps : catalogs) {
        catalog.set(apps);
        EXPECT_FALSE(revealer->canShowAlone(kMail));
    }
    // A running entry wins over one that does not run.
    catalog.set({catalogApp(kMail, InstallLocation::applications, false), catalogApp("COM.EXAMPLE.MAIL")});
    EXPECT_TRUE(revealer->canShowAlone(kMail));
}

// Each phase's text reads back to the same phase; reading is exact, so "Shown" and the empty text
// give nothing.
TEST(NotificationRevealerPhaseTest, PhasesReadBackFromTheirTexts) {
    using Phase = NotificationRevealer::Phase;
    for (Phase phase : {Phase::pending, Phase::revealing, Phase::shown, Phase::holding, Phase::ending}) {
        EXPECT_EQ(NotificationRevealer::phase(NotificationRevealer::text(phase)), phase);
    }
    EXPECT_STREQ(NotificationRevealer::text(Phase::holding), "holding");
    EXPECT_EQ(NotificationRevealer::phase("Shown"), std::nullopt);
    EXPECT_EQ(NotificationRevealer::phase(""), std::nullopt);
}

}  // namespace notification_revealer_test
}  // namespace
}  // namespace ombrix::testing
