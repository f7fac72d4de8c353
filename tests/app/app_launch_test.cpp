// The program launched in the simulated Mac as macOS launches an agent app, quit, signalled, relaunched.
#include <algorithm>
#include <csignal>
#include <functional>

#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/divider_neighbours.h"
#include "app/ombrix_main.h"
#include "app/permission_center.h"
#include "app/privacy_guard.h"
#include "app/program_root.h"
#include "app/termination_signal_sources.h"
#include "app/unclean_exit_ledger.h"
#include "app/watchdog.h"
#include "catalog/running_apps_monitor.h"
#include "catalog/system_item_learner.h"
#include "catalog/system_item_ledger_store.h"
#include "hiding/controller/hiding_controller.h"
#include "menubar/menu_session_monitor.h"
#include "menubar/os_version_flags.h"
#include "notifications/notification_reactor.h"
#include "notifications/notification_revealer.h"
#include "opening/item_opener.h"
#include "opening/open_strategy_store.h"
#include "panel/panel_coordinator.h"
#include "personalise/app_editor_handoff.h"
#include "personalise/app_editor_popover.h"
#include "personalise/panel_rename_model.h"
#include "pictures/bundle_glyph_provider.h"
#include "pictures/captured_image_provider.h"
#include "pictures/item_image_cache.h"
#include "recording_mechanism.h"
#include "runtime/user_defaults.h"
#include "settings/app_updater.h"
#include "settings/onboarding_window_controller.h"
#include "settings/settings_window_controller.h"
#include "shortcuts/hot_key_center.h"
#include "support/log_capture.h"
#include "support/observer_checks.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace app_launch_test {

using testing::RecordingMechanism;
using Releases = std::vector<ReleaseReason>;

// Pressed with key code 4 by the show-all test, which expects exactly one delivered hot-key press,
// so this set has to equal the combination the program registers for showing all icons.
constexpr uint64_t kShowAllModifiers = SimModifier::control | SimModifier::option | SimModifier::command;

// Each test builds simulated Macs on the runtime's home directory, starts the program in them, and
// drives simulated time with `advance` and `runUntilIdle` from the runtime fixture.
class AppLaunchTest : public testing::RuntimeTest {
protected:
    // One launch's world, delegate and recording mechanism; assigning `Run{}` drops all three so
    // the next launch on the same home starts from a fresh world. `process()` dereferences the
    // delegate and so needs a started run.
    struct Run {
        std::shared_ptr<SimWorld> world;
        std::shared_ptr<AppDelegate> delegate;
        std::shared_ptr<RecordingMechanism> mechanism;

        AppProcess& process() const { return *delegate->process(); }
        UserDefaults& defaults() const { return *world->platform().standardDefaults; }
    };

    // Starts a world on this test's home and the program in it; `held` are the modifiers held while it
    // launches, and `arrange` changes the world before the program starts.
    Run launch(uint64_t held = 0, testing::WorldBuilder builder = testing::WorldBuilder(),
               const std::function<void(SimWorld&)>& arrange = {}) {
        // Builds the world first so `arrange` can change it before anything in the program reads
        // it.
        Run run;
        run.world = builder.build(runtime().home());
        if (arrange) {
            arrange(*run.world);
        }
        run.mechanism = std::make_shared<RecordingMechanism>();
        // The recording mechanism reports that it moves icons exactly when the simulated macOS
        // would use the separator mechanism, so code that branches on moving icons behaves as it
        // would on that version.
        run.mechanism->iconsMove =
            OSVersionFlags::of(*run.world->platform().operatingSystem).usesSeparatorMechanism();
        // Modifiers must be down before the program starts, because the launch reads them (option
        // held picks safe mode); they are cleared right after so later key events are not
        // affected.
        run.world->setModifierFlags(held);
        run.delegate = OmbrixMain::start(run.world->platform(), run.mechanism);
        run.world->launchOwnApplication();
        run.world->setModifierFlags(0);
        // Lets every task the launch queued finish before the test looks at the program.
        runUntilIdle();
        return run;
    }

    // Mail, with one icon whose menu opens, running on macOS `major`; the catalog has read the bar.
    Run launchWithMail(int major) {
        Run run = launch(0, testing::WorldBuilder().version(major).app(
                                testing::AppBuilder("com.example.mail", "Mail")
                                    .regular()
                                    .item(testing::ItemBuilder().menu({"Check Mail"}))));
        // Five simulated seconds give the catalog time to read the bar, so `mailItem` can find the
        // icon afterwards.
        advance(seconds(5));
        return run;
    }
    // Returns the first item in the catalog's current snapshot owned by the mail bundle, or
    // nothing when the catalog has not seen it yet.
    std::optional<MenuBarItem> mailItem(Run& run) {
        for (const MenuBarItem& item : run.process().environment->catalog()->snapshot().items) {
            if (item.owner.bundleID == "com.example.mail") {
                return item;
            }
        }
        return std::nullopt;
    }

    // The process dies without an orderly termination (a crash, a forced kill).
    void crash(Run& run) {
        // SIGKILL gives the program no chance to run its termination path, so the clean-exit flag
        // it wrote as false at launch stays false and the next launch counts an unclean exit.
        run.world->sendSignal(run.world->ownPID(), SIGKILL);
        runUntilIdle();
        ASSERT_TRUE(run.world->ownProcessEnded());
        // Drops the dead run's objects before any relaunch on the same home.
        run = Run{};
    }
};

