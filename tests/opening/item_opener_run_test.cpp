// The opener's requests and runs as scripts on the virtual clock: supersession, cancels, the order of
// the strategies, what is learned, the leases a run holds, and how a run ends.
#include <gtest/gtest.h>

#include "opener_fixture.h"
#include "opening/open_run_rules.h"

namespace ombrix {
namespace {
namespace item_opener_run_test {

using testing::kHeldApp;
using testing::Outcome;
using testing::OutcomeKind;
using testing::ResultKind;
using testing::ScriptedStep;
using Action = ItemOpener::Action;

// The opener's runs, over strategies scripted step by step (`makeRun`).
class OpenRunTest : public testing::HoldsTest {};

// Short names for the three strategies these tests script. pressHidden leads the order only from
// version 27 on; below 27 it is never tried.
constexpr OpenStrategy kPress = OpenStrategy::pressHidden;
constexpr OpenStrategy kClick = OpenStrategy::revealThenClick;
constexpr OpenStrategy kForClick = OpenStrategy::revealForClick;

// The order in a run's order line: from "order " to the first ", ".
std::string runOrderOf(const std::string& line) {
    const size_t from = line.find("order ");
    if (from == std::string::npos) {
        return "";
    }
    const std::string rest = line.substr(from + 6);
    return rest.substr(0, rest.find(", "));
}

// A step that answers `answers` after `takes`, with the default reason "nothing opened". It takes
// no lease and honours a cancel.
ScriptedStep runStep(ResultKind answers, Duration takes = Duration{0}) {
    ScriptedStep step;
    step.answers = answers;
    step.takes = takes;
    return step;
}

// The first request's click sleeps for 1 s. A second request at 100 ms supersedes it. Its click
// fails at 300 ms, and revealForClick has no step, so it fails at once. The first caller's answer
// depends on whether its step honours the cancel that supersession brings.
TEST_F(OpenRunTest, ASecondOpenSupersedesTheFirstWhoseCallerStillGetsAnAnswer) {
    struct Case {
        const char* name;
        bool ignoresCancel;
        OutcomeKind first;
        Strings reasons;
    };
    const Case cases[] = {
        {"the first run stops at the cancel", false, OutcomeKind::cancelled, {"cancelled"}},
        {"the first run opens anyway", true, OutcomeKind::opened, {"a newer open started"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRun();
        // Hands on a lease, so each case checks which side ends it. Honouring the cancel, the step
        // ends the lease itself with "cancelled". Ignoring it, the step answers opened with the
        // lease, and the opener ends that lease with "a newer open started".
        ScriptedStep slow = runStep(ResultKind::opened, seconds(1));
        slow.handsOnLease = true;
        slow.ignoresCancel = c.ignoresCancel;
        scripted->steps[kClick] = slow;
        Request first = request(appItem());
        advance(milliseconds(100));
        // Replacing the map touches only later runs. `play` copied its step when the first run
        // began, so that run still sleeps out its full second.
        scripted->steps = {{kClick, runStep(ResultKind::failed, milliseconds(200))}};
        Request second = request(appItem());
        advance(milliseconds(150));
        // At 250 ms the second click, which started at 100 ms and takes 200 ms, is still asleep.
        EXPECT_TRUE(opener->isBusy()) << "until the second open ends";
        advance(milliseconds(100));
        // At 350 ms the second run has tried both strategies and answered.
        ASSERT_TRUE(second.outcome->has_value());
        EXPECT_EQ(**second.outcome, Outcome::withText(OutcomeKind::failed, "A did not open its menu."));
        EXPECT_FALSE(opener->isBusy());
        // The first step's sleep ended at 1000 ms, so by now its answer has come back through the
        // superseded run.
        advance(seconds(2));
        ASSERT_TRUE(first.outcome->has_value());
        EXPECT_EQ(first.outcome->value().kind, c.first);
        EXPECT_FALSE(opener->isBusy());
        // Busy went from the first open to the second without a false in between. Observers only
        // hear a value that differs from the last one.
        EXPECT_EQ(busyChanges, (std::vector<bool>{true, false})) << "observers hear only the changes";
        EXPECT_EQ(endReasons(), c.reasons);
    }
}

TEST_F(OpenRunTest, ACancelEndsARunOrAHoldAtOnce) {
    struct Case {
        const char* name;
        ScriptedStep step;
        Duration cancelAt;
        Strings reasons;
    };
    // Ignores the cancel, so its opened answer and lease arrive at 1 s, long after the cancel at
    // 100 ms. The opener then ends that lease instead of holding it.
    ScriptedStep lateOpen = runStep(ResultKind::opened, seconds(1));
    lateOpen.handsOnLease = true;
    lateOpen.ignoresCancel = true;
    // Answers assumedOpened at once with a lease, which starts the brief hold. A cancel at 300 ms
    // falls inside that hold.
    ScriptedStep pressed = runStep(ResultKind::assumedOpened);
    pressed.handsOnLease = true;
    const Case cases[] = {
        // The run's result comes after the cancel: it starts no hold.
        {"during the run", lateOpen, milliseconds(100), {"a newer open started"}},
        // A brief hold cut short ends its lease with its usual reason.
        {"during the hold", pressed, milliseconds(300), {"pressed; nothing to read of what opened"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRun();
        scripted->steps[kClick] = c.step;
        Request open = request(appItem());
        advance(c.cancelAt);
        EXPECT_TRUE(opener->isBusy());
        opener->cancel();
        // isBusy drops in the same turn as cancel(), before the clock moves or any step answers.
        EXPECT_FALSE(opener->isBusy()) << "at once";
        advance(seconds(3));
        EXPECT_FALSE(opener->isBusy());
        EXPECT_TRUE(open.outcome->has_value());
        EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
        EXPECT_EQ(endReasons(), c.reasons);
    }
}

// A real open whose evidence comes from openMenu(), so the run holds the menu. At 3 s the menu
// closes and the pointer moves into the bar. The three newer-open times fall while waiting for the
// close, in the pause after it, and while waiting for the pointer.
TEST_F(OpenRunTest, ANewerOpenEndsTheMenuHoldOnceAtEveryWaitAndLeavesItsStateAlone) {
    struct Case {
        const char* name;
        Duration newerOpenAt;
    };
    const Case cases[] = {
        {"waiting for the close", seconds(1)},
        {"in the pause after the close", milliseconds(3200)},
        {"waiting for the pointer", milliseconds(4000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRun();
        ScriptedStep opens = runStep(ResultKind::opened);
        opens.handsOnLease = true;
        // `opens` replaces the plain evidence `play` would build, so the hold has a menu to watch.
        opens.opens = [this] { return openMenu(); };
        scripted->steps[kClick] = opens;
        request(appItem());
        at(seconds(3), [this] {
            closeMenu();
            world->movePointer(kInBar);
        });
        advance(c.newerOpenAt);
        ScriptedStep pressed = runStep(ResultKind::assumedOpened);
        pressed.handsOnLease = true;
        scripted->steps[kClick] = pressed;
        request(appItem());
        advance(milliseconds(500));
        // One lease from the first open's click and one from the newer press. The first must
        // already be inactive after half a second.
        ASSERT_EQ(scripted->leases.size(), 2u);
        EXPECT_FALSE(scripted->leases.front()->isActive());
        EXPECT_TRUE(opener->isBusy()) << "the stale hold leaves the newer open busy";
        advance(seconds(1));
        // Each lease ended exactly once. The superseded hold used its own reason, and the newer
        // brief hold ended after its second.
        EXPECT_EQ(endReasons(),
                  (Strings{"a newer open or cancel", "pressed; nothing to read of what opened"}));
        EXPECT_FALSE(opener->isBusy());
        // In the earliest case only 2.5 s have passed, so the close set for 3 s has not fired.
        // Clearing the timers keeps it out of the next case.
        timers.clear();
        world->movePointer(kAway);
    }
}

// Cancelling the caller's task, not the opener, still answers the caller. The answer comes within
// 10 ms, and the step ended its lease with "cancelled". So the cancel reached the step's
// one-second sleep early.
TEST_F(OpenRunTest, ACancelOfTheCallersTaskCancelsTheRunAndStillAnswersIt) {
    makeRun();
    ScriptedStep slow = runStep(ResultKind::opened, seconds(1));
    slow.handsOnLease = true;
    scripted->steps[kClick] = slow;
    Request open = request(appItem());
    advance(milliseconds(100));
    open.handle.cancel();
    advance(milliseconds(10));
    ASSERT_TRUE(open.outcome->has_value());
    EXPECT_EQ(**open.outcome, Outcome::of(OutcomeKind::cancelled));
    EXPECT_FALSE(opener->isBusy());
    EXPECT_EQ(endReasons(), Strings{"cancelled"});
    // No later strategy was tried once the run was cancelled.
    EXPECT_EQ(scripted->tried, std::vector<OpenStrategy>{kClick});
}

// The press answers assumedOpened at 200 ms. The caller gets opened with that duration, but the
// lease stays active for about one more second. Busy holds at 1195 ms and is gone by 1215 ms.
TEST_F(OpenRunTest, ABriefHoldEndsItsLeaseASecondAfterTheRunThenClearsBusy) {
    makeRun();
    ScriptedStep pressed = runStep(ResultKind::assumedOpened, milliseconds(200));
    pressed.handsOnLease = true;
    scripted->steps[kClick] = pressed;
    Request open = request(appItem());
    advance(milliseconds(210));
    ASSERT_TRUE(open.outcome->has_value());
    EXPECT_EQ(**open.outcome, Outcome::opened(kClick, milliseconds(200)));
    EXPECT_TRUE(opener->isBusy()) << "held";
    advance(milliseconds(985));
    EXPECT_TRUE(opener->isBusy());
    EXPECT_TRUE(scripted->leases.front()->isActive());
    advance(milliseconds(20));
    EXPECT_FALSE(opener->isBusy());
    EXPECT_EQ(endReasons(), Strings{"pressed; nothing to read of what opened"});
    EXPECT_TRUE(
        logged("open com.example.a: pressed once, with nothing to read of what opens; it counts as opened"));
}

// A quiet open logs no key and no drawn state. The open after it logs both. The quiet open is
// superseded at 10 ms, so its caller gets cancelled. Its ended line appears in one form or the
// other.
TEST_F(OpenRunTest, AQuietOpenIsQuietOnlyUntilTheNextOpen) {
    makeRun();
    publish({listed()});
    scripted->steps[kClick] = runStep(ResultKind::failed, seconds(1));
    Request quiet = request(listed(), Action::primary, true);
    advance(milliseconds(10));
    Request normal = request(listed());
    advance(seconds(3));
    EXPECT_EQ(quiet.outcome->value().kind, OutcomeKind::cancelled);
    EXPECT_TRUE(logged("open a shown app (primary): order revealThenClick \u2192 revealForClick"));
    EXPECT_TRUE(
        logged("open com.example.a com.example.a/idx:0 (primary): order revealThenClick \u2192 "
               "revealForClick, drawn false"));
    EXPECT_TRUE(logged("open com.example.a: ended after 10 ms by a newer open or a cancel") ||
                logged("open a shown app: ended after 10 ms by a newer open or a cancel"));
}

// The marking step ignores the cancel, so it still sets placed and peeked on its attempt at 200
// ms. When a newer open began at 100 ms, the opener's answers at 250 ms must come from the newer
// open, which marked nothing.
TEST_F(OpenRunTest, OnlyTheCurrentOpenMarksItselfPlacedOrPeeked) {
    struct Case {
        const char* name;
        bool superseded;
    };
    for (const Case& c : {Case{"current", false}, Case{"superseded meanwhile", true}}) {
        SCOPED_TRACE(c.name);
        makeRun();
        ScriptedStep marks = runStep(ResultKind::failed, milliseconds(200));
        marks.notesPlacedAndPeeked = true;
        marks.ignoresCancel = true;
        scripted->steps[kClick] = marks;
        Request first = request(appItem());
        advance(milliseconds(100));
        if (c.superseded) {
            scripted->steps[kClick] = runStep(ResultKind::failed, seconds(1));
            request(appItem());
        }
        advance(milliseconds(150));
        EXPECT_EQ(opener->lastOpenWasPlaced(), !c.superseded);
        EXPECT_EQ(opener->lastOpenWasPeeked(), !c.superseded);
        // Lets the newer open's one-second failure finish before the next case builds its run.
        advance(seconds(2));
    }
}

// No strategy has a step here, so each fails at once. Only the logged order is checked. Below 27
// it is always revealThenClick then revealForClick. From 27, pressHidden moves by what was
// learned, and revealThenClick is dropped when clicks are off. A proven undrawn record leaves only
// pressHidden.
TEST_F(OpenRunTest, TheOrderComesFromWhatWasLearnedTheClicksTheVersionAndTheUndrawnRecords) {
    struct Case {
        const char* name;
        int major;
        std::optional<OpenStrategy> learned;
        bool clicks;
        bool spotlight;
        bool proven;
        std::string order;
    };
    const Case cases[] = {
        {"below 27", 26, {}, true, false, false, "revealThenClick \u2192 revealForClick"},
        {"below 27, whatever was learned", 26, kForClick, true, false, false,
         "revealThenClick \u2192 revealForClick"},
        {"below 27 clicks are always allowed", 26, kPress, false, false, false,
         "revealThenClick \u2192 revealForClick"},
        {"27", 27, {}, true, false, false, "pressHidden \u2192 revealThenClick \u2192 revealForClick"},
        {"27, asking for a click learned", 27, kForClick, true, false, false,
         "revealThenClick \u2192 revealForClick \u2192 pressHidden"},
        {"27 without clicks, asking for a click learned", 27, kForClick, false, false, false,
         "revealForClick \u2192 pressHidden"},
        {"27 without clicks, a click learned", 27, kClick, false, false, false,
         "pressHidden \u2192 revealForClick"},
        {"27, a click learned", 27, kClick, true, false, false,
         "revealThenClick \u2192 pressHidden \u2192 revealForClick"},
        {"27, Spotlight", 27, kForClick, true, true, false,
         "pressHidden \u2192 revealThenClick \u2192 revealForClick"},
        {"27, proven undrawn", 27, kClick, true, false, true, "pressHidden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRun(c.major);
        // Turning clicks off drops revealThenClick only from 27 on. The 26 case without clicks
        // keeps it.
        preferences->setClicksHiddenIcons(c.clicks);
        MenuBarItem item = listed(std::nullopt, InstallLocation::userApplications);
        // The learned strategy is recorded under this key. For Spotlight the key is
        // "system:spotlight", and that case's order matches the one with nothing learned.
        std::string key = "com.example.a";
        if (c.spotlight) {
            item.owner.bundleID = "com.apple.controlcenter";
            item.axIdentifier = "spotlight";
            key = "system:spotlight";
        }
        if (c.learned) {
            strategies->record(*c.learned, true, key);
        }
        if (c.proven) {
            // The undrawn record is tied to the app, its pid and the current screens signature.
            // The line then ends with ", not drawn when everything showed before".
            strategies->noteUndrawn("com.example.a", kHeldApp, screens(), "this launch",
                                    Runtime::current().clock().date());
        }
        openNow(item);
        EXPECT_EQ(runOrderOf(orderLine()), c.order);
        EXPECT_EQ(orderLine().ends_with(", not drawn when everything showed before"), c.proven);
    }
}

// The order line shows the key and the drawn state only for a named app. A quiet open says "a
// shown app", and a controlcenter item says "a system item", both without the drawn state. It is
// also left out while `showing` is alive. That lease makes the drawn state unsettled (see the test
// below).
TEST_F(OpenRunTest, TheOrderLineNamesTheKeyAndTheDrawnStateOnlyWhereTheyAreKnown) {
    struct Case {
        const char* name;
        std::optional<double> drawnAt;
        bool quiet;
        Action action;
        bool systemItem;
        bool quietLease;
        std::string line;
    };
    const Case cases[] = {
        {"drawn", 100, false, Action::primary, false, false,
         "open com.example.a com.example.a/idx:0 (primary): order revealThenClick \u2192 revealForClick, "
         "drawn "
         "true"},
        {"not drawn, secondary",
         {},
         false,
         Action::secondary,
         false,
         false,
         "open com.example.a com.example.a/idx:0 (secondary): order revealThenClick \u2192 revealForClick, "
         "drawn false"},
        {"quiet", 100, true, Action::primary, false, false,
         "open a shown app (primary): order revealThenClick \u2192 revealForClick"},
        {"a system item", 100, false, Action::primary, true, false,
         "open a system item (primary): order revealThenClick \u2192 revealForClick"},
        {"read while a notification showed everything", 100, false, Action::primary, false, true,
         "open com.example.a com.example.a/idx:0 (primary): order revealThenClick \u2192 revealForClick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRun();
        MenuBarItem item = listed(c.drawnAt);
        if (c.systemItem) {
            item.owner.bundleID = "com.apple.controlcenter";
        }
        // The published copy is what the opener reads. An x of 100 logs drawn true, and no x logs
        // drawn false.
        publish({item});
        std::shared_ptr<RevealLease> showing;
        // `showing` lives until the end of this case, so the open below runs while this lease
        // exists.
        if (c.quietLease) {
            showing =
                std::make_shared<RevealLease>(controller, RevealLease::Reveal{.showsEverything = true}, "x",
                                              Logger(std::string(kLogSubsystem), "open"), true, seconds(60));
        }
        openNow(item, c.action, c.quiet);
        EXPECT_EQ(orderLine(), c.line);
    }
}

// Learning follows the answers. A click counts only if it opened the app's window. revealForClick
// counts on any open. A failing learned strategy is forgotten. A failure of another strategy, or a
// skip, keeps what was learned. A secondary action neither learns nor forgets. An assumedOpened
// press teaches nothing.
TEST_F(OpenRunTest, LearningFollowsWhatEachStrategyAnswered) {
    struct Case {
        const char* name;
        std::map<OpenStrategy, ScriptedStep> steps;
        Action action;
        std::optional<OpenStrategy> before;
        std::optional<OpenStrategy> after;
    };
    ScriptedStep window = runStep(ResultKind::opened);
    window.appWindow = true;
    const ScriptedStep plain = runStep(ResultKind::opened);
    const ScriptedStep skipped = runStep(ResultKind::skipped);
    const Case cases[] = {
        {"a click that opened the app's window", {{kClick, window}}, Action::primary, {}, kClick},
        {"a click with nothing to show it reached the icon", {{kClick, plain}}, Action::primary, {}, {}},
        {"asking for a click worked", {{kForClick, plain}}, Action::primary, {}, kForClick},
        {"the learned strategy failed", {}, Action::primary, kForClick, {}},
        {"another strategy failed", {{kForClick, skipped}}, Action::primary, kForClick, kForClick},
        {"a right click learns nothing", {{kClick, window}}, Action::secondary, kForClick, kForClick},
        {"a right click forgets nothing", {}, Action::secondary, kForClick, kForClick},
        {"a press assumed to open", {{kClick, runStep(ResultKind::assumedOpened)}}, Action::primary, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRun();
        if (c.before) {
            strategies->record(*c.before, true, "com.example.a");
        }
        scripted->steps = c.steps;
        openNow(appItem(), c.action);
        EXPECT_EQ(strategies->learned("com.example.a"), c.after);
    }
}

// The step ignores the cancel and answers opened with the app's window at 1 s. The caller sees
// opened, but the cancelled run records nothing.
TEST_F(OpenRunTest, ACancelledOpenLearnsNothing) {
    makeRun();
    ScriptedStep window = runStep(ResultKind::opened, seconds(1));
    window.appWindow = true;
    window.ignoresCancel = true;
    scripted->steps[kClick] = window;
    Request open = request(appItem());
    advance(milliseconds(100));
    opener->cancel();
    advance(seconds(2));
    EXPECT_EQ(open.outcome->value().kind, OutcomeKind::opened);
    EXPECT_EQ(strategies->learned("com.example.a"), std::nullopt);
}

// The click parks a lease for later strategies and fails at 200 ms. revealForClick hands on its
// own lease and answers assumedOpened at 400 ms. With no cancel, or a cancel at 600 ms inside the
// hold, the parked lease ends as the open is over. The handed-on lease ends with the hold's
// reason.
TEST_F(OpenRunTest, EveryLeaseOfARunEndsOnceWhereverTheOpenIsCancelled) {
    struct Case {
        const char* name;
        std::optional<Duration> cancelAt;
        Strings reasons;
    };
    const Case cases[] = {
        {"no cancel", {}, {"the open is over", "pressed; nothing to read of what opened"}},
        {"cancelled in the first strategy", milliseconds(100), {"the open is over"}},
        {"cancelled in the second strategy", milliseconds(300), {"cancelled", "the open is over"}},
        {"cancelled in the hold",
         milliseconds(600),
         {"the open is over", "pressed; nothing to read of what opened"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRun();
        ScriptedStep parks = runStep(ResultKind::failed, milliseconds(200));
        parks.parksLease = true;
        ScriptedStep pressed = runStep(ResultKind::assumedOpened, milliseconds(200));
        pressed.handsOnLease = true;
        scripted->steps = {{kClick, parks}, {kForClick, pressed}};
        Request open = request(appItem());
        // At 100 ms the click is still asleep, so revealForClick never runs and only the parked
        // lease exists. At 300 ms revealForClick ends its own lease with "cancelled", which comes
        // before the parked lease's end.
        if (c.cancelAt) {
            advance(*c.cancelAt);
            opener->cancel();
        }
        advance(seconds(3));
        EXPECT_TRUE(open.outcome->has_value());
        EXPECT_EQ(endReasons(), c.reasons);
        for (const auto& lease : scripted->leases) {
            EXPECT_FALSE(lease->isActive());
        }
    }
}

// A first open succeeds. Then trust is revoked or the app quits. With plansWithLease, plan() takes
// a lease before the checks run. A failed check must end it with its reason, answer failed, and
// try no strategy.
TEST_F(OpenRunTest, TheChecksEndThePlansLeaseAndFailBeforeAnyStrategy) {
    struct Case {
        const char* name;
        bool revokeTrust;
        bool quit;
        bool quiet;
        std::string text;
        std::string line;
        std::string reason;
    };
    const Case cases[] = {
        {"Accessibility revoked after an open", true, false, false,
         "Ombrix needs Accessibility access to open menu bar items.",
         "open com.example.a: Accessibility is not granted", "no Accessibility"},
        {"the app quit after the snapshot", false, true, false, "A is not running.",
         "open com.example.a: pid 501 is not running", "its process is not running"},
        {"a quiet open names no pid", false, true, true, "A is not running.",
         "open a shown app: the app is not running", "its process is not running"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRun();
        scripted->steps[kClick] = runStep(ResultKind::opened);
        EXPECT_EQ(openNow(appItem()).kind, OutcomeKind::opened);
        if (c.revokeTrust) {
            world->setAccessibilityTrusted(false);
        }
        if (c.quit) {
            world->quit(kHeldApp);
        }
        scripted->tried.clear();
        scripted->plansWithLease = true;
        // Clearing the log keeps `logged` to the second open's lines.
        log.clear();
        EXPECT_EQ(openNow(appItem(), Action::primary, c.quiet),
                  Outcome::withText(OutcomeKind::failed, c.text));
        EXPECT_TRUE(logged(c.line));
        EXPECT_TRUE(scripted->tried.empty());
        EXPECT_EQ(endReasons(), Strings{c.reason});
        EXPECT_FALSE(opener->isBusy());
    }
}

TEST_F(OpenRunTest, AnOwnerRunsWhileASignalToItWouldArrive) {
    makeRun();
    const std::optional<pid_t> windowServer = world->pidOf("Window Server");
    ASSERT_TRUE(windowServer);
    struct Case {
        pid_t pid;
        bool running;
    };
    // The held app and the Window Server pid count as running. 0, -1 and a pid the world lacks do
    // not.
    const Case cases[] = {{kHeldApp, true}, {*windowServer, true}, {0, false}, {-1, false}, {4242, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pid);
        EXPECT_EQ(OpenRunRules::isOwnerRunning(c.pid, world->platform().processes.get()), c.running);
    }
}

// The catalog lists idx:0 drawn at 100, but the request asks for idx:7 with no x. The opener opens
// the asked copy as given and logs drawn false. Asking for idx:0 picks up the catalog's copy and
// logs drawn true.
TEST_F(OpenRunTest, AnItemTheCatalogNoLongerListsIsOpenedAsAskedFor) {
    makeRun();
    publish({listed(100)});
    MenuBarItem asked = listed();
    asked.id.discriminator = "idx:7";
    openNow(asked);
    EXPECT_TRUE(orderLine().ends_with(", drawn false"));
    publish({listed(100)});
    openNow(listed());
    EXPECT_TRUE(orderLine().ends_with(", drawn true")) << "the catalog's copy is the fresher";
}

TEST_F(OpenRunTest, OtherHiddenProcessesAreTheUndrawnIconsOfOtherHiddenApps) {
    for (int major : {26, 27}) {
        SCOPED_TRACE(major);
        makeRun(major);
        // Makes com.example.b hidden alongside the held app. Only undrawn items of hidden apps in
        // other processes should count.
        preferences->setHidden("com.example.b", true);
        const MenuBarItem hidden = catalogItem("com.example.b", 601);
        const MenuBarItem outside =
            catalogItem("com.example.c", 602, 0, std::nullopt, InstallLocation::userApplications);
        const MenuBarItem drawn = catalogItem("com.example.b", 603, 0, 300);
        const MenuBarItem sameProcess = catalogItem("com.example.b", kHeldApp, 1);
        const MenuBarItem shown = catalogItem("com.example.d", 604);
        publish({listed(), hidden, outside, drawn, sameProcess, shown});
        // 601 is a hidden, undrawn b item. 602 is a c item installed in the user's Applications,
        // counted only from 27. 603 is drawn at 300, the held pid is the opened item's own
        // process, and 604 belongs to an app not hidden, so none of these counts.
        const std::set<pid_t> expected = major >= 27 ? std::set<pid_t>{601, 602} : std::set<pid_t>{601};
        EXPECT_EQ(
            OpenRunRules::otherHiddenPIDs(listed(), catalog->snapshot().items, preferences.get(), *osVersion),
            expected);
    }
}

// Unsettled needs both things: the item was read while the lease was alive, and its bundle ID
// names a hidden app. The ID is matched without regard to case. An app that is shown, or an item
// without a bundle ID, never counts.
TEST_F(OpenRunTest, TheDrawnStateIsUnsettledOnlyForAHiddenAppReadWhileTheBarWasQuiet) {
    struct Case {
        const char* name;
        bool quietLease;
        std::optional<std::string> bundleID;
        bool unsettled;
    };
    const Case cases[] = {
        {"a hidden app read while quiet", true, "com.example.a", true},
        {"in another case", true, "COM.Example.A", true},
        {"read while not quiet", false, "com.example.a", false},
        {"an app shown", true, "com.example.z", false},
        {"no bundle identifier", true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRun();
        publish({listed()});
        std::shared_ptr<RevealLease> showing;
        if (c.quietLease) {
            showing =
                std::make_shared<RevealLease>(controller, RevealLease::Reveal{.showsEverything = true}, "x",
                                              Logger(std::string(kLogSubsystem), "open"), true, seconds(60));
        }
        MenuBarItem item = listed();
        item.owner.bundleID = c.bundleID;
        EXPECT_EQ(isDrawnStateUnsettled(item, controller.get(), catalog.get()), c.unsettled);
    }
}

// On 27 the press takes 100 ms and leaves a press that showed nothing yet. A record proven only
// before the run makes it watch 400 ms more before answering. Proof inside the loop answers
// without a watch. Either mark gives cannotOpen, and neither gives a plain failure.
TEST_F(OpenRunTest, TheEndOfARunDependsOnTheTwoUndrawnMarks) {
    struct Case {
        const char* name;
        bool provenBefore;
        bool provenInLoop;
        bool watches;
        Duration watch;
    };
    const Case cases[] = {
        {"proven before the loop", true, false, true, milliseconds(400)},
        {"proven before and again in the loop", true, true, true, Duration{0}},
        {"proven in the loop", false, true, true, Duration{0}},
        {"never proven", false, false, false, Duration{0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRun(27);
        MenuBarItem item = listed(std::nullopt, InstallLocation::userApplications);
        publish({item});
        if (c.provenBefore) {
            strategies->noteUndrawn("com.example.a", kHeldApp, screens(), "this launch",
                                    Runtime::current().clock().date());
        }
        ScriptedStep press = runStep(ResultKind::failed, milliseconds(100));
        press.leavesPress = true;
        press.provesUndrawn = c.provenInLoop;
        scripted->steps[kPress] = press;
        log.clear();
        Request open = request(item);
        // Checks 5 ms before the expected answer, then 5 ms after. That pins the watch to within
        // 10 ms.
        advance(milliseconds(100) + c.watch - milliseconds(5));
        EXPECT_FALSE(open.outcome->has_value()) << "the watch is still waiting";
        advance(milliseconds(10));
        ASSERT_TRUE(open.outcome->has_value());
        if (c.watches) {
            EXPECT_EQ(
                **open.outcome,
                Outcome::withText(OutcomeKind::cannotOpen,
                                  "The A icon did not appear in the menu bar, even with every icon shown, "
                                  "so its menu cannot open."));
            EXPECT_TRUE(logged("open com.example.a: no app to open instead"));
        } else {
            EXPECT_EQ(**open.outcome, Outcome::withText(OutcomeKind::failed, "A did not open its menu."));
            EXPECT_TRUE(
                logged("open com.example.a failed after 100 ms: pressHidden: nothing opened; "
                       "revealThenClick: nothing opened; revealForClick: nothing opened"));
        }
    }
}

// Learned revealThenClick leads. Its proof of an undrawn icon still lets pressHidden run, then
// skips revealForClick. The answer is cannotOpen.
TEST_F(OpenRunTest, AnIconFoundUndrawnSkipsEveryLaterStrategyButThePress) {
    makeRun(27);
    MenuBarItem item = listed(std::nullopt, InstallLocation::userApplications);
    strategies->record(kClick, true, "com.example.a");
    ScriptedStep proves = runStep(ResultKind::failed);
    proves.provesUndrawn = true;
    scripted->steps[kClick] = proves;
    EXPECT_EQ(openNow(item).kind, OutcomeKind::cannotOpen);
    EXPECT_EQ(scripted->tried, (std::vector<OpenStrategy>{kClick, kPress}));
    EXPECT_TRUE(
        logged("open com.example.a: nothing opened after 0 ms (revealThenClick: nothing opened; "
               "pressHidden: nothing opened; revealForClick skipped: not drawn with everything shown); "
               "not drawn when everything showed"));
}

// The proven record leaves only pressHidden. Its press fails at 100 ms, but the menu opens at 300
// ms, inside the watch. The open is credited to the press, pressHidden is learned, and the late
// open starts no hold.
TEST_F(OpenRunTest, AMenuThatOpensLateIsCreditedToItsPress) {
    makeRun(27);
    MenuBarItem item = listed(std::nullopt, InstallLocation::userApplications);
    publish({item});
    strategies->noteUndrawn("com.example.a", kHeldApp, screens(), "this launch",
                            Runtime::current().clock().date());
    ScriptedStep press = runStep(ResultKind::failed, milliseconds(100));
    press.leavesPress = true;
    scripted->steps[kPress] = press;
    at(milliseconds(300), [this] { openMenu(); });
    const Outcome outcome = openNow(item);
    EXPECT_EQ(outcome.kind, OutcomeKind::opened);
    EXPECT_EQ(outcome.strategy, kPress);
    EXPECT_EQ(strategies->learned("com.example.a"), kPress);
    EXPECT_FALSE(opener->isBusy()) << "a late open is not held";
}

// revealThenClick has no step and fails at once. revealForClick answers after 50 ms that
// revealThenClick's press opened the app's window. The outcome and the learning both name
// revealThenClick, and the open is held until the menu closes.
TEST_F(OpenRunTest, AnOpenByAnotherStrategysPressNamesThatStrategy) {
    makeRun();
    ScriptedStep late = runStep(ResultKind::opened, milliseconds(50));
    late.by = kClick;
    late.appWindow = true;
    late.handsOnLease = true;
    scripted->steps[kForClick] = late;
    const Outcome outcome = openNow(appItem());
    EXPECT_EQ(outcome, Outcome::opened(kClick, milliseconds(50)));
    EXPECT_EQ(strategies->learned("com.example.a"), kClick);
    EXPECT_TRUE(
        logged("open com.example.a: opened by revealThenClick 50 ms after the call (revealForClick took 50 "
               "ms); keeping it revealed until the menu closes"));
    EXPECT_TRUE(opener->isBusy()) << "held until the menu closes";
}

// awaitingClick answers with a deadline 8 s after the call. The lease and busy last until that
// deadline and are gone by 9 s.
TEST_F(OpenRunTest, ARevealForTheClickIsHeldUntilItsDeadline) {
    makeRun();
    ScriptedStep reveal = runStep(ResultKind::awaitingClick);
    reveal.handsOnLease = true;
    scripted->steps[kClick] = reveal;
    EXPECT_EQ(openNow(appItem()), Outcome::of(OutcomeKind::revealedForClick));
    EXPECT_TRUE(opener->isBusy());
    EXPECT_TRUE(logged("open com.example.a: revealed for a click 0 ms after the call"));
    advance(seconds(9));
    EXPECT_FALSE(opener->isBusy());
    EXPECT_FALSE(scripted->leases.front()->isActive());
}

// After start(), the opener drops an undrawn record once a catalog snapshot shows that icon drawn.
// Until then, with nothing published, the record stays.
TEST_F(OpenRunTest, OnceStartedTheOpenerForgetsTheRecordsOfIconsTheCatalogSeesDrawn) {
    makeRun(27);
    opener->start();
    strategies->noteUndrawn("com.example.a", kHeldApp, screens(), "this launch",
                            Runtime::current().clock().date());
    runUntilIdle();
    EXPECT_TRUE(strategies->hasUndrawnRecord("com.example.a")) << "the catalog has not seen it drawn";
    publish({listed(100)});
    EXPECT_FALSE(strategies->hasUndrawnRecord("com.example.a"));
}

}  // namespace item_opener_run_test
}  // namespace
}  // namespace ombrix
