// The menu bar catalog on crowded Macs of three sizes, on virtual time with the simulated apps' answer
// times: what a full read costs the person, what a layout-only request answered by the cheap comparison
// costs, and what an unchanged bar costs per minute. The floors come from the read model of
// sim/sim_read_floor.h and from the fixed waits and timers of the catalog and its change observer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "catalog/known_owners_store.h"
#include "catalog/menu_bar_catalog.h"
#include "catalog/running_apps_monitor.h"
#include "catalog/scanner_readings.h"
#include "menubar/menu_bar_change_observer.h"
#include "menubar/menu_bar_scanner.h"
#include "menubar/os_version_flags.h"
#include "menubar/running_application_list.h"
#include "menubar/screen_geometry.h"
#include "runtime/files.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_call_counter.h"
#include "sim/sim_read_floor.h"
#include "sim/sim_scenario_presets.h"
#include "sim/sim_world.h"

namespace {
namespace catalog_bench {

using ombrix::Duration;
using ombrix::MenuBarCatalog;
using ombrix::seconds;

// A full read pauses at least once before it re-reads the bar to see that it holds still.
constexpr Duration kSettlePause = seconds(0.12);
// The change observer's backup loop reports every 10 s; a layout-only request more than 5 s after the
// last read reads the bar, so an unchanged bar is read that often. Below macOS 27 the status windows
// are also polled every 2 s.
constexpr Duration kBackupPeriod = seconds(10);
constexpr Duration kStatusWindowPoll = seconds(2);
// Window list reads one full read needs below macOS 27: the first, one re-read, and the one after the scan.
constexpr int kWindowListReadsPerRead = 3;
constexpr Duration kMinute = seconds(60);
constexpr Duration kStep = ombrix::milliseconds(1);
constexpr int kIterations = 5;
// A full read, the first at launch among them, may take this much longer than its floor: what is left
// to the dealing of reads whose times nothing tells before they are made.
constexpr double kReadGoalRatio = 1.2;

double inMilliseconds(Duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The messages that reached the apps whose items are read; the menu bar agent's, which the macOS 27
// reads of the drawn items cost, are not among them.
uint64_t messagesToApps(const ombrix::SimCallCounter& counter, std::optional<pid_t> agent) {
    uint64_t sum = 0;
    for (const auto& [pid, count] : counter.messagesByPID()) {
        sum += pid == agent ? 0 : count;
    }
    return sum;
}

// The catalog over a crowded Mac of `major`, `apps` running apps, `withItems` of them with items.
class CatalogWorld {
public:
    CatalogWorld(int major, int apps, int withItems) : major_(major), home_("ombrix-bench") {
        const ombrix::OSVersion version{major, 0, 0};
        const ombrix::OSVersionFlags flags(version);
        scenario_ = ombrix::SimScenarioPresets::crowdedMac(version, 1, apps, withItems);
        world_ = ombrix::SimWorld::make(scenario_, home_.path());
        ombrix::Platform platform = counter_->wrap(world_->platform());
        list_ = ombrix::RunningApplicationList::make(platform.workspace);
        list_->startObserving();
        running_ =
            ombrix::RunningAppsMonitor::make(platform.workspace, ombrix::RunningAppsMonitor::sourceOf(list_),
                                             {world_->ownPID(), "com.velmorn.ombrix"}, flags);
        running_->start();
        auto known = ombrix::KnownOwnersStore::make(platform.standardDefaults, platform.application);
        auto geometry =
            std::make_shared<ombrix::ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
        ombrix::MenuBarScanner::BarSources sources =
            ombrix::MenuBarScanner::BarSources::over(platform, geometry, flags, world_->ownPID());
        scanner_ = std::make_shared<ombrix::MenuBarScanner>(platform.accessibility, list_, sources);
        MenuBarCatalog::Services services;
        services.readings = std::make_shared<ombrix::ScannerReadings>(ombrix::ScannerReadings::Services{
            scanner_, geometry, platform.windowList, platform.accessibility, platform.workspace,
            platform.displays, std::make_shared<ombrix::ProgramContext>(), flags});
        services.workspace = platform.workspace;
        services.makeChangeObserver = [observed = ombrix::MenuBarChangeObserver::Services{
                                           platform.accessibility, platform.workspace, platform.windowList,
                                           geometry, flags}](std::function<void()> onChange) {
            return ombrix::MenuBarChangeObserver::make(observed, std::move(onChange));
        };
        services.ownPID = world_->ownPID();
        catalog_ = MenuBarCatalog::make(running_, known, flags, services);
        runtime_.runUntilIdle();
    }
    ~CatalogWorld() {
        catalog_.reset();
        runtime_.runUntilIdle();
    }
    CatalogWorld(const CatalogWorld&) = delete;
    CatalogWorld& operator=(const CatalogWorld&) = delete;

    // The model of the reads, with the apps with items drawn.
    ombrix::SimReadFloor::ScanModel model() const {
        std::vector<std::pair<pid_t, std::optional<std::string>>> running;
        for (const ombrix::MenuBarScanner::RunningApp& app : ombrix::MenuBarScanner::runningApps(*list_)) {
            if (app.pid != world_->ownPID()) {
                running.emplace_back(app.pid, app.bundleID);
            }
        }
        // Below 27 every status window names its app; on 27 the agent draws only the icons on screen.
        std::set<pid_t> drawn;
        for (const ombrix::SimStatusItemView& item : world_->screen().items) {
            if (major_ < 27 || item.isOnScreen) {
                drawn.insert(item.ownerPID);
            }
        }
        return ombrix::SimReadFloor::ScanModel(
            ombrix::SimReadFloor::modelApps(scenario_, *world_, running, drawn));
    }
    std::optional<pid_t> agentPID() const { return world_->pidOf("com.apple.MenuBarAgent"); }

    // Asks for a read and waits for it to be handled: its virtual time, or none after a minute.
    std::optional<Duration> request(const std::string& reason, bool layoutOnly) {
        const int64_t before = catalog_->scanCount();
        const ombrix::Instant start = runtime_.now();
        catalog_->requestScan(reason, layoutOnly);
        runtime_.runUntilIdle();
        while (catalog_->isScanning() || catalog_->scanCount() == before) {
            if (runtime_.now() - start > kMinute || (!catalog_->isScanning() && layoutOnly)) {
                break;
            }
            runtime_.advance(kStep);
        }
        if (catalog_->scanCount() == before && !layoutOnly) {
            return std::nullopt;
        }
        return runtime_.now() - start;
    }

    ombrix::VirtualRuntime& runtime() { return runtime_; }
    ombrix::SimWorld& world() { return *world_; }
    const ombrix::SimCallCounter& counter() const { return *counter_; }
    MenuBarCatalog& catalog() { return *catalog_; }

private:
    int major_;
    ombrix::VirtualRuntime runtime_;
    ombrix::TemporaryFolder home_;
    std::shared_ptr<ombrix::SimCallCounter> counter_ = ombrix::SimCallCounter::make();
    ombrix::SimScenario scenario_;
    std::shared_ptr<ombrix::SimWorld> world_;
    std::shared_ptr<ombrix::RunningApplicationList> list_;
    std::shared_ptr<ombrix::RunningAppsMonitor> running_;
    std::shared_ptr<ombrix::MenuBarScanner> scanner_;
    std::shared_ptr<MenuBarCatalog> catalog_;
};

// macOS 15 and 27, each with crowded Macs of 115 apps (16 with items), 120 (60) and 240 (120).
void crowdedMacs(benchmark::internal::Benchmark* bench) {
    for (int major : {15, 27}) {
        bench->Args({major, ombrix::SimScenarioPresets::kCrowdedMacApps,
                     ombrix::SimScenarioPresets::kCrowdedMacAppsWithItems});
        bench->Args({major, 120, 60});
        bench->Args({major, 240, 120});
    }
    bench->Iterations(1)->Unit(benchmark::kMillisecond);
}

// Five full reads in a row, each followed by a layout-only request that the cheap comparison must answer
// without reading. Every read's figure is reported; its floor is one settle pause and the least time its
// app reads take.
void BM_CatalogFullReadAndShortcut(benchmark::State& state) {
    const int major = static_cast<int>(state.range(0));
    const int apps = static_cast<int>(state.range(1));
    const int withItems = static_cast<int>(state.range(2));
    for (auto _ : state) {
        CatalogWorld world(major, apps, withItems);
        ombrix::SimReadFloor::ScanModel model = world.model();
        double worstRatio = 0;
        for (int i = 1; i <= kIterations; ++i) {
            std::optional<Duration> full = world.request("bench", false);
            if (!full) {
                state.SkipWithError(fmt::format("read {} was not handled within a minute", i).c_str());
                return;
            }
            const Duration floor = kSettlePause + model.next().floor;
            const int64_t scans = world.catalog().scanCount();
            std::optional<Duration> shortcut = world.request("menu bar changed", true);
            if (world.catalog().scanCount() != scans) {
                state.SkipWithError(
                    fmt::format("the layout-only request after read {} read the bar", i).c_str());
                return;
            }
            const double ratio = inMilliseconds(*full) / inMilliseconds(floor);
            worstRatio = std::max(worstRatio, ratio);
            state.counters[fmt::format("read{}_ms", i)] = inMilliseconds(*full);
            state.counters[fmt::format("read{}_floor_ms", i)] = inMilliseconds(floor);
            state.counters[fmt::format("shortcut{}_ms", i)] = shortcut ? inMilliseconds(*shortcut) : -1;
        }
        state.counters["worst_ratio"] = worstRatio;
        state.counters["items"] = static_cast<double>(world.catalog().snapshot().items.size());
        if (worstRatio > kReadGoalRatio) {
            state.SkipWithError(
                fmt::format("a read took {:.2f} times its floor, more than {}", worstRatio, kReadGoalRatio)
                    .c_str());
            return;
        }
    }
}
BENCHMARK(BM_CatalogFullReadAndShortcut)->Apply(crowdedMacs);

// An unchanged bar for a minute after the catalog started and settled: reads, Accessibility messages to
// the apps and window list reads, each against what the timers that must run ask for.
void BM_CatalogIdleMinute(benchmark::State& state) {
    const int major = static_cast<int>(state.range(0));
    const int apps = static_cast<int>(state.range(1));
    const int withItems = static_cast<int>(state.range(2));
    for (auto _ : state) {
        CatalogWorld world(major, apps, withItems);
        world.catalog().start();
        world.runtime().advance(seconds(30));
        const int64_t scansBefore = world.catalog().scanCount();
        const uint64_t messagesBefore = messagesToApps(world.counter(), world.agentPID());
        const uint64_t listReadsBefore = world.counter().windowListReads();
        world.runtime().advance(kMinute);
        const auto scans = static_cast<double>(world.catalog().scanCount() - scansBefore);
        const auto messages =
            static_cast<double>(messagesToApps(world.counter(), world.agentPID()) - messagesBefore);
        const auto listReads = static_cast<double>(world.counter().windowListReads() - listReadsBefore);
        if (scans == 0) {
            state.SkipWithError("an unchanged bar was never read again");
            return;
        }

        // The reads the backup loop asks for, on a scanner that has read the bar several times already.
        ombrix::SimReadFloor::ScanModel model = world.model();
        for (int64_t i = 0; i < scansBefore; ++i) {
            model.next();
        }
        const double readsFloor = kMinute / kBackupPeriod;
        double messagesFloor = 0;
        for (int i = 0; i < static_cast<int>(readsFloor); ++i) {
            messagesFloor += static_cast<double>(model.next().messages);
        }
        const double listReadsFloor =
            major < 27 ? kMinute / kStatusWindowPoll + readsFloor * kWindowListReadsPerRead : 0;
        state.counters["reads_per_min"] = scans;
        state.counters["reads_floor"] = readsFloor;
        state.counters["ax_messages_per_min"] = messages;
        state.counters["ax_messages_floor"] = messagesFloor;
        state.counters["ax_messages_ratio"] = messages / messagesFloor;
        state.counters["window_list_reads_per_min"] = listReads;
        state.counters["window_list_reads_floor"] = listReadsFloor;
    }
}
BENCHMARK(BM_CatalogIdleMinute)->Apply(crowdedMacs);

}  // namespace catalog_bench
}  // namespace