TEST_F(AppLaunchTest, ANormalLaunchIsAnAgentAndAQuitRecordsACleanExit) {
    testing::LogCapture log(true);
    Run run = launch();
    // The accessory policy is how macOS runs an agent app, with no Dock icon.
    EXPECT_EQ(run.world->platform().application->activationPolicy(), ActivationPolicy::accessory);
    EXPECT_EQ(run.delegate->launchMode(), AppDelegate::LaunchMode::normal);
    EXPECT_FALSE(run.process().environment->startedSafe());
    EXPECT_EQ(run.mechanism->installs(), 1);
    // A running session is recorded as not clean; only an orderly termination flips the flag to
    // true.
    EXPECT_EQ(run.defaults().boolValue(UncleanExitLedger::kCleanExitKey), false);
    EXPECT_TRUE(run.process().signals->isInstalled());
    // The show-all combination is the first hot key registered, so it gets id 1.
    EXPECT_EQ(run.process().hotKeys->id(showAllCombo), 1u);
    EXPECT_TRUE(run.process().settings.updater->started());
    EXPECT_GE(run.world->loginItemRecord().statusReads, 1);
    EXPECT_FALSE(run.delegate->applicationShouldTerminateAfterLastWindowClosed());
    // The controllers built so far are built and started: the running apps are known and the
    // permissions are polled.
    const AppEnvironment& environment = *run.process().environment;
    EXPECT_TRUE(environment.running()->pid("com.apple.finder").has_value());
    EXPECT_TRUE(environment.permissions()->isPolling());
    EXPECT_TRUE(environment.preferences() && environment.barOrder() && environment.known() &&
                environment.privacyGuard() && environment.systemItems());

    // Terminating through the simulated application runs will-terminate and the exit hook and ends
    // the process with status 0.
    run.world->platform().application->terminate();
    EXPECT_TRUE(run.process().quitRequested.load());
    EXPECT_TRUE(run.world->ownProcessEnded());
    EXPECT_EQ(run.world->ownExitStatus(), 0);
    EXPECT_EQ(run.defaults().boolValue(UncleanExitLedger::kCleanExitKey), true);
    // Will-terminate releases, and the application's exit runs the exit hook, which releases again.
    EXPECT_EQ(run.mechanism->releases(), (Releases{ReleaseReason::termination, ReleaseReason::termination}));
    EXPECT_TRUE(log.logged("quit asked: quitting now"));
    EXPECT_TRUE(log.logged("terminating: releasing"));
    EXPECT_TRUE(log.logged("terminating: released, session recorded clean"));

    // The next launch finds the clean exit: no safe start.
    run = Run{};
    advance(seconds(30));
    Run next = launch();
    EXPECT_FALSE(next.process().environment->startedSafe());
    // The clean flag the quit wrote means the new launch adds nothing to the unclean-exit list,
    // which stays an empty array.
    EXPECT_EQ(next.defaults().array(UncleanExitLedger::kUncleanExitsKey), PropertyListArray{});
}

TEST_F(AppLaunchTest, TheLaunchStartsTheWatchdogOnTheProcessMechanism) {
    int heartbeats = 0;
    std::function<bool()> installedCheck;
    // Every seam the watchdog uses is replaced: the uptime follows the simulated clock, the
    // heartbeat install is only counted, and the periodic check is captured so the test can run it
    // by hand.
    Watchdog::Seams seams;
    seams.uptimeNanos = [this] { return static_cast<uint64_t>(now().sinceOrigin.count()); };
    seams.wallMillis = [] { return int64_t{1'700'000'000'000}; };
    seams.installHeartbeat = [&](std::function<void()>) { ++heartbeats; };
    seams.installCheck = [&](std::function<bool()> check) { installedCheck = std::move(check); };
    seams.captureContext = []() -> std::optional<TraceContext> { return std::nullopt; };
    seams.startTraceThread = [](TraceContext, int64_t, int64_t, Watchdog::TraceReason,
                                std::shared_ptr<TraceSignals>) { return false; };
    // Reaching `exitNow` fails the test, because with no expanded divider the watchdog has no
    // reason to end the process.
    seams.exitNow = [](int) { FAIL() << "no divider is expanded, so nothing may exit"; };
    std::shared_ptr<Watchdog> watchdog = Watchdog::make(std::move(seams));
    advance(seconds(60));

    std::shared_ptr<SimWorld> world = testing::WorldBuilder().build(runtime().home());
    auto mechanism = std::make_shared<RecordingMechanism>();
    // Passing the watchdog makes the program install its heartbeat and check on this recording
    // mechanism instead of making its own.
    std::shared_ptr<AppDelegate> delegate = OmbrixMain::start(world->platform(), mechanism, watchdog);
    world->launchOwnApplication();
    runUntilIdle();
    // The launch installs the heartbeat exactly once.
    EXPECT_EQ(heartbeats, 1);
    ASSERT_TRUE(installedCheck);

    // The main thread stays silent past the limit while hiding is held: the stall releases the
    // process's mechanism.
    mechanism->engaged = true;
    // The captured heartbeat never runs, so 2.5 s of simulated silence is past the watchdog's
    // limit, and the hand-run check releases with the watchdog reason exactly once.
    advance(milliseconds(2500));
    installedCheck();
    EXPECT_EQ(mechanism->releases(), (Releases{ReleaseReason::watchdog}));

    // An update in progress marks the watchdog, and its end clears the mark.
    delegate->process()->environment->prepareForUpdate();
    // The environment's update preparation sets the watchdog's atomic flag, and `updateEnded`
    // clears it again.
    EXPECT_TRUE(watchdog->installingUpdate.load());
    delegate->process()->environment->updateEnded();
    EXPECT_FALSE(watchdog->installingUpdate.load());
    world->platform().application->terminate();
}

// The crashes happen at about t and t+100 s, and the third launch comes at about t+400 s, so both
// unclean ends fall inside the 600 s window and the third launch starts safe.
TEST_F(AppLaunchTest, TwoUncleanExitsWithin600SecondsStartSafe) {
    testing::LogCapture log(true);
    Run run = launch();
    crash(run);
    advance(seconds(100));
    // The second launch sees only the first crash: one unclean exit is recorded but is not enough
    // for a safe start.
    run = launch();  // follows one unclean exit: counted, not yet a loop
    EXPECT_FALSE(run.process().environment->startedSafe());
    crash(run);
    advance(seconds(300));
    run = launch();
    EXPECT_EQ(run.delegate->launchMode(), AppDelegate::LaunchMode::normal);
    EXPECT_TRUE(run.process().environment->startedSafe());
    EXPECT_TRUE(log.logged("starting safe: the last runs ended uncleanly"));
    // Both unclean ends are kept in the ledger, which is what the safe-start decision counts.
    EXPECT_EQ(run.defaults().array(UncleanExitLedger::kUncleanExitsKey)->size(), 2u);
}

