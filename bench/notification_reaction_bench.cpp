// How soon a person sees a hidden app after its Dock badge rose: the whole program on a Mac of 4, 10 and
// 20 apps hiding one badge app that shows itself in the menu bar on a notification, measured in virtual
// time from the badge change to the app's icon judged shown (macOS 27) or its proxy drawn beside the
// chevron (macOS 26). The floor is the steps the reaction cannot skip: the wait for the Dock poll's next
// read, from the change to the last read before it plus the poll's 2 s pace with the panel closed (the
// phase the run hit, seen from the monitor's count of Dock reads, not from the reaction), the showing's
// 1 s quiet wait after its request and, on 27, the simulated Mac's redraw of the icon once the lease lifts
// the restriction, the judgement's 1 s settle and its two more readings. It fails above 1.2 times that
// floor.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "app/app_delegate.h"
#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/ombrix_main.h"
#include "config/preferences.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"
#include "notifications/notification_monitor.h"
#include "notifications/notification_revealer.h"
#include "render/render_setup.h"
#include "runtime/files.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"

namespace {
namespace notification_reaction_bench {

using ombrix::seconds;

constexpr const char* kBadgeApp = "com.example.badger";
// The program's launch and its first readings of the Dock settle before the badge changes; over the
// last stretch of it, longer than the poll's pace, the clock moves in fine steps to see when the Dock
// was last read.
constexpr ombrix::Duration kSettle = seconds(12);
constexpr ombrix::Duration kPhaseWatch = ombrix::milliseconds(2500);
constexpr ombrix::Duration kFineStep = ombrix::milliseconds(1);
// Past this the reaction counts as failed.
constexpr ombrix::Duration kGiveUp = seconds(30);
constexpr ombrix::Duration kStep = ombrix::milliseconds(10);

// With the panel closed the monitor reads the Dock every 2 s.
constexpr double kPollPaceMs = 2000;
// A showing begins no sooner than this after its request.
constexpr double kQuietWaitMs = 1000;
// On 27, a drawn icon settles this long before the judgement's good readings, taken this often; the
// judgement needs three of them.
constexpr double kSettleMs = 1000;
constexpr double kReadingMs = 30;
constexpr double kReadings = 3;
// The reaction may take this much longer than its floor.
constexpr double kGoalRatio = 1.2;

// From the badge change: the wait for the poll's next read (`pollWaitMs`), the quiet wait and, on 27, the
// agent's redraw of the icon (`redrawMs`) and the judgement.
double mandatedMs(int major, double pollWaitMs, double redrawMs) {
    const double judgement = major >= 27 ? redrawMs + kSettleMs + (kReadings - 1) * kReadingMs : 0;
    return pollWaitMs + kQuietWaitMs + judgement;
}

ombrix::SimScenario badgeMac(int major, int apps) {
    ombrix::SimScenario scenario;
    scenario.version = ombrix::OSVersion{major, 0, 0};
    ombrix::SimDisplaySpec display;
    display.size = ombrix::Size{2560, 1440};
    scenario.displays.push_back(display);
    for (int i = 0; i < apps; ++i) {
        ombrix::SimAppSpec app;
        app.bundleIdentifier = "com.example.app" + std::to_string(i);
        app.name = "App" + std::to_string(i);
        app.kind = ombrix::SimAppKind::agent;
        ombrix::SimItemSpec item;
        item.picture.symbol = "circle";
        app.items.push_back(item);
        scenario.apps.push_back(app);
    }
    ombrix::SimAppSpec badger;
    badger.bundleIdentifier = kBadgeApp;
    badger.name = "Badger";
    badger.kind = ombrix::SimAppKind::regular;
    ombrix::SimItemSpec item;
    item.picture.symbol = "bell";
    badger.items.push_back(item);
    scenario.apps.push_back(badger);
    return scenario;
}

void BM_NotificationReaction(benchmark::State& state) {
    const int major = static_cast<int>(state.range(0));
    const int apps = static_cast<int>(state.range(1));
    ombrix::render::initialize();
    double reactionMs = 0;
    double pollWaitMs = 0;
    double pollPhaseMs = 0;
    double redrawMs = 0;
    for (auto _ : state) {
        ombrix::TemporaryFolder home("ombrix-bench");
        ombrix::VirtualRuntime runtime;
        auto world = ombrix::SimWorld::make(badgeMac(major, apps), home.path());
        const ombrix::Platform platform = world->platform();
        const ombrix::OSVersionFlags flags = ombrix::OSVersionFlags::of(*platform.operatingSystem);
        {
            // The person hides Badger and chose to see it in the menu bar on a notification.
            ombrix::Preferences preferences(platform.standardDefaults, flags);
            preferences.setHiddenOwnerIDs({kBadgeApp});
            preferences.editPanelConfig([](ombrix::PanelConfig& config) {
                ombrix::BadgeSetting badge;
                badge.reaction = ombrix::ReactionChoice::showInMenuBar;
                config.appOverrides[kBadgeApp].badge = badge;
            });
        }
        auto context = std::make_shared<ombrix::ProgramContext>();
        ombrix::SharedMechanism mechanism = ombrix::AppProcess::makeSharedMechanism(platform, flags, context);
        std::shared_ptr<ombrix::AppDelegate> program =
            ombrix::OmbrixMain::start(platform, mechanism, nullptr, context);
        world->launchOwnApplication();
        runtime.advance(kSettle - kPhaseWatch);
        const std::shared_ptr<ombrix::AppEnvironment>& environment = program->process()->environment;
        const std::shared_ptr<ombrix::NotificationRevealer> revealer =
            environment ? environment->revealer() : nullptr;
        const std::shared_ptr<ombrix::NotificationMonitor> monitor =
            environment ? environment->notifications() : nullptr;
        if (!revealer || !monitor) {
            state.SkipWithError("the program has no revealer or no notification monitor");
            return;
        }
        // When the monitor last began a read of the Dock before the change.
        auto dockReads = [&monitor] { return monitor->dockWalks() + monitor->dockRereads(); };
        std::optional<ombrix::Instant> lastRead;
        const ombrix::Instant changeAt = runtime.now() + kPhaseWatch;
        for (int64_t reads = dockReads(); runtime.now() < changeAt;) {
            runtime.advance(kFineStep);
            if (dockReads() != reads) {
                reads = dockReads();
                lastRead = runtime.now();
            }
        }
        if (!lastRead) {
            state.SkipWithError("the monitor did not read the Dock at its pace before the change");
            return;
        }

        world->setDockBadge("/Applications/Badger.app", "1");
        const ombrix::Instant changed = runtime.now();
        std::optional<ombrix::Instant> requested;
        while (revealer->counts().shown == 0 && runtime.now() - changed < kGiveUp) {
            runtime.advance(kStep);
            if (const auto showing = revealer->showing(kBadgeApp); showing && !requested) {
                requested = showing->requestedAt;
            }
        }
        if (revealer->counts().shown == 0 || !requested) {
            state.SkipWithError("the badge app was never shown");
            return;
        }
        reactionMs = ombrix::toMilliseconds(runtime.now() - changed);
        pollWaitMs = ombrix::toMilliseconds(*requested - changed);
        pollPhaseMs = kPollPaceMs - ombrix::toMilliseconds(changed - *lastRead);
        redrawMs = ombrix::toMilliseconds(world->restrictionSwitches().redrawDelay);
        program.reset();
    }
    state.counters["apps"] = apps;
    state.counters["reaction_ms"] = reactionMs;
    const double mandated = mandatedMs(major, pollPhaseMs, redrawMs);
    state.counters["poll_wait_ms"] = pollWaitMs;
    state.counters["poll_phase_ms"] = pollPhaseMs;
    state.counters["mandated_ms"] = mandated;
    state.counters["ratio_to_mandated"] = reactionMs / mandated;
    if (reactionMs > kGoalRatio * mandated) {
        state.SkipWithError("the badge app was shown later than its required steps allow");
    }
}

BENCHMARK(BM_NotificationReaction)
    ->Args({27, 4})
    ->Args({27, 10})
    ->Args({27, 20})
    ->Args({26, 4})
    ->Args({26, 10})
    ->Args({26, 20})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace notification_reaction_bench
}  // namespace
