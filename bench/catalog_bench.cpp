#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "catalog/known_owners_store.h"
#include "catalog/menu_bar_catalog.h"
#include "catalog/running_apps_monitor.h"
#include "catalog/scanner_readings.h"
#include "menubar/app_identity_cache.h"
#include "menubar/menu_bar_scanner.h"
#include "menubar/os_version_flags.h"
#include "menubar/running_application_list.h"
#include "menubar/screen_geometry.h"
#include "runtime/files.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_scenario_presets.h"
#include "sim/sim_world.h"

namespace {

using ombrix::MenuBarCatalog;

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// On the crowded Mac of the given major: how much cheaper a layout-only request that the cheap
// comparison answers is than the full scan and publish it saves, in real time per request.
void BM_CatalogShortcutAgainstFullScan(benchmark::State& state) {
    const ombrix::OSVersion version{static_cast<int>(state.range(0)), 0, 0};
    ombrix::VirtualRuntime runtime;
    ombrix::OSVersionFlags::install(version);
    ombrix::TemporaryFolder home("ombrix-bench");
    auto world = ombrix::SimWorld::make(ombrix::SimScenarioPresets::crowdedMac(version), home.path());
    ombrix::Platform platform = world->platform();
    auto list = ombrix::RunningApplicationList::make(platform.workspace);
    list->startObserving();
    auto running =
        ombrix::RunningAppsMonitor::make(platform.workspace, ombrix::RunningAppsMonitor::sourceOf(list),
                                         {world->ownPID(), "com.velmorn.ombrix"});
    running->start();
    auto known = ombrix::KnownOwnersStore::make(platform.standardDefaults, platform.application);
    auto geometry =
        std::make_shared<ombrix::ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
    ombrix::MenuBarScanner::BarSources sources =
        ombrix::MenuBarScanner::BarSources::over(platform, geometry, world->ownPID());
    auto scanner = std::make_shared<ombrix::MenuBarScanner>(platform.accessibility, list, sources);
    MenuBarCatalog::Services services;
    services.readings = std::make_shared<ombrix::ScannerReadings>(ombrix::ScannerReadings::Services{
        scanner, geometry, platform.windowList, platform.accessibility, platform.workspace, platform.displays,
        std::make_shared<ombrix::ProgramContext>()});
    services.ownPID = world->ownPID();
    auto catalog = MenuBarCatalog::make(running, known, services);
    runtime.runUntilIdle();

    double fullMilliseconds = 0;
    double shortcutMilliseconds = 0;
    int64_t shortcutReads = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        catalog->requestScan("bench", false);
        runtime.runUntilIdle();
        fullMilliseconds = millisecondsSince(start);
        const int64_t scans = catalog->scanCount();
        start = std::chrono::steady_clock::now();
        catalog->requestScan("menu bar changed", true);
        runtime.runUntilIdle();
        shortcutMilliseconds = millisecondsSince(start);
        shortcutReads += catalog->scanCount() - scans;
    }
    state.counters["full_scan_ms"] = fullMilliseconds;
    state.counters["shortcut_ms"] = shortcutMilliseconds;
    state.counters["full_to_shortcut"] =
        shortcutMilliseconds > 0 ? fullMilliseconds / shortcutMilliseconds : 0;
    // How many layout-only requests read after all (0 when the shortcut answered every one).
    state.counters["shortcut_reads"] = static_cast<double>(shortcutReads);
    state.counters["items"] = static_cast<double>(catalog->snapshot().items.size());
    catalog.reset();
    ombrix::OSVersionFlags::uninstall();
}
BENCHMARK(BM_CatalogShortcutAgainstFullScan)->Arg(15)->Arg(27)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