TEST_F(AppLaunchTest, OptionHeldAtLaunchStartsSafeWhileTheLedgerStillCounts) {
    // Option held during launch selects safe mode directly, with no crash history.
    Run run = launch(SimModifier::option);
    EXPECT_EQ(run.delegate->launchMode(), AppDelegate::LaunchMode::safe);
    EXPECT_TRUE(run.process().environment->startedSafe());
    // Even in safe mode the session is marked not clean, and the fresh home has no unclean exits,
    // so the list is empty.
    EXPECT_EQ(run.defaults().boolValue(UncleanExitLedger::kCleanExitKey), false);
    EXPECT_EQ(run.defaults().array(UncleanExitLedger::kUncleanExitsKey), PropertyListArray{});
}

// The program is started but its application never finishes launching, so the quit comes first.
TEST_F(AppLaunchTest, AQuitBeforeLaunchFinishedRecordsNoCleanExit) {
    auto world = testing::WorldBuilder().build(runtime().home());
    auto mechanism = std::make_shared<RecordingMechanism>();
    auto delegate = OmbrixMain::start(world->platform(), mechanism);
    world->platform().application->terminate();
    EXPECT_TRUE(world->ownProcessEnded());
    // The clean-exit key is absent, not false: the ledger writes nothing until the launch has
    // finished.
    EXPECT_EQ(world->platform().standardDefaults->object(UncleanExitLedger::kCleanExitKey), std::nullopt);
}

TEST_F(AppLaunchTest, SigtermReleasesHidingAtOnceAndEndsTheProcessThroughTheOrderlyTermination) {
    Run run = launch();
    // Taken before the signal so the test can check the process ended within 2 simulated seconds.
    const Instant sent = now();
    run.world->sendSignal(run.world->ownPID(), SIGTERM);
    runUntilIdle();
    EXPECT_TRUE(run.world->ownProcessEnded());
    EXPECT_LT(now() - sent, seconds(2));
    EXPECT_EQ(run.world->ownExitStatus(), 0);
    // The signal handler releases at once with the signal reason, then the orderly termination
    // releases twice, as a quit does.
    EXPECT_EQ(run.mechanism->releases(),
              (Releases{ReleaseReason::signal, ReleaseReason::termination, ReleaseReason::termination}));
    EXPECT_EQ(run.defaults().boolValue(UncleanExitLedger::kCleanExitKey), true);
    // The forced end finds the process gone and does nothing.
    advance(seconds(3));
    EXPECT_EQ(run.mechanism->releases().size(), 3u);
}

TEST_F(AppLaunchTest, ShowAllShortcutBeforeTheEnvironmentReleasesForTheEmergency) {
    auto world = testing::WorldBuilder().build(runtime().home());
    auto mechanism = std::make_shared<RecordingMechanism>();
    // Started without `launchOwnApplication`, so the environment does not exist yet when the
    // shortcut arrives.
    auto delegate = OmbrixMain::start(world->platform(), mechanism);
    delegate->showAllIconsHotKey();
    // With no environment to pause hiding, the shortcut falls back to an emergency release and
    // latches the mechanism's stop.
    EXPECT_EQ(mechanism->releases(), Releases{ReleaseReason::emergency});
    EXPECT_TRUE(mechanism->isStopLatched());
}

TEST_F(AppLaunchTest, ShowAllShortcutAfterTheEnvironmentPausesHidingForThePerson) {
    Run run = launch();
    // The key goes through the simulated hot key system, so this also checks that the registered
    // combination matches.
    run.world->keyDown(4, kShowAllModifiers);
    runUntilIdle();
    EXPECT_EQ(run.world->hotKeyPressesDelivered(), 1);
    // The person's pause, not the emergency release the shortcut makes before the environment exists.
    EXPECT_EQ(run.mechanism->releases(), Releases{ReleaseReason::user});
    EXPECT_EQ(run.delegate->process()->environment->hiding()->state(),
              HidingController::State::inactive(HidingController::PauseReason::userPaused()));
}

// Two Macs side by side in one host: the panel's "Change Icon…" in one reaches that program's hand-off
// and opens that program's name and icon editor, never the other's.
TEST_F(AppLaunchTest, EachProgramsPanelOpensItsOwnEditor) {
    // Each world gets its own subfolder of the home, so the two programs share no defaults or
    // files.
    std::vector<std::shared_ptr<SimWorld>> worlds;
    std::vector<std::shared_ptr<AppDelegate>> programs;
    for (const char* mac : {"left", "right"}) {
        worlds.push_back(
            testing::WorldBuilder()
                .app(testing::AppBuilder("com.example.mail", "Mail").regular().item(testing::ItemBuilder()))
                .build(runtime().home() / mac));
        programs.push_back(
            OmbrixMain::start(worlds.back()->platform(), std::make_shared<RecordingMechanism>()));
        worlds.back()->launchOwnApplication();
    }
    // Lets both programs finish launching and their catalogs read the mail icon.
    advance(seconds(5));
    AppProcess& left = *programs[0]->process();
    AppProcess& right = *programs[1]->process();
    ASSERT_TRUE(left.editorHandoff && right.editorHandoff && left.editorPopover && right.editorPopover);
    // Only the left program's panel is asked; the hand-off serial counts the requests each program
    // received.
    left.environment->panel()->onOpenSettingsHandler(
        PanelViewModel::SettingsDestination::changeIcon("com.example.mail", "Mail"));
    EXPECT_EQ(left.editorHandoff->serial(), 1);
    EXPECT_EQ(right.editorHandoff->serial(), 0) << "the other program's hand-off was asked";
    // The popover opens some time after the hand-off, so two seconds pass before checking it.
    advance(seconds(2));
    EXPECT_TRUE(left.editorPopover->isOpen("com.example.mail"));
    EXPECT_EQ(right.editorPopover->state().openOwnerID(), std::nullopt)
        << "the other program's editor opened";
}

