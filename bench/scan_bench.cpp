#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "menubar/menu_bar_scanner.h"
#include "menubar/running_application_list.h"
#include "runtime/files.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_scenario.h"
#include "sim/sim_scenario_presets.h"
#include "sim/sim_world.h"

namespace {

using ombrix::Duration;
using ombrix::MenuBarScanner;

double inMilliseconds(Duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// What no scheduling of the reads into `lanes` lanes can beat: the longest read, and the total shared
// evenly.
Duration floorOf(const std::vector<Duration>& reads, int lanes) {
    Duration total{0};
    Duration longest{0};
    for (Duration d : reads) {
        total += d;
        longest = std::max(longest, d);
    }
    return std::max(longest, total / lanes);
}

// A full scan of every running app by a scanner that has seen none of them yet, as at launch.
void BM_ScanAppsCrowdedMac(benchmark::State& state) {
    ombrix::VirtualRuntime runtime;
    ombrix::TemporaryFolder home("ombrix-bench");
    auto world = ombrix::SimWorld::make(ombrix::SimScenarioPresets::crowdedMac(ombrix::OSVersion{15, 4, 0}),
                                        home.path());
    ombrix::Platform platform = world->platform();
    auto list = ombrix::RunningApplicationList::make(platform.workspace);
    list->startObserving();
    runtime.runUntilIdle();
    MenuBarScanner scanner(platform.accessibility, list);
    const std::vector<MenuBarScanner::RunningApp> apps = MenuBarScanner::runningApps(*list);

    // Each app's read alone, with the same fresh memory as the full scan.
    std::vector<Duration> reads;
    for (const MenuBarScanner::RunningApp& app : apps) {
        scanner.memory() = {};
        ombrix::Instant before = runtime.now();
        scanner.scanApps({app}, {});
        reads.push_back(runtime.now() - before);
    }
    const Duration floor = floorOf(reads, MenuBarScanner::kMaxConcurrentReads);

    Duration virtualTime{0};
    Duration rescanTime{0};
    std::size_t withItems = 0;
    for (auto _ : state) {
        scanner.memory() = {};
        ombrix::Instant before = runtime.now();
        MenuBarScanner::ScanResult result = scanner.scanApps(apps, {});
        virtualTime = runtime.now() - before;
        withItems = result.records.size();
        benchmark::DoNotOptimize(result);
        // The next scan, as the bar's next change asks for one: apps that never answered and never
        // showed items now wait out their back-off.
        state.PauseTiming();
        before = runtime.now();
        benchmark::DoNotOptimize(scanner.scanApps(apps, {}));
        rescanTime = runtime.now() - before;
        state.ResumeTiming();
    }
    state.counters["apps"] = static_cast<double>(apps.size());
    state.counters["apps_with_items_read"] = static_cast<double>(withItems);
    state.counters["virtual_ms"] = inMilliseconds(virtualTime);
    state.counters["floor_ms"] = inMilliseconds(floor);
    state.counters["longest_read_ms"] = inMilliseconds(*std::max_element(reads.begin(), reads.end()));
    state.counters["ratio_to_floor"] = inMilliseconds(virtualTime) / inMilliseconds(floor);
    state.counters["rescan_virtual_ms"] = inMilliseconds(rescanTime);
}
BENCHMARK(BM_ScanAppsCrowdedMac)->Unit(benchmark::kMillisecond);

}  // namespace
