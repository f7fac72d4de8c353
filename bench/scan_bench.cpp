// A full scan of every running app's status items on crowded Macs of three sizes, on virtual time, against
// the least time any dealing of the same reads to the scanner's lanes could take (sim/sim_read_floor.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "menubar/menu_bar_scanner.h"
#include "menubar/running_application_list.h"
#include "runtime/files.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_read_floor.h"
#include "sim/sim_scenario_presets.h"
#include "sim/sim_world.h"

namespace {
namespace scan_bench {

using ombrix::Duration;
using ombrix::MenuBarScanner;

// A scan, the first at launch among them, may take this much longer than its floor: what is left to the
// dealing of reads whose times nothing tells before they are made.
constexpr double kGoalRatio = 1.2;

double inMilliseconds(Duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A crowded Mac of `state.range(0)` apps, `state.range(1)` of them with items drawn in the bar. Each
// iteration scans with a fresh scanner memory, as at launch, then once more with what that scan learnt, as
// every later change of the bar asks for. Both are told what a reading of the bar tells: which apps have
// icons drawn, and how many.
void BM_ScanAppsCrowdedMac(benchmark::State& state) {
    const int appCount = static_cast<int>(state.range(0));
    const int withItems = static_cast<int>(state.range(1));
    ombrix::VirtualRuntime runtime;
    ombrix::TemporaryFolder home("ombrix-bench");
    const ombrix::SimScenario scenario =
        ombrix::SimScenarioPresets::crowdedMac(ombrix::OSVersion{15, 4, 0}, 1, appCount, withItems);
    auto world = ombrix::SimWorld::make(scenario, home.path());
    ombrix::Platform platform = world->platform();
    auto list = ombrix::RunningApplicationList::make(platform.workspace);
    list->startObserving();
    runtime.runUntilIdle();
    MenuBarScanner scanner(platform.accessibility, list);
    const std::vector<MenuBarScanner::RunningApp> apps = MenuBarScanner::runningApps(*list);

    // The apps with items are drawn, as the status windows would say.
    std::vector<std::pair<pid_t, std::optional<std::string>>> running;
    std::set<pid_t> drawn;
    MenuBarScanner::DrawnIcons drawnIcons;
    for (const ombrix::SimStatusItemView& item : world->screen().items) {
        drawn.insert(item.ownerPID);
        ++drawnIcons[item.ownerPID];
    }
    for (const MenuBarScanner::RunningApp& app : apps) {
        running.emplace_back(app.pid, app.bundleID);
    }
    const std::vector<ombrix::SimReadFloor::ModelApp> model =
        ombrix::SimReadFloor::modelApps(scenario, *world, running, drawn);
    if (static_cast<int>(apps.size()) < appCount) {
        state.SkipWithError(fmt::format("{} apps running, {} asked for", apps.size(), appCount).c_str());
        return;
    }
    ombrix::SimReadFloor::ScanModel floors(model);
    const ombrix::SimReadFloor::ModelScan launchFloor = floors.next();
    const ombrix::SimReadFloor::ModelScan repeatFloor = floors.next();

    double launchRatio = 0;
    double repeatRatio = 0;
    Duration launchTime{0};
    Duration repeatTime{0};
    for (auto _ : state) {
        scanner.memory() = {};
        ombrix::Instant before = runtime.now();
        MenuBarScanner::ScanResult launch = scanner.scanApps(apps, drawn, drawnIcons);
        launchTime = runtime.now() - before;
        before = runtime.now();
        MenuBarScanner::ScanResult repeat = scanner.scanApps(apps, drawn, drawnIcons);
        repeatTime = runtime.now() - before;
        if (launch.records.size() != launchFloor.appsWithItems ||
            repeat.records.size() != repeatFloor.appsWithItems) {
            state.SkipWithError(fmt::format("read {} and {} apps with items where {} and {} answer in time",
                                            launch.records.size(), repeat.records.size(),
                                            launchFloor.appsWithItems, repeatFloor.appsWithItems)
                                    .c_str());
            return;
        }
        // The worst iteration counts (on virtual time every iteration gives the same figure).
        launchRatio = std::max(launchRatio, inMilliseconds(launchTime) / inMilliseconds(launchFloor.floor));
        repeatRatio = std::max(repeatRatio, inMilliseconds(repeatTime) / inMilliseconds(repeatFloor.floor));
    }
    state.counters["apps"] = appCount;
    state.counters["apps_with_items"] = withItems;
    state.counters["launch_ms"] = inMilliseconds(launchTime);
    state.counters["launch_floor_ms"] = inMilliseconds(launchFloor.floor);
    state.counters["launch_ratio"] = launchRatio;
    state.counters["repeat_ms"] = inMilliseconds(repeatTime);
    state.counters["repeat_floor_ms"] = inMilliseconds(repeatFloor.floor);
    state.counters["repeat_ratio"] = repeatRatio;
    if (launchRatio > kGoalRatio || repeatRatio > kGoalRatio) {
        state.SkipWithError(fmt::format("the scans took {:.2f} and {:.2f} times their floors, more than {}",
                                        launchRatio, repeatRatio, kGoalRatio)
                                .c_str());
    }
}
BENCHMARK(BM_ScanAppsCrowdedMac)
    ->Args({ombrix::SimScenarioPresets::kCrowdedMacApps,
            ombrix::SimScenarioPresets::kCrowdedMacAppsWithItems})
    ->Args({120, 60})
    ->Args({240, 120})
    ->Unit(benchmark::kMillisecond);

}  // namespace scan_bench
}  // namespace
