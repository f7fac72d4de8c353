// The person's "Refresh Icons" on macOS 27, with 3, 6 and 12 hidden apps beside two visible ones: the
// whole program runs in the simulated Mac, hides the apps through the restriction framework, and then
// shows each hidden app in turn to picture it. The time the refresh takes is set against what it must
// wait for: for each hidden app the simulated Mac's completion of the restriction that allows it and its
// delay before it draws an allowed app, the second reading that proves the icon holds still, and the
// second a revealed icon settles. It fails above 1.2 times that: the rest, about 0.13 s an app, is the
// picture pass's own reads of the bar, which the floor leaves out.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/app_delegate.h"
#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/ombrix_main.h"
#include "app/watchdog.h"
#include "host/quiet_watchdog.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"
#include "pictures/capture_coordinator.h"
#include "render/render_setup.h"
#include "runtime/files.h"
#include "runtime/property_list.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_restriction_switches.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"

namespace {
namespace refresh_icons_bench {

using ombrix::Duration;
using ombrix::milliseconds;
using ombrix::seconds;

constexpr const char* kRefreshOwnDomain = "com.velmorn.ombrix";
constexpr const char* kRefreshHiddenOwnersKey = "ox.hiddenOwners";
constexpr int kRefreshVisibleApps = 2;
// Long enough for the launch, the first scans, the first apply and the first pictures to be over.
constexpr Duration kRefreshSettle = seconds(30);
constexpr Duration kRefreshLongest = seconds(120);
constexpr double kRefreshGoal = 1.2;

std::string refreshAppID(int i) {
    return "com.example.refresh" + std::to_string(i);
}

// Apps 0 .. hidden-1 are hidden in the program's defaults as the settings would store them.
ombrix::SimScenario refreshScenario(int hidden) {
    ombrix::SimScenario scenario;
    scenario.version = ombrix::OSVersion{27, 0, 0};
    ombrix::SimDisplaySpec display;
    display.size = ombrix::Size{3008, 1692};
    scenario.displays = {display};
    ombrix::PropertyListArray hiddenOwners;
    for (int i = 0; i < hidden + kRefreshVisibleApps; ++i) {
        ombrix::SimAppSpec app;
        app.bundleIdentifier = refreshAppID(i);
        app.name = "Refresh" + std::to_string(i);
        app.kind = ombrix::SimAppKind::agent;
        ombrix::SimItemSpec item;
        item.picture.symbol = i % 2 == 0 ? "cloud" : "pencil";
        app.items.push_back(item);
        scenario.apps.push_back(app);
        if (i < hidden) {
            hiddenOwners.push_back(ombrix::PropertyListValue(refreshAppID(i)));
        }
    }
    scenario.domains.push_back({kRefreshOwnDomain, kRefreshHiddenOwnersKey, hiddenOwners});
    return scenario;
}

ombrix::Task<void> timedRefresh(std::shared_ptr<ombrix::CaptureCoordinator> captures,
                                std::shared_ptr<std::optional<int>> stored) {
    *stored = co_await captures->refreshIcons();
}

void BM_RefreshIcons(benchmark::State& state) {
    const int hidden = static_cast<int>(state.range(0));
    ombrix::render::initialize();
    const ombrix::SimScenario scenario = refreshScenario(hidden);
    const ombrix::SimRestrictionSwitches restriction;
    // Per hidden app: the restriction that allows it in force and the app drawn, the second reading that
    // shows it still, the settle.
    const Duration perApp = restriction.completionDelay + restriction.allowedDrawDelay +
                            ombrix::CaptureCoordinator::kSettleInterval +
                            ombrix::CaptureCoordinator::kDrawnSettle;
    const double mandatedMs = static_cast<double>(hidden) * ombrix::toSeconds(perApp) * 1000;
    double refreshMs = 0;
    int stored = 0;
    for (auto _ : state) {
        ombrix::TemporaryFolder home("ombrix-bench");
        ombrix::VirtualRuntime runtime;
        auto world = ombrix::SimWorld::make(scenario, home.path());
        ombrix::Platform platform = world->platform();
        const ombrix::OSVersionFlags flags = ombrix::OSVersionFlags::of(*platform.operatingSystem);
        auto context = std::make_shared<ombrix::ProgramContext>();
        ombrix::SharedMechanism mechanism = ombrix::AppProcess::makeSharedMechanism(platform, flags, context);
        std::shared_ptr<ombrix::AppDelegate> program =
            ombrix::OmbrixMain::start(platform, mechanism, ombrix::quietWatchdog(), context);
        world->launchOwnApplication();
        runtime.advance(kRefreshSettle);
        const std::shared_ptr<ombrix::AppEnvironment> environment = program->process()->environment;
        if (!environment || !environment->captures()) {
            state.SkipWithError("the program did not build its environment");
            return;
        }

        auto result = std::make_shared<std::optional<int>>();
        const ombrix::Instant start = runtime.now();
        ombrix::spawn(timedRefresh(environment->captures(), result));
        while (!result->has_value() && runtime.now() - start < kRefreshLongest) {
            runtime.advance(milliseconds(10));
        }
        if (!result->has_value()) {
            state.SkipWithError("the refresh did not end");
            return;
        }
        refreshMs = ombrix::toSeconds(runtime.now() - start) * 1000;
        stored = **result;
        program.reset();
        runtime.runUntilIdle();
    }
    if (stored < hidden + kRefreshVisibleApps) {
        state.SkipWithError(("the refresh stored " + std::to_string(stored) + " pictures").c_str());
        return;
    }
    state.counters["hidden_apps"] = hidden;
    state.counters["pictures"] = stored;
    state.counters["refresh_ms"] = refreshMs;
    state.counters["mandated_ms"] = mandatedMs;
    state.counters["ratio_to_mandated"] = refreshMs / mandatedMs;
    if (refreshMs > kRefreshGoal * mandatedMs) {
        state.SkipWithError("the refresh took more than 1.2 times what it must wait for");
    }
}

BENCHMARK(BM_RefreshIcons)->Arg(3)->Arg(6)->Arg(12)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace refresh_icons_bench
}  // namespace
