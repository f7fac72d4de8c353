// The controller on the virtual clock, over a simulated Mac with scripted bar readings and a mechanism
// double that releases from threads of its own.
#include "hiding/controller/hiding_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "config/preferences.h"
#include "controller_fixture.h"
#include "mechanism_double.h"
#include "runtime/string_catalog.h"
#include "sim/sim_login_session.h"
#include "support/catalog/catalog_fixture.h"
#include "support/observer_checks.h"

namespace ombrix {
namespace {
namespace hiding_controller_test {

// ---- The request queue

TEST_F(HidingControllerTest, RequestsOfOneTurnMakeOnePassWithAtMostEightDistinctReasons) {
    make();
    // Before start, a request makes no pass.
    controller->requestReconcile("before start");
    runUntilIdle();
    EXPECT_TRUE(passes().empty());
    start();
    // start() itself runs one pass, with the reason "start".
    EXPECT_EQ(passes(), Strings{"start"});
    log.clear();
    // Ten requests within one turn: r1 comes twice, and r1–r9 are nine distinct reasons. The
    // duplicate merges, and r9 falls past the eight-reason cap.
    for (const char* reason : {"r1", "r2", "r1", "r3", "r4", "r5", "r6", "r7", "r8", "r9"}) {
        controller->requestReconcile(reason);
    }
    runUntilIdle();
    EXPECT_EQ(passes(), Strings{"r1, r2, r3, r4, r5, r6, r7, r8"});
    // The loop ended with its last pass.
    controller->requestReconcile("again");
    runUntilIdle();
    EXPECT_EQ(passes().back(), "again");
}

TEST_F(HidingControllerTest, StartingTwiceInstallsOneSetOfObservers) {
    make();
    // The first start chooses safe mode. The second start neither adds observers nor leaves safe
    // mode.
    start(true);
    start(false);
    EXPECT_EQ(mechanism->observerCount(), 1u);
    EXPECT_EQ(accessibilityChanges.size(), 1u);
    EXPECT_EQ(captureChanges.size(), 1u);
    EXPECT_TRUE(controller->isSafeMode());
    // Only one start is logged, so the second call did nothing.
    EXPECT_EQ(events(), (Strings{"started in safe mode", "state: inactive (safeMode)"}));
    // The privacy client was set up once, with false.
    EXPECT_EQ(privacyClient, std::vector<bool>{false});
}

TEST_F(HidingControllerTest, EventsCarryATimeAndKeepTheNewest200) {
    make();
    // 205 events against a cap of 200 drop events 0–4, so the oldest kept is "event 5".
    for (int i = 0; i < 205; ++i) {
        controller->noteEvent("event " + std::to_string(i));
    }
    const std::vector<std::string> lines = controller->events();
    ASSERT_EQ(lines.size(), 200u);
    // kTimeWidth is the width of the time stamp, which is followed by two spaces before the text.
    EXPECT_EQ(lines.front().substr(kTimeWidth), "  event 5");
    // The test clock starts at 09:00:00 UTC.
    EXPECT_EQ(lines.back().substr(0, kTimeWidth + 2), "09:00:00.000  ");
}

// ---- Inputs

TEST_F(HidingControllerTest, ExtensionsAndServicesNeverAskForAPass) {
    make();
    start();
    log.clear();
    // One path is an upper-case APPEX and the other an .xpc with a trailing slash. Both launch and
    // quit under the same pid without asking for a pass.
    for (const char* path : {"/Applications/A.app/Contents/PlugIns/W.APPEX", "/System/Library/X.xpc/"}) {
        RunningApp app{900, "com.example.ext", "Ext", path, std::nullopt};
        controller->appLaunched(app);
        controller->appQuit(app);
    }
    // The program's own process does not count either.
    controller->appLaunched(
        RunningApp{world->ownPID(), "com.velmorn.ombrix", "Ombrix", std::nullopt, std::nullopt});
    runUntilIdle();
    EXPECT_TRUE(passes().empty());
    // An ordinary app's launch asks for a pass reasoned "launch".
    controller->appLaunched(RunningApp{901, "com.example.app", "App", "/Applications/App.app", std::nullopt});
    runUntilIdle();
    EXPECT_EQ(passes(), Strings{"launch"});
}

TEST_F(HidingControllerTest, ControlCenterOnMacOS26HoldsHidingUntilTwoSecondsAfterItsRelaunch) {
    makeHiding({26, 4});
    start();
    const size_t applied = mechanism->applyTimes().size();
    const RunningApp controlCenter{700, "com.apple.controlcenter", "Control Center", std::nullopt,
                                   std::nullopt};
    // On 26.4, Control Center quitting holds all applies.
    controller->appQuit(controlCenter);
    runUntilIdle();
    EXPECT_TRUE(noted("Control Center is restarting: applies wait"));
    // An hour away: no task waits for it, and nothing applies meanwhile.
    advance(HidingController::kControlCenterTaskLimit + seconds(10));
    EXPECT_EQ(mechanism->applyTimes().size(), applied);
    const Strings waited = passes();
    // During the long absence no "Control Center settled" pass ever runs.
    EXPECT_EQ(std::count(waited.begin(), waited.end(), "Control Center settled"), 0);
    log.clear();
    const Instant relaunch = now();
    controller->appLaunched({701, "com.apple.controlcenter", "Control Center", std::nullopt, std::nullopt});
    runUntilIdle();
    // 2 s minus 1 ms after the relaunch, only the launch pass has run and nothing has applied. One
    // millisecond later the settled pass applies, exactly at relaunch + 2 s.
    advance(seconds(2) - std::chrono::milliseconds(1));
    EXPECT_EQ(passes(), Strings{"launch"});
    EXPECT_EQ(mechanism->applyTimes().size(), applied);
    advance(std::chrono::milliseconds(1));
    EXPECT_EQ(passes(), (Strings{"launch", "Control Center settled"}));
    ASSERT_EQ(mechanism->applyTimes().size(), applied + 1);
    EXPECT_EQ(mechanism->applyTimes().back(), relaunch + seconds(2));
    // The wait is over: the next request applies at once.
    mechanism->setHeld(std::nullopt);
    controller->requestReconcile("again");
    runUntilIdle();
    EXPECT_EQ(mechanism->applyTimes().size(), applied + 2);
}

TEST_F(HidingControllerTest, ControlCenterOnlyMattersOnMacOS26) {
    makeHiding({15, 6});
    start();
    const size_t applied = mechanism->applyTimes().size();
    controller->appQuit({700, "com.apple.controlcenter", "Control Center", std::nullopt, std::nullopt});
    runUntilIdle();
    EXPECT_FALSE(noted("Control Center is restarting: applies wait"));
    // On 15.6 the quit is an ordinary input. Nothing is noted, and its pass applies at once.
    EXPECT_EQ(mechanism->applyTimes().size(), applied + 1);
}

TEST_F(HidingControllerTest, TheNewAppPolicyHidesOnlyWhatItMay) {
    // 27.0 with a policy that hides new apps. One owner is already hidden beforehand.
    make({27, 0});
    start();
    preferences->setNewAppPolicy(NewAppPolicy::hide);
    preferences->setHiddenOwnerIDs({"com.example.hidden"});
    // The known owners the store has seen, with their install locations.
    const std::vector<std::pair<std::string, InstallLocation>> seen{
        {"com.example.first", InstallLocation::applications},
        {"com.example.outside", InstallLocation::outside},
        {"path:/Users/p/Tool.app", InstallLocation::applications},
        {"system:clock", InstallLocation::system},
        {"COM.VELMORN.OMBRIX", InstallLocation::applications},
        {"com.apple.Safari", InstallLocation::system},
        {"com.example.hidden", InstallLocation::applications},
        {"com.example.second", InstallLocation::applicationsSubfolder},
    };
    std::vector<MenuBarItem> items;
    for (const auto& [id, where] : seen) {
        // Each seen owner becomes a catalog item with its own pid from 600 up and its install
        // location.
        items.push_back(catalogItem(id, 600 + static_cast<pid_t>(items.size()), 0, std::nullopt, where));
    }
    // The items go into the store of known owners under a fixed timestamp.
    known->merge(items, Date::fromTimeIntervalSince1970(1'700'000'000));
    Strings ids;
    for (const auto& [id, where] : seen) {
        ids.push_back(id);
    }
    // One identifier is not in the store at all.
    ids.push_back("com.example.unknown");
    log.clear();
    controller->newOwnersSeen(ids);
    runUntilIdle();
    // Only the two ordinary bundle identifiers in Applications or a subfolder of it are added. The
    // path key and the upper-case identifier are left out although they sit in Applications. So
    // are the outside, system and unknown entries.
    EXPECT_EQ(preferences->hiddenOwnerIDs(),
              (Preferences::IDSet{"com.example.first", "com.example.hidden", "com.example.second"}));
    EXPECT_TRUE(noted("new-app policy hid com.example.first, com.example.second"));
    // Hiding them changes the preferences, which makes one pass.
    EXPECT_EQ(passes(), Strings{"preferences changed"});
}

TEST_F(HidingControllerTest, SessionSwitchingPausesAndWakeTellsTheDivider) {
    make({26, 4});
    start();
    // Switching the user away pauses hiding for the inactive session.
    world->switchUserAway();
    runUntilIdle();
    EXPECT_EQ(pausedFor(), PauseReason::sessionInactive());
    EXPECT_TRUE(noted("session resigned active"));
    world->switchUserBack();
    world->wakeFromSleep();
    runUntilIdle();
    EXPECT_NE(pausedFor(), PauseReason::sessionInactive());
    // Switching back and waking each tell the mechanism about a layout change.
    EXPECT_EQ(mechanism->changes(), (std::vector<BarChange>{BarChange::layout, BarChange::layout}));
    // The three inputs of that turn merge into one pass.
    EXPECT_EQ(passes().back(), "session active, wake, displays woke");
}

// ---- Pause reasons

TEST_F(HidingControllerTest, ThePauseReasonFollowsItsPriority) {
    struct Case {
        std::string name;
        std::function<void(HidingControllerTest&)> arrange;
        bool safe = false;
        std::optional<PauseReason> expected;
    };
    // From the expected results: an update outranks safe mode, and safe mode outranks missing
    // Accessibility. A stop latched before start gives userPaused. A mechanism problem outranks
    // missing Accessibility, which outranks an inactive session. Capture pauses only when the
    // guard is on.
    const std::vector<Case> cases{
        {"nothing holds", [](HidingControllerTest&) {}, false, std::nullopt},
        {"safe mode and an update", [](HidingControllerTest& t) { t.controller->beginUpdateSuspension(); },
         true, PauseReason::updating()},
        {"safe mode before Accessibility", [](HidingControllerTest& t) { t.trusted = false; }, true,
         PauseReason::safeMode()},
        {"a stop latched before start",
         [](HidingControllerTest& t) { t.mechanism->release(ReleaseReason::emergency); }, false,
         PauseReason::userPaused()},
        {"the mechanism cannot hide",
         [](HidingControllerTest& t) {
             t.mechanism->setProblem("the separator status item was not created");
             t.trusted = false;
         },
         false, PauseReason::apiUnavailable("the separator status item was not created")},
        {"Accessibility before the session",
         [](HidingControllerTest& t) {
             t.trusted = false;
             t.session->setOnConsole(false);
         },
         false, PauseReason::accessibilityMissing()},
        {"another user is on the console", [](HidingControllerTest& t) { t.session->setOnConsole(false); },
         false, PauseReason::sessionInactive()},
        {"capture with the guard on",
         [](HidingControllerTest& t) {
             t.preferences->setPrivacyGuardEnabled(true);
             t.capturing = true;
         },
         false, PauseReason::privacyGuard()},
        {"capture with the guard off", [](HidingControllerTest& t) { t.capturing = true; }, false,
         std::nullopt},
    };
    for (const Case& c : cases) {
        make();
        c.arrange(*this);
        controller->start(c.safe);
        // The update case also begins a suspension after start, so it holds whichever side of
        // start it began on.
        if (c.name == "safe mode and an update") {
            controller->beginUpdateSuspension();
        }
        runUntilIdle();
        EXPECT_EQ(controller->pauseReason(), c.expected) << c.name;
        // pausedFor() is checked only when a reason is expected.
        if (c.expected) {
            EXPECT_EQ(pausedFor(), c.expected) << c.name;
        }
    }
}

TEST_F(HidingControllerTest, AStopLatchedBeforeStartIsTheFirstPauseCheck) {
    make();
    // The stop is latched in the mechanism before start. The controller does not notice it until
    // start checks.
    mechanism->release(ReleaseReason::emergency);
    EXPECT_FALSE(controller->isUserPaused());
    start();
    EXPECT_TRUE(controller->isUserPaused());
    EXPECT_TRUE(controller->offersResume());
}

TEST_F(HidingControllerTest, AnInstallLocationProblemIsNotedAtStartAndReleasesAsOwnIconLost) {
    make({27, 0});
    // Running from outside Applications. The mechanism is engaged before start, so the pause has
    // something to release.
    location = HidingController::LocationProblem{InstallLocation::outside, std::nullopt};
    mechanism->setEngaged(true);
    start();
    // The start note itself carries the location problem and its message.
    EXPECT_EQ(events().front(),
              "started; cannot hide from here (outside): Ombrix must run from the Applications folder to "
              "hide icons.");
    EXPECT_EQ(pausedFor(),
              PauseReason::wrongLocation("Ombrix must run from the Applications folder to hide icons."));
    // The release uses ownIconLost, not a reason of its own.
    EXPECT_EQ(mechanism->releases(), std::vector<ReleaseReason>{ReleaseReason::ownIconLost});
}

TEST_F(HidingControllerTest, AConflictIsNamedByItsNameElseItsIdentifier) {
    // The app's name is empty, so the conflict is named by its bundle identifier.
    make({26, 4},
         WorldBuilder().display(1000, 800).app(testing::AppBuilder("com.surteesstudios.Bartender", "")));
    runUntilIdle();
    start();
    EXPECT_EQ(pausedFor(), PauseReason::conflict("com.surteesstudios.Bartender"));
}

TEST_F(HidingControllerTest, EveryPauseReasonReleasesWithItsOwnReasonAndOnlyWhenEngaged) {
    // Every pause reason paired with the release reason it must use.
    const std::vector<std::pair<PauseReason, ReleaseReason>> mapping{
        {PauseReason::conflict("Ice"), ReleaseReason::nothingToHide},
        {PauseReason::apiUnavailable("x"), ReleaseReason::nothingToHide},
        {PauseReason::wrongLocation("x"), ReleaseReason::ownIconLost},
        {PauseReason::failed("x"), ReleaseReason::nothingToHide},
        {PauseReason::nothingToHide(), ReleaseReason::nothingToHide},
        {PauseReason::userPaused(), ReleaseReason::user},
        {PauseReason::safeMode(), ReleaseReason::nothingToHide},
        {PauseReason::accessibilityMissing(), ReleaseReason::nothingToHide},
        {PauseReason::sessionInactive(), ReleaseReason::sessionInactive},
        {PauseReason::assessment(), ReleaseReason::nothingToHide},
        {PauseReason::privacyGuard(), ReleaseReason::privacyGuard},
        {PauseReason::watchdog(), ReleaseReason::nothingToHide},
        {PauseReason::ownIconLost(), ReleaseReason::ownIconLost},
        {PauseReason::updating(), ReleaseReason::update},
    };
    make();
    for (const auto& [pause, release] : mapping) {
        // Engaging before each pause lets every pause release exactly once.
        mechanism->setEngaged(true);
        const size_t before = mechanism->releases().size();
        controller->pause(pause);
        ASSERT_EQ(mechanism->releases().size(), before + 1) << HidingController::pauseText(pause);
        EXPECT_EQ(mechanism->releases().back(), release) << HidingController::pauseText(pause);
        EXPECT_EQ(pausedFor(), pause);
    }
    // Not engaged: nothing to let go of.
    controller->pause(PauseReason::safeMode());
    EXPECT_EQ(mechanism->releases().size(), mapping.size());
    // The person's pause releases anyway, so that the stop latches.
    controller->pauseByUser();
    EXPECT_EQ(mechanism->releases().back(), ReleaseReason::user);
    EXPECT_TRUE(mechanism->isStopLatched());
}

TEST_F(HidingControllerTest, PausingDuringAnUpdateKeepsTheUpdateAndResumeClearsEverything) {
    make();
    int ended = 0;
    // The observer counts how often an update suspension ends.
    Subscription endings = controller->addUpdateSuspensionEndedObserver([&] { ++ended; });
    start(true);
    controller->beginUpdateSuspension();
    // Pausing during an update keeps updating as the shown reason, and still latches the stop.
    controller->pauseByUser();
    EXPECT_EQ(pausedFor(), PauseReason::updating());
    EXPECT_TRUE(mechanism->isStopLatched());
    // Resuming clears update, safe mode, the user pause and the latched stop together.
    controller->resume();
    EXPECT_FALSE(controller->isUpdating());
    EXPECT_FALSE(controller->isSafeMode());
    EXPECT_FALSE(controller->isUserPaused());
    EXPECT_FALSE(mechanism->isStopLatched());
    EXPECT_FALSE(controller->offersResume());
    runUntilIdle();
    // The end of the update is heard once, after the main loop runs.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(controller->pauseReason(), std::nullopt);
    EXPECT_EQ(passes().back(), "resume");
}

TEST_F(HidingControllerTest, EveryUpdateSuspensionObserverHearsUntilItsSubscriptionIsDropped) {
    make();
    start(false);
    // The shared check asks that every observer hears each end until its subscription is dropped.
    // Each trigger begins a suspension and resumes out of it.
    testing::expectObserversHearUntilDropped(
        "update suspension ended",
        [this](std::function<void()> heard) { return controller->addUpdateSuspensionEndedObserver(heard); },
        [this] {
            controller->beginUpdateSuspension();
            controller->resume();
            runUntilIdle();
        });
}

TEST_F(HidingControllerTest, ResumingDuringAnExamOverrulesItUntilTheExamEnds) {
    make();
    start();
    world->setAssessmentPolicyStore(true);
    // Six seconds are long enough for the controller to see the exam policy.
    advance(seconds(6));
    EXPECT_EQ(pausedFor(), PauseReason::assessment());
    EXPECT_TRUE(controller->offersResume());
    // Resuming during the exam overrules it and clears the pause.
    controller->resume();
    EXPECT_TRUE(controller->isAssessmentOverruled());
    EXPECT_EQ(controller->pauseReason(), std::nullopt);
    world->setAssessmentPolicyStore(false);
    advance(seconds(6));
    // Once the exam ends the overrule lapses, so the next exam pauses again.
    EXPECT_FALSE(controller->isAssessmentOverruled());
    world->setAssessmentPolicyStore(true);
    advance(seconds(6));
    EXPECT_EQ(pausedFor(), PauseReason::assessment());
}

// ---- Releases the mechanism reports

TEST_F(HidingControllerTest, ReleasesFromOtherThreadsReachTheMainThread) {
    make();
    start();
    log.clear();

    mechanism->setEngaged(true);
    // The release arrives on another thread. Nothing is noted until the main loop runs.
    mechanism->releaseFromAnotherThread(ReleaseReason::ttl);
    EXPECT_FALSE(noted("restriction released (ttl)"));
    runUntilIdle();
    EXPECT_TRUE(noted("restriction released (ttl)"));
    // The pass names the release reason.
    EXPECT_EQ(passes(), Strings{"released by ttl"});

    // Releases the controller made itself, or with nothing to hide, change nothing.
    for (ReleaseReason reason :
         {ReleaseReason::nothingToHide, ReleaseReason::privacyGuard, ReleaseReason::update}) {
        mechanism->setEngaged(true);
        mechanism->releaseFromAnotherThread(reason);
    }
    runUntilIdle();
    EXPECT_EQ(passes().size(), 1u);

    // An emergency release latches a pause by the person.
    mechanism->setEngaged(true);
    mechanism->releaseFromAnotherThread(ReleaseReason::emergency);
    runUntilIdle();
    EXPECT_TRUE(controller->isUserPaused());
    EXPECT_EQ(pausedFor(), PauseReason::userPaused());
    EXPECT_TRUE(noted("restriction released (emergency)"));
}

TEST_F(HidingControllerTest, AfterTerminationOrASignalNothingReacts) {
    for (ReleaseReason ending : {ReleaseReason::termination, ReleaseReason::signal}) {
        make();
        start();
        mechanism->setEngaged(true);
        // A termination or signal release stops the controller.
        mechanism->releaseFromAnotherThread(ending);
        runUntilIdle();
        // rawValue gives the reason's text inside the note.
        EXPECT_TRUE(noted("restriction released (" + std::string(rawValue(ending)) + "): stopping"));
        EXPECT_FALSE(controller->isStarted());
        log.clear();
        // From here on, requests, launches, workspace notices and even a watchdog release add no
        // pass and no event.
        const size_t eventCount = controller->events().size();
        controller->requestReconcile("later");
        controller->appLaunched({901, "com.example.app", "App", std::nullopt, std::nullopt});
        world->postWorkspaceNotification(WorkspaceNotification::sessionDidResignActive);
        mechanism->setEngaged(true);
        mechanism->releaseFromAnotherThread(ReleaseReason::watchdog);
        runUntilIdle();
        EXPECT_TRUE(passes().empty());
        EXPECT_EQ(controller->events().size(), eventCount);
        EXPECT_FALSE(controller->isWatchdogPaused());
    }
}

// ---- Watchdog hand-off

TEST_F(HidingControllerTest, TheWatchdogReleaseResumesAfterFiveHealthySeconds) {
    make();
    start();
    mechanism->setEngaged(true);
    // The watchdog release pauses hiding and starts counting healthy main-thread time.
    mechanism->releaseFromAnotherThread(ReleaseReason::watchdog);
    runUntilIdle();
    EXPECT_TRUE(controller->isWatchdogPaused());
    EXPECT_EQ(pausedFor(), PauseReason::watchdog());
    EXPECT_TRUE(
        noted("watchdog released after a main-thread stall: resuming after 5 s of healthy main thread"));
    // 4.9 s is still short of the 5 s; 5.1 s in all clears the pause.
    advance(seconds(4.9));
    EXPECT_TRUE(controller->isWatchdogPaused());
    log.clear();
    advance(seconds(0.2));
    EXPECT_FALSE(controller->isWatchdogPaused());
    EXPECT_TRUE(noted("main thread healthy for 5 s: resuming after the watchdog release"));
    // The auto-resume runs its own pass.
    EXPECT_EQ(passes(), Strings{"watchdog auto-resume"});
}

TEST_F(HidingControllerTest, AStallDuringTheAutomaticResumeStartsTheCountAgain) {
    make();
    start();
    mechanism->setEngaged(true);
    mechanism->releaseFromAnotherThread(ReleaseReason::watchdog);
    runUntilIdle();
    advance(seconds(2));
    // The main thread hangs for 1.5 s.
    Runtime::current().mainLoop().post([] { Runtime::current().spend(seconds(1.5)); });
    runUntilIdle();
    advance(seconds(4.5));
    EXPECT_TRUE(controller->isWatchdogPaused());
    advance(seconds(0.6));
    EXPECT_FALSE(controller->isWatchdogPaused());
}

TEST_F(HidingControllerTest, ASecondWatchdogReleaseWithinTenMinutesStaysPaused) {
    // 599 s apart stays paused and 600 s resumes, so "within ten minutes" means less than 600 s.
    for (const auto& [apart, resumes] : {std::pair{seconds(599), false}, std::pair{seconds(600), true}}) {
        make();
        start();
        mechanism->setEngaged(true);
        mechanism->releaseFromAnotherThread(ReleaseReason::watchdog);
        runUntilIdle();
        advance(apart);
        mechanism->setEngaged(true);
        mechanism->releaseFromAnotherThread(ReleaseReason::watchdog);
        runUntilIdle();
        advance(seconds(6));
        EXPECT_EQ(controller->isWatchdogPaused(), !resumes) << toSeconds(apart);
        EXPECT_EQ(noted("watchdog released again within 10 minutes: paused until you resume"), !resumes);
    }
}

TEST_F(HidingControllerTest, ResumingCancelsTheAutomaticResumeSilently) {
    make();
    start();
    mechanism->setEngaged(true);
    mechanism->releaseFromAnotherThread(ReleaseReason::watchdog);
    runUntilIdle();
    advance(seconds(1));
    // A resume 1 s in cancels the pending auto-resume without its note.
    controller->resume();
    advance(seconds(10));
    EXPECT_FALSE(noted("main thread healthy for 5 s: resuming after the watchdog release"));
}

// ---- Own-icon check

TEST_F(HidingControllerTest, OwnIconChecksWaitFromOneStartInstant) {
    make();
    start();
    activate();
    const Instant from = now();
    // Both offsets count from the same instant, so the checks land at 0.4 and 1.2 s, not at 0.4
    // and 1.6 s.
    controller->scheduleVerification({seconds(0.4), seconds(1.2)});
    advance(seconds(2));
    EXPECT_EQ(mechanism->checkedAt(), (std::vector<Instant>{from + seconds(0.4), from + seconds(1.2)}));
    // With the double's default answers, no check is left over for a catalog change.
    EXPECT_FALSE(checksAgainOnCatalogChange());
}

TEST_F(HidingControllerTest, OnlyReasonTextsAskForAnotherCheck) {
    make();
    start();
    activate();
    // Problem answers are reason texts. They skip the check instead of judging.
    mechanism->answerOwnIcon({OwnIconAnswer::problem("the bar is moving"), OwnIconAnswer::problem("still")});
    controller->scheduleVerification({seconds(0.4), seconds(1.2)});
    advance(seconds(2));
    EXPECT_TRUE(log.logged("own icon check skipped: the bar is moving"));
    // The last check had no verdict: the next catalog change checks again, and one after it no more.
    EXPECT_TRUE(checksAgainOnCatalogChange());
    EXPECT_FALSE(checksAgainOnCatalogChange());
    // A cancelled check ends silently, whatever it had heard.
    mechanism->answerOwnIcon({OwnIconAnswer::problem("again"), OwnIconAnswer::problem("again")});
    // The pause comes before the 1 s mark, which cancels the scheduled check.
    controller->scheduleVerification({seconds(1)});
    controller->pause(PauseReason::safeMode());
    advance(seconds(2));
    EXPECT_EQ(mechanism->checkedAt().size(), 3u);
    activate();
    // After activating again, no recheck is owed.
    EXPECT_FALSE(checksAgainOnCatalogChange());
}

TEST_F(HidingControllerTest, AMissingIconPausesOnlyOnceItWasSeenDrawn) {
    make();
    start();
    activate();
    // "Missing" without any "drawn" earlier this session is not judged.
    mechanism->answerOwnIcon({OwnIconAnswer::missing()});
    controller->scheduleVerification({Duration{0}});
    advance(seconds(1));
    EXPECT_TRUE(
        noted("our icon is not drawn, and it has not been seen drawn this session either; not judging"));
    EXPECT_FALSE(controller->isOwnIconLost());
    EXPECT_EQ(controller->state().kind, State::Kind::active);

    // Drawn at 0.4 s, then missing at 1.2 s: this time the icon counts as lost.
    mechanism->answerOwnIcon({OwnIconAnswer::drawn(), OwnIconAnswer::missing()});
    // Engaged, so the loss releases with ownIconLost.
    mechanism->setEngaged(true);
    controller->scheduleVerification({seconds(0.4), seconds(1.2)});
    advance(seconds(2));
    EXPECT_TRUE(controller->isOwnIconLost());
    EXPECT_EQ(pausedFor(), PauseReason::ownIconLost());
    EXPECT_EQ(mechanism->releases().back(), ReleaseReason::ownIconLost);
    EXPECT_TRUE(noted("our icon disappeared after the apply: released everything until you resume"));
}

TEST_F(HidingControllerTest, ACatalogChangeChecksAgainWhenACheckHadNoVerdict) {
    make();
    start();
    activate();
    // A problem answer leaves the check without a verdict.
    mechanism->answerOwnIcon({OwnIconAnswer::problem("not yet")});
    controller->scheduleVerification({Duration{0}});
    runUntilIdle();
    // The catalog's reading shows the chevron: the check that follows may judge.
    readings->script.push_back(reading({catalogItem("com.velmorn.ombrix", world->ownPID(), 0, 900.0)}));
    catalog->requestScan("test", false);
    advance(seconds(1));
    // The scan brings the second check. After it, nothing further is owed.
    EXPECT_EQ(mechanism->checkedAt().size(), 2u);
    EXPECT_FALSE(checksAgainOnCatalogChange());
}

// ---- Texts

TEST_F(HidingControllerTest, TheStatusLineInEnglishAndTurkish) {
    make();
    struct Case {
        std::function<void(HidingControllerTest&)> arrange;
        std::string english;
        std::string turkish;
    };
    // The cases run in turn on one controller, each changing what the one before left.
    const std::vector<Case> cases{
        {[](HidingControllerTest& t) { t.controller->setState(State::applying()); }, "Starting to hide…",
         "Gizleme başlıyor…"},
        {[](HidingControllerTest& t) { t.activate({"com.example.a"}); }, "Hiding 1 app",
         "1 uygulama gizleniyor"},
        {[](HidingControllerTest& t) { t.controller->pause(PauseReason::nothingToHide()); },
         "No apps are hidden", "Gizli uygulama yok"},
        {[](HidingControllerTest& t) {
             t.preferences->setHiddenOwnerIDs({"com.example.a"});
             // With hidden owners set but none running, the text changes from "no apps are hidden"
             // to "none running".
             t.controller->pause(PauseReason::nothingToHide());
         },
         "No hidden app is running", "Gizli uygulama çalışmıyor"},
        {[](HidingControllerTest& t) { t.controller->pause(PauseReason::userPaused()); }, "Hiding paused",
         "Gizleme duraklatıldı"},
        {[](HidingControllerTest& t) { t.controller->pause(PauseReason::assessment()); },
         "Hiding paused — an exam is in progress", "Gizleme duraklatıldı — "},
    };
    for (const Case& c : cases) {
        c.arrange(*this);
        StringCatalog::setCurrentLanguage("en");
        EXPECT_EQ(controller->statusLine(true), c.english);
        StringCatalog::setCurrentLanguage("tr");
        // The Turkish line must start as expected and also differ from the English one.
        EXPECT_TRUE(controller->statusLine(true).starts_with(c.turkish)) << controller->statusLine(true);
        EXPECT_NE(controller->statusLine(true), c.english);
    }
}

TEST_F(HidingControllerTest, HiddenRunningAppsAreCountedFromTheCatalog) {
    make({26, 4}, WorldBuilder()
                      .display(1000, 800)
                      .app(testing::AppBuilder("com.example.a", "A").items(1))
                      .app(testing::AppBuilder("com.example.b", "B").items(1))
                      .app(testing::AppBuilder("com.example.c", "C").items(1).notRunning()));
    runUntilIdle();
    preferences->setHiddenOwnerIDs({"com.example.a", "com.example.b", "com.example.c"});
    // The reading shows only a and b; c is not running.
    readings->script.push_back(
        reading({catalogItem("com.example.a", *world->pidOf("com.example.a"), 0, 100.0),
                 catalogItem("com.example.b", *world->pidOf("com.example.b"), 0, 200.0)}));
    catalog->requestScan("test", false);
    advance(seconds(1));
    // The count comes from the catalog's reading: 2, since c is absent.
    EXPECT_EQ(controller->hiddenRunningAppCount(), 2);
    activate({"com.example.a", "com.example.b"});
    EXPECT_EQ(controller->statusLine(true), "Hiding 2 apps");
    // Owner keys include c, because they come from the preferences, not from what is running.
    EXPECT_EQ(controller->hiddenOwnerKeys(),
              (std::set<std::string>{"com.example.a", "com.example.b", "com.example.c"}));
}

TEST_F(HidingControllerTest, StateTextsAndTheSummaryNeverNameASystemItem) {
    make();
    const std::string itemName = "Sound";  // the localized name of a system item
    const State failed =
        State::inactive(PauseReason::failed("Some icons could not be hidden (" + itemName + ")."));
    // The localized name of the system item is replaced by "a system item".
    EXPECT_EQ(controller->stateText(failed),
              "inactive (failed(Some icons could not be hidden (a system item).))");
    controller->setState(failed);
    // The diagnostic summary never contains the item's name.
    EXPECT_EQ(controller->diagnosticSummary().find(itemName), std::string::npos);
    EXPECT_TRUE(noted("state: inactive (failed(Some icons could not be hidden (a system item).))"));

    // Active states list their ids sorted. An empty set reads "hiding nothing", and a conflict's
    // name is quoted.
    const std::vector<std::pair<State, std::string>> texts{
        {State::applying(), "applying"},
        {State::active({"com.b", "com.a"}, Date{}), "active, hiding com.a, com.b"},
        {State::active({}, Date{}), "active, hiding nothing"},
        {State::inactive(PauseReason::conflict("Ice")), "inactive (conflict(\"Ice\"))"},
        {State::inactive(PauseReason::safeMode()), "inactive (safeMode)"},
    };
    for (const auto& [state, text] : texts) {
        EXPECT_EQ(controller->stateText(state), text);
    }
}

TEST_F(HidingControllerTest, SetStateNotesOnlyRealChangesAndKeepsTheFirstInactiveInstant) {
    make();
    const Instant first = now();
    // The first inactive state stamps inactiveSince.
    controller->setState(State::inactive(PauseReason::safeMode()));
    EXPECT_EQ(controller->inactiveSince(), first);
    advance(seconds(3));
    // An identical state logs nothing. A new reason is logged, but the first instant is kept.
    controller->setState(State::inactive(PauseReason::safeMode()));
    controller->setState(State::inactive(PauseReason::userPaused()));
    EXPECT_EQ(controller->inactiveSince(), first);
    EXPECT_EQ(events(), (Strings{"state: inactive (safeMode)", "state: inactive (userPaused)"}));
    activate();
    // Becoming active clears the instant.
    EXPECT_FALSE(controller->inactiveSince());
}

}  // namespace hiding_controller_test
}  // namespace
}  // namespace ombrix