TEST_F(AppLaunchTest, ReopenShowsOnboardingUntilItIsCompletedThenSettingsOnItsLastTab) {
    {
        auto world = testing::WorldBuilder().build(runtime().home());
        // Started with no mechanism and never launched, so reopen is handled before the
        // environment exists.
        auto delegate = OmbrixMain::start(world->platform(), nullptr);
        EXPECT_TRUE(delegate->applicationShouldHandleReopen(false));  // before the environment exists
        // Before the environment exists, reopen answers true and shows nothing.
        EXPECT_EQ(delegate->process()->settings.onboarding->timesShown(), 0);
    }
    Run run = launch();
    auto& settings = run.process().settings;
    // The launch itself shows onboarding once, because no completed version is stored.
    EXPECT_EQ(settings.onboarding->timesShown(), 1);  // launch: onboarding never completed
    // While onboarding is not completed, reopen shows it again and answers false, so the count
    // rises to 2.
    EXPECT_FALSE(run.delegate->applicationShouldHandleReopen(false));
    EXPECT_EQ(settings.onboarding->timesShown(), 2);

    // Storing a completed onboarding version makes the next reopen open settings instead, and the
    // onboarding count stays at 2.
    run.defaults().set(OnboardingWindowController::kCompletedVersionKey, int64_t{1});
    run.world->reopenOwnApplication();
    EXPECT_EQ(settings.onboarding->timesShown(), 2);
    EXPECT_TRUE(settings.settingsWindow->selection()->isWindowOpen());
    EXPECT_EQ(settings.settingsWindow->selection()->tab(), SettingsTab::general);
}

TEST_F(AppLaunchTest, OnMacOS27TheSystemItemLearnerStartsAfterTheCatalogAndLearnsTheBar) {
    struct Case {
        int major;
        bool learns;
    };
    // Only on macOS 27 does the learner start and write the battery item into the system items
    // ledger; on 26 it is built but stays idle.
    for (const Case c : {Case{26, false}, Case{27, true}}) {
        SCOPED_TRACE(c.major);
        Run run =
            launch(0, testing::WorldBuilder()
                          .version(c.major, 2)
                          .systemItem(testing::ItemBuilder().identifier("com.apple.menuextra.battery")));
        // The learner starts after the catalog, so a second passes before the check.
        advance(seconds(1));
        const AppEnvironment& environment = *run.process().environment;
        ASSERT_TRUE(environment.systemItemLearner());
        EXPECT_EQ(environment.systemItemLearner()->isStarted(), c.learns);
        EXPECT_EQ(environment.systemItems()->ledger().entries.contains("system:battery"), c.learns);
        // Drops this run before the next case launches on the same home.
        run = Run{};
    }
}

TEST_F(AppLaunchTest, EveryRunOfTheProgramInEveryMacHasTheOneMechanismOfItsOwnMacOS) {
    struct Case {
        int major;
        std::string name;
        bool movesIcons;  // and so offers the peek and the system item moves
    };
    // macOS 26 gets the separator mechanism, which moves icons and so also offers the peek and
    // system item moves; macOS 27 gets the other mechanism, which offers neither.
    for (const Case& c : {Case{26, "Separator", true}, Case{27, "MenuBarClientCore", false}}) {
        SCOPED_TRACE(c.major);
        // Two Macs side by side in one host, each running the program.
        std::vector<std::shared_ptr<SimWorld>> worlds;
        std::vector<std::shared_ptr<AppDelegate>> programs;
        // The folder name joins the version and the side, so no two worlds in any case share a
        // home.
        for (const char* mac : {"left", "right"}) {
            worlds.push_back(testing::WorldBuilder()
                                 .version(c.major, 1)
                                 .build(runtime().home() / (std::to_string(c.major) + mac)));
            // No mechanism is passed, so each program makes its own for its macOS.
            programs.push_back(OmbrixMain::start(worlds.back()->platform()));
            worlds.back()->launchOwnApplication();
        }
        runUntilIdle();
        const std::shared_ptr<HidingMechanism> left = programs[0]->process()->sharedMechanism;
        const std::shared_ptr<HidingMechanism> right = programs[1]->process()->sharedMechanism;
        ASSERT_TRUE(left && right);
        // Two programs in one host must not share a mechanism object.
        EXPECT_NE(left, right);
        for (const auto& program : programs) {
            HidingMechanism& mechanism = *program->process()->sharedMechanism;
            EXPECT_EQ(mechanism.name(), c.name);
            EXPECT_EQ(mechanism.movesIcons(), c.movesIcons);
            EXPECT_EQ(mechanism.peekCapability() != nullptr, c.movesIcons);
            EXPECT_EQ(mechanism.systemItemMoves() != nullptr, c.movesIcons);
            // The hiding controller must hold the very object the process holds, not a second one.
            EXPECT_EQ(program->process()->environment->hiding()->mechanism(),
                      program->process()->sharedMechanism)
                << "every caller of a program reaches its mechanism";
            if (c.major < 27) {
                EXPECT_EQ(program->process()->sharedMechanism->availabilityProblem(), std::nullopt)
                    << "each program's divider is made in its own Mac";
            }
        }
        // The person stops hiding in one Mac only.
        left->release(ReleaseReason::user);
        EXPECT_TRUE(left->isStopLatched());
        EXPECT_FALSE(right->isStopLatched());

        // Started again, the program is a new process: the ended run's mechanism, and the stop latched in
        // it, stay with the ended run.
        worlds[0]->sendSignal(worlds[0]->ownPID(), SIGTERM);
        runUntilIdle();
        ASSERT_TRUE(worlds[0]->ownProcessEnded());
        ASSERT_TRUE(worlds[0]->relaunchOwnProcess());
        auto again = OmbrixMain::start(worlds[0]->platform());
        worlds[0]->launchOwnApplication();
        runUntilIdle();
        const std::shared_ptr<HidingMechanism> relaunched = again->process()->sharedMechanism;
        ASSERT_TRUE(relaunched);
        // The relaunched program makes a fresh mechanism, so the stop latched in the ended run
        // does not carry over.
        EXPECT_NE(relaunched, left);
        EXPECT_NE(relaunched, right);
        EXPECT_EQ(relaunched->name(), c.name);
        EXPECT_FALSE(relaunched->isStopLatched());
        if (c.major < 27) {
            EXPECT_EQ(relaunched->availabilityProblem(), std::nullopt) << "its own divider is made";
        }
        // Drops the relaunched program and both originals, then lets their teardown run before the
        // next case builds new worlds.
        again.reset();
        programs.clear();
        runUntilIdle();
    }
}

