/*
 * Tests NotificationReactor through the ReactorTest fixture, one fresh fixture per case. Each case
 * calls make(), registers an app's badge choice with react(), calls start(), sets up conditions
 * and sends notify(). It then reads the logged reaction lines, the revealer's showings and the
 * reactor's ordinal. Between them, the tests show that events are only queued when they arrive and
 * are decided after runUntilIdle(). They also cover the fixed order of quiet reasons, the cooldown
 * and hourly limit kept per app, owner ids matched in any letter case, and when the privacy guard
 * has a client.
 */
#include <gtest/gtest.h>

#include "notifications/notification_overrides.h"
#include "reactor_fixture.h"

namespace ombrix::testing {
namespace {
namespace notification_reactor_test {

using Kind = HidingController::State::Kind;

// Every case is something other than a new notification from an app whose choice reacts: a
// baseline, a change that is not a rise or appearance, no choice, reaction none, or the dot
// switched off. Each one must leave the ordinal at 0, log no reaction and request no showing.
TEST_F(ReactorTest, EventsThatAreNoNewNotificationOfAReactingAppNeverReachTheQueue) {
    struct Case {
        const char* name;
        BadgeChange change;
        bool baseline;
        std::optional<BadgeSetting> badge;  // none: the app has no choice of its own
    };
    // The first four cases share this choice, so only the change or the baseline flag decides
    // them.
    const BadgeSetting shows{.reaction = ReactionChoice::showInMenuBar};
    const Case cases[] = {
        {"a baseline", BadgeChange::appeared, true, shows},
        {"a fall", BadgeChange::fell, false, shows},
        {"a relabelling", BadgeChange::relabeled, false, shows},
        {"a clear", BadgeChange::cleared, false, shows},
        {"no choice", BadgeChange::appeared, false, std::nullopt},
        {"reaction none", BadgeChange::rose, false, BadgeSetting{.reaction = ReactionChoice::none}},
        {"dot switched off", BadgeChange::appeared, false,
         BadgeSetting{.showsDot = false, .reaction = ReactionChoice::showInMenuBar}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case keeps one case's choice from leaking into the next; the "no
        // choice" case skips react() entirely.
        make();
        if (c.badge) {
            react(kMail, *c.badge);
        }
        start();
        // Clearing after start() leaves only what the notification itself logged.
        log.clear();
        notify(kMail, c.change, c.baseline);
        runUntilIdle();
        // An ordinal of 0 means the event was never numbered as a reaction.
        EXPECT_EQ(reactor->ordinal(), 0);
        EXPECT_TRUE(reactions().empty()) << log.text();
        EXPECT_TRUE(revealer->showings().empty());
    }
}

// Each case closes one link of the chain and expects the line naming it. The paired cases mark
// thresholds. A cooldown still runs 59 s after the showing ended but is over at 61 s. Two counted
// failures refuse but one does not. Two other showings make the bar busy but one does not. A busy
// opener defers the showing rather than refusing it.
TEST_F(ReactorTest, EachReasonOfTheChainDecidesInItsTurn) {
    struct Case {
        const char* name;
        std::function<void(ReactorTest&)> setup;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"paused",
         [](ReactorTest& t) { t.setSettings([](NotificationSettings& s) { s.reactionsPaused = true; }); },
         {"reaction #1: none (paused)"}},
        {"hiding paused",
         [](ReactorTest& t) {
             t.hiding.set(HidingController::State::inactive(HidingController::PauseReason::userPaused()));
         },
         {"reaction #1: none (hiding is paused)"}},
        {"the panel open",
         [](ReactorTest& t) { t.panelOpen = true; },
         {"reaction #1: none (the panel is open)"}},
        {"the person switched away",
         [](ReactorTest& t) { t.world->switchUserAway(); },
         {"reaction #1: none (the screen is locked)"}},
        {"an exam", [](ReactorTest& t) { t.exam = true; }, {"reaction #1: none (an exam is running)"}},
        {"the camera",
         [](ReactorTest& t) { t.privacy->capture.set(true); },
         {"reaction #1: none (the camera or microphone is in use)"}},
        {"a mirrored display",
         [](ReactorTest& t) {
             t.world->setDisplayMirrored(t.world->screen().displays.at(1).displayID, true);
         },
         {"reaction #1: none (a display is mirrored)"}},
        {"not counted", [](ReactorTest& t) { t.counted.clear(); }, {"reaction #1: none (not hidden)"}},
        {"cooling down",
         [](ReactorTest& t) {
             // didReact followed by showingDidEnd records a finished reaction, so the cooldown
             // counts from the end of the showing.
             t.reactor->didReact(kMail);
             t.reactor->showingDidEnd(kMail);
             t.advance(seconds(59));
         },
         {"reaction #1: none (cooldown)"}},
        {"cooled down",
         [](ReactorTest& t) {
             t.reactor->didReact(kMail);
             t.reactor->showingDidEnd(kMail);
             t.advance(seconds(61));
         },
         {"reaction #1: show the app in the menu bar", "reaction #1: show: once the menu bar is quiet"}},
        {"not in the catalog",
         [](ReactorTest& t) { t.catalog.set({catalogApp(kChat)}); },
         {"reaction #1: none (cannot be shown on its own)"}},
        {"not running",
         [](ReactorTest& t) { t.catalog.set({catalogApp(kMail, InstallLocation::applications, false)}); },
         {"reaction #1: none (cannot be shown on its own)"}},
        {"two failures",
         [](ReactorTest& t) {
             t.revealer->countFailure(kMail);
             t.revealer->countFailure(kMail);
         },
         {"reaction #1: none (did not show before)"}},
        {"one failure",
         [](ReactorTest& t) { t.revealer->countFailure(kMail); },
         {"reaction #1: show the app in the menu bar", "reaction #1: show: once the menu bar is quiet"}},
        {"two other showings",
         [](ReactorTest& t) {
             // Showings for two other apps make the bar busy for Mail; the "one other showing"
             // case shows one is not enough.
             t.revealer->requestShowing(kChat, {}, 90);
             t.revealer->requestShowing(kNotes, {}, 91);
         },
         {"reaction #1: none (busy bar)"}},
        {"one other showing",
         [](ReactorTest& t) { t.revealer->requestShowing(kChat, {}, 90); },
         {"reaction #1: show the app in the menu bar", "reaction #1: show: once the menu bar is quiet"}},
        {"a busy bar",
         [](ReactorTest& t) { t.openerBusy = true; },
         {"reaction #1: show the app once the menu bar is quiet (an icon is being opened)",
          "reaction #1: show: once the menu bar is quiet"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        react(kMail);
        start();
        // Setup runs after start(), so each condition is a change the running reactor observes;
        // runUntilIdle() lets it settle before the log is cleared.
        c.setup(*this);
        runUntilIdle();
        log.clear();
        notify(kMail);
        runUntilIdle();
        EXPECT_EQ(reactions(), c.lines);
        // A showing was asked for exactly when the last line ends in "quiet"; that showing must
        // carry the reaction's number in its label.
        const bool asked = c.lines.back().ends_with("quiet");
        ASSERT_EQ(revealer->hasUnfinishedShowing(kMail), asked);
        if (asked) {
            EXPECT_EQ(revealer->showing(kMail)->label, "notification #1");
        }
    }
}

// All six quiet reasons are set at once; each step expects the highest one still in force, then
// lifts it. Only the exam, the camera and mirroring are marked private.
TEST_F(ReactorTest, QuietReasonsComeInTheirOrderAndTheOpenPanelOnlyBeforeAShowing) {
    make(apps());
    react(kMail);
    start();
    const uint32_t second = world->screen().displays.at(1).displayID;
    hiding.set(HidingController::State::inactive(HidingController::PauseReason::safeMode()));
    panelOpen = true;
    world->switchUserAway();
    exam = true;
    privacy->capture.set(true);
    world->setDisplayMirrored(second, true);
    runUntilIdle();

    // Default settings still report the mirrored display, so quieting while mirroring is on unless
    // switched off, as the check at the end shows.
    const NotificationSettings settings;
    const std::vector<std::pair<std::string, bool>> order = {
        {"hiding is paused", false},
        {"the panel is open", false},
        {"the screen is locked", false},
        {"an exam is running", true},
        {"the camera or microphone is in use", true},
        {"a display is mirrored", true},
    };
    const std::vector<std::function<void()>> lift = {
        [&] {
            // An inactive state with the nothingToHide reason no longer counts as paused: the next
            // step expects the open panel instead.
            hiding.set(HidingController::State::inactive(HidingController::PauseReason::nothingToHide()));
        },
        [&] { panelOpen = false; },
        [&] { world->switchUserBack(); },
        [&] { exam = false; },
        [&] { privacy->capture.set(false); },
        [&] { world->setDisplayMirrored(second, false); },
    };
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i].first);
        runUntilIdle();
        const NotificationReactor::Quiet quiet = reactor->quietReason(settings, true);
        EXPECT_EQ(quiet.reason, order[i].first);
        EXPECT_EQ(quiet.isPrivate, order[i].second);
        lift[i]();
    }
    runUntilIdle();
    EXPECT_EQ(reactor->quietReason(settings, true).reason, std::nullopt);