// The Mac's bundles, counting the reads of the program's own bundle.
class CountingBundles final : public Bundles {
public:
    explicit CountingBundles(std::shared_ptr<Bundles> bundles) : bundles_(std::move(bundles)) {}
    BundleInfo mainBundle() const override {
        // The counter is mutable because the overridden read is const.
        ++mainReads;
        return bundles_->mainBundle();
    }
    BundleLookup bundle(const std::string& path) const override { return bundles_->bundle(path); }
    std::optional<BundleImage> imageAsset(const std::string& name) const override {
        return bundles_->imageAsset(name);
    }
    std::optional<BundleImageResource> imageResource(const std::string& bundlePath,
                                                     const std::string& name) const override {
        return bundles_->imageResource(bundlePath, name);
    }
    std::optional<std::string> textResource(const std::string& name,
                                            const std::string& extension) const override {
        return bundles_->textResource(name, extension);
    }

    mutable int mainReads = 0;

private:
    std::shared_ptr<Bundles> bundles_;
};

TEST_F(AppLaunchTest, EachProgramReadsItsOwnBundleIdentifierAndTheListsOfAppsTakeItFromThere) {
    // Two programs in one host process, each in its own Mac: neither takes the other's identifier.
    for (const std::string identifier : {"com.example.first", "com.example.second"}) {
        SCOPED_TRACE(identifier);
        auto world = testing::WorldBuilder().ownBundleIdentifier(identifier).build(runtime().home());
        auto bundles = std::make_shared<CountingBundles>(world->platform().bundles);
        // A copy of the world's platform with the counting bundles swapped in; the world itself
        // keeps the original source.
        Platform platform = world->platform();
        platform.bundles = bundles;
        auto delegate = OmbrixMain::start(platform);
        world->launchOwnApplication();
        runUntilIdle();
        // Each program takes its identifier from its own main bundle, not from the other program
        // started earlier in this host.
        EXPECT_EQ(delegate->process()->ownBundleID, identifier);

        // Every showing of the Menu Bar Items tab makes a list model of its own; none reads the bundle.
        SettingsWindowController& settings = *delegate->process()->settings.settingsWindow;
        // Each pass goes to another tab first, so showing the menu bar items tab builds a new list
        // model; the read count must not change across that showing.
        for (int showing = 0; showing < 2; ++showing) {
            settings.show(SettingsTab::general);
            runUntilIdle();
            const int read = bundles->mainReads;
            settings.show(SettingsTab::menuBarItems);
            runUntilIdle();
            EXPECT_EQ(bundles->mainReads, read);
        }
        world->platform().application->terminate();
        runUntilIdle();
    }
}

TEST_F(AppLaunchTest, TheOpenStrategyStoreKeepsToTheKeysOfTheRunningMacOS) {
    struct Case {
        int major;
        HidingSystem system;
        std::string versionKey;
    };
    // On 26 the store uses the separator system and its own version key; on 27 it uses the agent
    // system and the plain key, and the launch writes the store's version under the key of the
    // running system.
    for (const Case& c : {Case{26, HidingSystem::separator, "ox.openStrategy.separator.version"},
                          Case{27, HidingSystem::menuBarAgent, "ox.openStrategy.version"}}) {
        SCOPED_TRACE(c.major);
        Run run = launch(0, testing::WorldBuilder().version(c.major, 2));
        const AppEnvironment& environment = *run.process().environment;
        ASSERT_TRUE(environment.strategies());
        EXPECT_EQ(environment.strategies()->system(), c.system);
        EXPECT_EQ(run.defaults().integer(c.versionKey), OpenStrategyStore::kVersion);
        run = Run{};
    }
}

TEST_F(AppLaunchTest, TheMenuSessionMonitorStartsAndBelowMacOS27TheDividerHearsIt) {
    for (int major : {26, 27}) {
        SCOPED_TRACE(major);
        // The program's own mechanism: below macOS 27 the divider, which comes with its neighbours.
        Run run;
        run.world = testing::WorldBuilder().version(major).build(runtime().home());
        run.delegate = OmbrixMain::start(run.world->platform());
        run.world->launchOwnApplication();
        runUntilIdle();
        const AppEnvironment& environment = *run.process().environment;
        ASSERT_TRUE(environment.sessions());
        EXPECT_TRUE(environment.sessions()->isRunning());
        // The 10 ms advance puts the notification strictly after this instant, so
        // `foreignMenuBegan(before)` can only be true if the notification was heard.
        const Instant before = now();
        advance(std::chrono::milliseconds(10));
        run.world->postDistributedNotification(
            MenuSessionMonitor::notificationName(MenuSessionMonitor::TrackingKind::begin));
        runUntilIdle();
        EXPECT_TRUE(environment.sessions()->foreignMenuBegan(before));
        const std::shared_ptr<DividerNeighbours>& neighbours = run.process().dividerNeighbours;
        // Neighbours exist only below 27, and only they also record the foreign menu.
        ASSERT_EQ(neighbours != nullptr, major < 27);
        EXPECT_EQ(neighbours && neighbours->foreignMenuBegan(before).has_value(), major < 27);
        run = Run{};
    }
}

TEST_F(AppLaunchTest, TheOpenerIsBuiltAndAnUpdateTheShowAllShortcutOrTerminationCancelsWhatItOpens) {
    enum class Trigger { update, showAll, termination };
    for (int major : {26, 27}) {
        for (Trigger trigger : {Trigger::update, Trigger::showAll, Trigger::termination}) {
            SCOPED_TRACE(::testing::Message() << major << " " << static_cast<int>(trigger));
            Run run = launch(0, testing::WorldBuilder().version(major));
            const std::shared_ptr<AppEnvironment> environment = run.process().environment;
            const std::shared_ptr<ItemOpener> opener = environment->opener();
            ASSERT_TRUE(opener);
            MenuBarItem item;
            // The item is owned by the program's own process, so the open stays under way long
            // enough for the trigger to find it busy.
            item.pid = run.world->ownPID();
            item.owner.name = "Ombrix";
            // Shared so the completion callback can store the outcome whatever the lifetime of
            // this frame.
            auto outcome = std::make_shared<std::optional<ItemOpener::OpenOutcome>>();
            spawn(opener->open(item, ItemOpener::Action::primary, false),
                  [outcome](ItemOpener::OpenOutcome value) { *outcome = std::move(value); });
            // The trigger comes while the open is under way.
            bool busyBefore = false;
            bool busyAfter = true;
            // Posted to the main loop so the trigger runs after `spawn` has begun the open, while
            // the opener is still busy.
            Runtime::current().mainLoop().post([&] {
                busyBefore = opener->isBusy();
                switch (trigger) {
                    case Trigger::update:
                        environment->prepareForUpdate();
                        break;
                    case Trigger::showAll:
                        run.delegate->showAllIconsHotKey();
                        break;
                    case Trigger::termination:
                        run.delegate->applicationWillTerminate();
                        break;
                }
                busyAfter = opener->isBusy();
            });
            runUntilIdle();
            EXPECT_TRUE(busyBefore);
            // The cancel happens within the trigger's call: the opener is no longer busy as soon
            // as the trigger returns.
            EXPECT_FALSE(busyAfter);
            ASSERT_TRUE(outcome->has_value());
            EXPECT_EQ(**outcome, ItemOpener::OpenOutcome::of(ItemOpener::OpenOutcome::Kind::cancelled));
            if (trigger == Trigger::update) {
                // Ends the suspension the update trigger began, before the run is dropped.
                environment->updateEnded();
            }
            run = Run{};
        }
    }
}

// A quit ends the process, and with it every reading of the bar: an app that puts an icon in the bar
// after the program released its own is neither read nor pictured by the program that ended.
TEST_F(AppLaunchTest, NothingReadsOrPicturesTheBarOnceTheProgramTerminates) {
    // Runs for macOS 15 and 27, one version on each side of the mechanism split.
    for (int major : {15, 27}) {
        SCOPED_TRACE(major);
        testing::LogCapture log(true);
        Run run = launchWithMail(major);
        // A scan logged before termination shows that reading was running, so the silence
        // afterwards means something.
        ASSERT_TRUE(log.logged("scan "));
        run.delegate->applicationWillTerminate();
        runUntilIdle();
        // Clears everything logged so far, so only lines from after termination are counted.
        log.clear();
        run.world->launch(testing::AppBuilder("com.example.notes", "Notes")
                              .item(testing::ItemBuilder().autosaveName("main"))
                              .spec());
        // Ten simulated minutes after a new app adds an icon: no scan or capture line may appear.
        advance(seconds(600));
        EXPECT_EQ(log.count([](const LogEntry& entry) {
            return entry.message.starts_with("scan ") || entry.message.starts_with("capture (");
        }),
                  0u)
            << log.text();
        run = Run{};
    }
}

TEST_F(AppLaunchTest, TheOpenerOpensAnAppsIconThroughItsStrategies) {
    for (int major : {26, 27}) {
        SCOPED_TRACE(major);
        Run run = launchWithMail(major);
        const std::shared_ptr<AppEnvironment> environment = run.process().environment;
        const std::optional<MenuBarItem> mail = mailItem(run);
        ASSERT_TRUE(mail);
        auto outcome = std::make_shared<std::optional<ItemOpener::OpenOutcome>>();
        spawn(environment->opener()->open(*mail, ItemOpener::Action::primary, false),
              [outcome](ItemOpener::OpenOutcome value) { *outcome = std::move(value); });
        // Ten seconds cover the opener trying its strategies; on failure the outcome's text is
        // printed.
        advance(seconds(10));
        ASSERT_TRUE(outcome->has_value());
        EXPECT_EQ((*outcome)->kind, ItemOpener::OpenOutcome::Kind::opened) << (*outcome)->text;
        run = Run{};
    }
}

TEST_F(AppLaunchTest, ThePanelOpensAnIconThroughTheProgramsOpener) {
    testing::LogCapture log(true);
    Run run = launchWithMail(27);
    const std::shared_ptr<AppEnvironment> environment = run.process().environment;
    const std::optional<MenuBarItem> mail = mailItem(run);
    ASSERT_TRUE(mail);
    std::vector<std::string> failures;
    // The subscription is kept for the whole test; dropping it would stop failures from being
    // collected.
    Subscription failed = environment->panel()->model()->addOpenFailedObserver(
        [&](std::string text) { failures.push_back(std::move(text)); });
    environment->panel()->model()->openItem(*mail, PanelViewModel::OpenAction::primary);
    advance(seconds(10));
    EXPECT_TRUE(failures.empty());
    const std::vector<LogEntry> entries = log.entries();
    // The log names the strategy that opened the icon; this one must be the one that presses a
    // hidden icon.
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const LogEntry& entry) {
        return entry.message.find("opened by pressHidden") != std::string::npos;
    }));
    run = Run{};
}