    // Quiet while mirroring can be switched off.
    world->setDisplayMirrored(second, true);
    runUntilIdle();
    NotificationSettings loud;
    loud.quietWhileMirroring = false;
    EXPECT_EQ(reactor->quietReason(loud, true).reason, std::nullopt);
    world->setDisplayMirrored(second, false);

    // An open panel keeps a new showing back but never ends one.
    panelOpen = true;
    // reasonToStop ignores the panel and returns an empty StopReason, while decision for a new
    // showing still refuses.
    EXPECT_EQ(reactor->reasonToStop(kMail), ReactionContext::StopReason{});
    EXPECT_EQ(reactor->decision(kMail, {}), RevealDecision::none("the panel is open"));
}

// With 5 reactions a new one is still allowed; with 6 the hourly limit refuses. Each reaction is
// followed by a jump to one second past its cooldownUntil, so no cooldown stands in the way.
TEST_F(ReactorTest, TheHourlyLimitCountsSixReactionsOnceTheCooldownIsOver) {
    for (const int reactions : {5, 6}) {
        SCOPED_TRACE(reactions);
        make();
        react(kMail);
        start();
        for (int i = 0; i < reactions; ++i) {
            reactor->didReact(kMail);
            reactor->showingDidEnd(kMail);
            // Past this reaction's cooldown, which grows with each one.
            advance(seconds(*reactor->history(kMail).cooldownUntil -
                            toSeconds(runtime().clock().now().sinceOrigin) + 1));
        }
        // The check only means something if every reaction fell within one hour (3600 s) of the
        // first.
        ASSERT_LT(
            reactor->history(kMail).reactionTimes.back() - reactor->history(kMail).reactionTimes.front(),
            3600);
        EXPECT_EQ(reactor->decision(kMail, {}),
                  reactions == 6 ? RevealDecision::none("hourly limit") : RevealDecision::show());
    }
}

// Three events are queued and decided in arrival order. The second Mail event finds Mail's first
// showing not yet begun, so it is only logged as reaction #3 with none.
TEST_F(ReactorTest, EventsAreHandledOneAfterAnotherInTheOrderTheyCame) {
    make();
    react(kMail);
    react(kChat);
    start();
    log.clear();
    notify(kMail);
    notify(kChat);
    notify(kMail);
    // Nothing is decided inside the monitor's call.
    EXPECT_EQ(reactor->ordinal(), 0);
    runUntilIdle();
    EXPECT_EQ(reactions(), (std::vector<std::string>{
                               "reaction #1: show the app in the menu bar",
                               "reaction #1: show: once the menu bar is quiet",
                               "reaction #2: show the app in the menu bar",
                               "reaction #2: show: once the menu bar is quiet",
                               "reaction #3: none: its showing has not begun",
                           }));
    EXPECT_EQ(revealer->showing(kMail)->label, "notification #1");
    EXPECT_EQ(revealer->showing(kChat)->label, "notification #2");

    // Once drawn, a new notification lengthens the showing instead of asking for another.
    beginByHand(revealer->showing(kMail));
    revealer->markDrawn(revealer->showing(kMail));
    advance(seconds(10));
    log.clear();
    notify(kMail, BadgeChange::rose);
    runUntilIdle();
    EXPECT_EQ(reactions(), std::vector<std::string>{"reaction #4: the showing lasts longer"});
    EXPECT_EQ(revealer->counts().requested, 2);
}

// decision is a query: calling it directly numbers nothing, logs nothing and extends nothing.
TEST_F(ReactorTest, TheDecisionNeitherNumbersNorLogsNorLengthensNorCountsTheAskingShowing) {
    make();
    react(kMail);
    start();
    revealer->requestShowing(kMail, {}, 1);
    revealer->requestShowing(kChat, {}, 2);
    log.clear();
    // The asking showing and one other: the bar is not busy for it.
    EXPECT_EQ(reactor->decision(kMail, {}), RevealDecision::show());
    revealer->requestShowing(kNotes, {}, 3);
    EXPECT_EQ(reactor->decision(kMail, {}), RevealDecision::none("busy bar"));
    // The second argument pairs the change with the baseline flag: a fall is not new, and a rise
    // flagged as baseline is refused as a baseline.
    EXPECT_EQ(reactor->decision(kMail, {BadgeChange::fell, false}),
              RevealDecision::none("not a new notification"));
    EXPECT_EQ(reactor->decision(kMail, {BadgeChange::rose, true}), RevealDecision::none("a baseline"));
    EXPECT_EQ(reactor->ordinal(), 0);
    EXPECT_TRUE(reactions().empty());
    EXPECT_EQ(revealer->counts().extended, 0);
}

// Each case expects the StopReason's text and its private flag.
TEST_F(ReactorTest, TheReasonToStopUsesItsOwnContextWithoutThePanel) {
    struct Case {
        const char* name;
        std::function<void(ReactorTest&)> setup;
        ReactionContext::StopReason expected;
    };
    const Case cases[] = {
        {"nothing", [](ReactorTest&) {}, {}},
        {"no longer counted", [](ReactorTest& t) { t.counted.erase(kMail); }, {"not hidden", false}},
        {"mirrored",
         [](ReactorTest& t) {
             t.world->setDisplayMirrored(t.world->screen().displays.at(1).displayID, true);
         },
         {"a display is mirrored", true}},
        {"paused",
         [](ReactorTest& t) { t.setSettings([](NotificationSettings& s) { s.reactionsPaused = true; }); },
         {"paused", false}},
        {"paused with the camera on",
         [](ReactorTest& t) {
             // Pausing still names the reason while the camera makes it private: the text and the
             // flag are decided separately.
             t.setSettings([](NotificationSettings& s) { s.reactionsPaused = true; });
             t.privacy->capture.set(true);
         },
         {"paused", true}},
        {"reaction switched off",
         [](ReactorTest& t) { t.react(kMail, {.reaction = ReactionChoice::none}); },
         {"no reaction", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        react(kMail);
        start();
        c.setup(*this);
        runUntilIdle();
        EXPECT_EQ(reactor->reasonToStop(kMail), c.expected);
    }
}

TEST_F(ReactorTest, OwnerIdsInAnyLetterCaseShareOneHistory) {
    make();
    start();
    // Histories are keyed without regard to letter case, so all three spellings reach one record.
    reactor->didReact("Com.Example.MAIL");
    reactor->showingDidEnd(kMail);
    const ReactionHistory history = reactor->history("COM.EXAMPLE.mail");
    EXPECT_EQ(history.reactionTimes.size(), 1u);
    EXPECT_TRUE(history.cooldownUntil.has_value());
}

TEST_F(ReactorTest, AShowingNeverSeenTakesItsCooldownBackButStillCountsTowardsTheHour) {
    make();
    start();
    // A first showing ended: its cooldown runs; a second one soon after would raise the level.
    reactor->didReact(kMail);
    reactor->showingDidEnd(kMail);
    const ReactionHistory before = reactor->history(kMail);
    advance(seconds(120));
    reactor->didReact(kMail);
    // This ASSERT makes sure the second reaction really raised the level, so that undoing it can
    // be seen.
    ASSERT_EQ(reactor->history(kMail).cooldownLevel, before.cooldownLevel + 1);
    // showingNeverShown restores the cooldown level, end and last-ended time from before the
    // second reaction, but keeps its time in reactionTimes for the hourly count.
    reactor->showingNeverShown(kMail);
    const ReactionHistory after = reactor->history(kMail);
    EXPECT_EQ(after.cooldownLevel, before.cooldownLevel);
    EXPECT_EQ(after.cooldownUntil, before.cooldownUntil);
    EXPECT_EQ(after.lastEndedAt, before.lastEndedAt);
    EXPECT_EQ(after.reactionTimes.size(), 2u);
}

// The guard watches exactly while privacy->client is set. That is while some app's reaction could
// start a showing, or while an unfinished showing has begun.
TEST_F(ReactorTest, ThePrivacyGuardWatchesWhileAShowingCouldStartOrRuns) {
    make();
    start();
    EXPECT_FALSE(privacy->client);
    react(kMail);
    EXPECT_TRUE(privacy->client);
    // A dot switched off takes the app's reaction away.
    react(kMail, {.showsDot = false});
    EXPECT_FALSE(privacy->client);
    react(kMail, {.showsDot = true});
    EXPECT_TRUE(privacy->client);

    // Paused: only an unfinished showing keeps the guard watching.
    setSettings([](NotificationSettings& s) { s.reactionsPaused = true; });
    EXPECT_FALSE(privacy->client);
    revealer->requestShowing(kMail, {}, 1);
    // The pointer is held so the same showing can be begun and then ended early.
    const std::shared_ptr<NotificationRevealer::Showing> showing = revealer->showing(kMail);
    beginByHand(showing);
    EXPECT_TRUE(privacy->client);
    revealer->endEarly(showing, "done");
    EXPECT_FALSE(privacy->client);
}

TEST_F(ReactorTest, OverridesDifferingOnlyInCaseAnswerByTheFirstKeyInOrder) {
    make();
    // "Com..." sorts before "com...": its choices answer, whichever was written first.
    preferences->editPanelConfig([](PanelConfig& config) {
        config.appOverrides["com.example.mail"].badge =
            BadgeSetting{.reaction = ReactionChoice::none, .revealSeconds = 10};
        config.appOverrides["Com.Example.Mail"].badge =
            BadgeSetting{.reaction = ReactionChoice::showInMenuBar, .revealSeconds = 45};
    });
    const PanelConfig config = preferences->panelConfig();
    // Both keys are kept apart in the map, so the lookup must pick one of them.
    ASSERT_EQ(config.appOverrides.size(), 2u);
    start();
    // Lookups ignore letter case: Mail's id and "COM.example.MAIL" both resolve to the
    // "Com.Example.Mail" entry (showInMenuBar, 45 s) rather than the lowercase one.
    EXPECT_EQ(NotificationOverrides::reaction(config.appOverrides, kMail), ReactionChoice::showInMenuBar);
    EXPECT_EQ(revealer->showingSeconds("COM.example.MAIL"), 45);
    notify(kMail);
    runUntilIdle();
    EXPECT_TRUE(revealer->hasUnfinishedShowing(kMail));
}

}  // namespace notification_reactor_test
}  // namespace
}  // namespace ombrix::testing