TEST_F(AppLaunchTest, TheRevealerAndTheReactorStartWiredToTheChevronAndThePrivacyGuard) {
    for (int major : {26, 27}) {
        SCOPED_TRACE(major);
        Run run = launch(0, testing::WorldBuilder().version(major));
        const AppEnvironment& environment = *run.process().environment;
        ASSERT_TRUE(environment.revealer() && environment.reactor());
        EXPECT_TRUE(environment.revealer()->isStarted());
        // Below 27 the chevron is the revealer's proxy host once it connected.
        EXPECT_NE(environment.revealer()->busyReason(), "the chevron has no window");

        // An app that shows in the menu bar on a notification keeps the privacy guard watching.
        environment.preferences()->editPanelConfig([](PanelConfig& config) {
            config.appOverrides["com.example.mail"].badge =
                BadgeSetting{.reaction = ReactionChoice::showInMenuBar};
        });
        runUntilIdle();
        EXPECT_TRUE(environment.privacyGuard()->hasClient(PrivacyGuard::Client::reactions));
        run = Run{};
    }
}

TEST_F(AppLaunchTest, HidingARunningAppSettlesAndHoldsOnBothMechanisms) {
    for (int major : {26, 27}) {
        SCOPED_TRACE(major);
        Run run = launch(
            0, testing::WorldBuilder().version(major).app(
                   testing::AppBuilder("com.example.mail", "Mail").regular().item(testing::ItemBuilder())));
        // Gives the catalog time to read the mail icon before it is hidden.
        advance(seconds(5));
        run.process().environment->preferences()->setHiddenOwnerIDs({"com.example.mail"});
        // Returns only when the controller stops asking to apply again.
        runUntilIdle();
        EXPECT_TRUE(run.mechanism->engaged);
        EXPECT_EQ(run.process().environment->hiding()->state().kind, HidingController::State::Kind::active);
        advance(seconds(10));
        // Ten seconds later the mechanism is still engaged, so hiding holds rather than being
        // applied once and undone.
        EXPECT_TRUE(run.mechanism->engaged);
        run = Run{};
    }
}

TEST_F(AppLaunchTest, ThePanelCanRenameItsApps) {
    Run run = launch();
    const AppEnvironment& environment = *run.process().environment;
    ASSERT_TRUE(environment.panel() && environment.panel()->model());
    // The panel's rename model must be the concrete rename model type.
    EXPECT_NE(dynamic_cast<PanelRenameModel*>(environment.panel()->model()->rename()), nullptr);
}

TEST_F(AppLaunchTest, TheItemImageCacheLivesInApplicationSupportAndInMemoryWithoutIt) {
    for (bool hasSupport : {true, false}) {
        SCOPED_TRACE(hasSupport);
        // Application Support is set before the program starts, because the cache picks its
        // directory at launch.
        Run run = launch(0, testing::WorldBuilder(),
                         [hasSupport](SimWorld& world) { world.setHasApplicationSupport(hasSupport); });
        const AppEnvironment& environment = *run.process().environment;
        ASSERT_TRUE(environment.imageCache() && environment.images() && environment.bundleGlyphs());
        std::optional<std::filesystem::path> expected;
        if (hasSupport) {
            // With Application Support the cache lives in a versioned folder under it; without it
            // the directory is empty and the cache stays in memory.
            expected = run.world->platform().fileSystem->fileSystemRepresentation(
                run.world->platform().fileSystem->homeDirectory() +
                "/Library/Application Support/com.velmorn.ombrix/ItemImages/v1");
        }
        EXPECT_EQ(environment.imageCache()->directory(), expected);
        // The capture coordinator loaded the stored pictures at its start and told the views.
        EXPECT_TRUE(environment.imageCache()->isLoaded());
        // The stored pictures being loaded raises the image revision at least once, which tells
        // the views to draw again.
        EXPECT_GE(environment.images()->revision(), 1);
        run = Run{};
    }
}

TEST_F(AppLaunchTest, TheViewsDrawTheCapturedPictureElseTheBundleGlyphElseTheAppIcon) {
    constexpr const char* kLauncher = "com.setapp.DesktopClient.SetappLauncher";
    constexpr const char* kLauncherPath = "/Applications/SetappLauncher.app";
    // Both cases are run, because the bundle glyph is drawn only while Screen Recording is
    // allowed.
    for (bool screenRecording : {true, false}) {
        SCOPED_TRACE(screenRecording);
        Run run = launch(0,
                         testing::WorldBuilder().app(testing::AppBuilder(kLauncher, "SetappLauncher")
                                                         .signedBy(kLauncher, "MEHY5QF425")
                                                         .agent()
                                                         .items(1)),
                         [&](SimWorld& world) {
                             // The launcher's own bar glyph: a 32 × 28 block in a 44 px canvas for 22 pt.
                             Image canvas = *Image::create(44, 44).image;
                             for (int y = 0; y < 28; ++y) {
                                 for (int x = 0; x < 32; ++x) {
                                     canvas.setPixel(x + 2, y + 2, Rgba8{0, 0, 0, 255});
                                 }
                             }
                             world.setBundleImageResource(kLauncherPath, "status-icon",
                                                          BundleImageResource{22, 22, {{44, 44, canvas}}});
                             world.setScreenCaptureAllowed(screenRecording);
                         });
        const AppEnvironment& environment = *run.process().environment;
        std::optional<MenuBarItem> launcher;
        for (const MenuBarItem& item : environment.catalog()->snapshot().items) {
            if (item.owner.bundleID == kLauncher) {
                launcher = item;
            }
        }
        ASSERT_TRUE(launcher);
        CapturedImageProvider& images = *environment.images();
        // The bundle glyph was read at launch and is drawn only while Screen Recording is allowed.
        ASSERT_TRUE(environment.bundleGlyphs()->glyph(*launcher)) << "read at launch";
        // The glyph was read in both cases, but it is offered for drawing only when Screen
        // Recording is allowed.
        EXPECT_EQ(images.bundleImage(*launcher, 22).has_value(), screenRecording);
        EXPECT_EQ(images.hasPicture(*launcher), screenRecording);

        // A picture stored for the icon wins over both, and the panel draws again when it is told.
        CachedGlyph captured;
        // A 40 × 32 image at scale 2, filled with one colour so its pixels can be compared
        // exactly.
        captured.image = *Image::create(40, 32, 2).image;
        captured.image.fill(Rgba8{200, 40, 40, 255});
        captured.scale = 2;
        captured.capturedAt = Date::fromTimeIntervalSince1970(1'768'478'400);
        // The fingerprint is built from the catalog's item count for the app and the app's frame
        // size, as the cache expects for a picture it will use.
        captured.fingerprint = GlyphFingerprint::make(
            static_cast<int>(environment.catalog()->itemCount(*launcher)),
            launcher->appFrame ? std::optional<Size>(launcher->appFrame->size) : std::nullopt);
        environment.imageCache()->store(captured, launcher->id);
        // Once stored, the captured picture takes precedence over both the bundle glyph and the
        // app icon.
        EXPECT_TRUE(images.image(*launcher, 22).hasSamePixels(captured.image));
        const int64_t generation = environment.panel()->model()->observationGeneration();
        // Raising the revision makes the panel model observe again, which bumps its generation by
        // exactly one.
        images.raiseRevision();
        runUntilIdle();
        EXPECT_EQ(environment.panel()->model()->observationGeneration(), generation + 1);
        run = Run{};
    }
}

TEST_F(AppLaunchTest, StartingTheEnvironmentAgainReturnsTheSameOneWhateverTheFlag) {
    Run run = launch();
    auto first = run.process().environment;
    // Starting the environment again returns the existing one even with the safe flag set, and
    // that one stays not safe.
    EXPECT_EQ(startEnvironment(run.delegate->process(), true), first);
    EXPECT_FALSE(first->startedSafe());
}

TEST_F(AppLaunchTest, AnUpdateSuspensionEndsOnce60SecondsAfterItsFirstStart) {
    Run run = launch();
    auto environment = run.process().environment;
    testing::LogCapture log(true);
    // With no suspension in force, ending an update logs nothing.
    environment->updateEnded();  // none in force: nothing
    EXPECT_TRUE(log.lines().empty());

    environment->prepareForUpdate();
    advance(seconds(30));
    // A second prepare at 30 s does not restart the deadline: it still counts from the first
    // start.
    environment->prepareForUpdate();
    EXPECT_TRUE(environment->isPreparedForUpdate());
    advance(seconds(29));
    // At 59 s from the first start the suspension still holds; at 61 s it has ended.
    EXPECT_TRUE(environment->isPreparedForUpdate());
    advance(seconds(2));
    EXPECT_FALSE(environment->isPreparedForUpdate());
    // The deadline logs one line that hiding resumes and one line that the update ended without
    // quitting.
    EXPECT_EQ(log.count([](const LogEntry& e) {
        return e.message == "the update did not quit Ombrix within 60 s: hiding resumes";
    }),
              1u);
    EXPECT_EQ(log.count([](const LogEntry& e) {
        return e.message.starts_with("the update ended without quitting");
    }),
              1u);
    // After another two minutes there is still exactly one update-ended line, so the suspension
    // ends only once.
    advance(seconds(120));
    EXPECT_EQ(log.count([](const LogEntry& e) { return e.message.starts_with("the update ended"); }), 1u);
}

TEST_F(AppLaunchTest, AQuitDuringTheUpdateDeadlineKeepsHidingFromResuming) {
    Run run = launch();
    auto environment = run.process().environment;
    testing::LogCapture log(true);
    environment->prepareForUpdate();
    // Asked to quit during the update, the program answers to terminate now.
    EXPECT_EQ(run.delegate->applicationShouldTerminate(), TerminateReply::now);
    // 61 s is past the 60 s deadline, yet the quit keeps the suspension in force and hiding does
    // not resume.
    advance(seconds(61));
    EXPECT_TRUE(environment->isPreparedForUpdate());
    EXPECT_FALSE(log.contains("hiding resumes"));
}

TEST_F(AppLaunchTest, TheUpdatersEventsReachTheEnvironment) {
    Run run = launch();
    auto& updater = *run.process().settings.updater;
    // The updater's will-install event reaches the environment through the main loop, so the test
    // runs until idle before checking.
    updater.willInstallUpdate(UpdateItem{"2.1"});
    runUntilIdle();
    EXPECT_TRUE(run.process().environment->isPreparedForUpdate());
    updater.updateCycleAborted(UpdateCycleError{"OXUpdateErrorDomain", 4007, "cancelled"});
    runUntilIdle();
    EXPECT_FALSE(run.process().environment->isPreparedForUpdate());

    // Each event reaches every observer, not only the environment, until its subscription ends.
    struct Case {
        const char* what;
        // A pointer to the updater's member function that adds an observer for this event.
        Subscription (AppUpdater::*add)(std::function<void()>, Executor);
        std::function<void(AppUpdater&)> tell;
    };
    const Case cases[] = {
        {"prepare", &AppUpdater::addPrepareForUpdateObserver,
         [](AppUpdater& u) { u.willInstallUpdate(UpdateItem{"2.1"}); }},
        {"ended", &AppUpdater::addUpdateEndedObserver,
         [](AppUpdater& u) {
             u.updateCycleAborted(UpdateCycleError{"OXUpdateErrorDomain", 4007, "cancelled"});
         }},
    };
    // For each event, the helper subscribes through the member function, then sends the event and
    // runs the loop, expecting every observer to hear it until its subscription is dropped.
    for (const Case& c : cases) {
        testing::expectObserversHearUntilDropped(
            c.what,
            [&](std::function<void()> heard) { return (updater.*c.add)(heard, Executor::mainLoop()); },
            [&] {
                c.tell(updater);
                runUntilIdle();
            });
    }
}

}  // namespace app_launch_test
}  // namespace
}  // namespace ombrix
