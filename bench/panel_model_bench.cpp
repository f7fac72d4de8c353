// The panel model's rebuild on Macs with 10, 50 and 100 hidden apps: the CPU time of one rebuild of
// every cell from the catalog's snapshot, the preferences and the hiding state, as a share of one frame
// at 60 Hz (the panel rebuilds before every opening and after every change it observes, and a rebuild
// longer than a frame shows as a stutter).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalog/known_owners_store.h"
#include "catalog/menu_bar_catalog.h"
#include "catalog/running_apps_monitor.h"
#include "config/bar_order_memory.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"
#include "menubar/running_application_list.h"
#include "panel/panel_view_model.h"
#include "pictures/item_image_provider.h"
#include "runtime/files.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_scenario_presets.h"
#include "sim/sim_world.h"

namespace {

using namespace ombrix;

// One frame at 60 Hz, in seconds.
constexpr double kFrame = 1.0 / 60.0;

// Hands out one fixed reading of the bar.
class FixedReadings final : public MenuBarCatalog::Readings {
public:
    explicit FixedReadings(MenuBarSnapshot snapshot) : snapshot_(std::move(snapshot)) {}
    BarContext barContext() override { return {}; }
    Task<MenuBarSnapshot> read(BarContext) override { co_return snapshot_; }
    Task<std::vector<uint32_t>> statusWindowsInBar() override { co_return std::vector<uint32_t>{}; }
    Task<std::optional<std::vector<pid_t>>> drawnPIDs() override { co_return std::nullopt; }

private:
    MenuBarSnapshot snapshot_;
};

// Hides nothing itself: the rebuild reads only the controller's state.
class IdleMechanism final : public HidingMechanism {
public:
    std::string name() const override { return "idle"; }
    std::optional<std::string> availabilityProblem() const override { return std::nullopt; }
    bool isEngaged() const override { return false; }
    bool isStopLatched() const override { return false; }
    Task<ApplyOutcome> apply(HidingTarget) override { co_return ApplyOutcome{}; }
    bool holds(const HidingTarget&) const override { return false; }
    void release(ReleaseReason) override {}
    void clearStopLatch() override {}
    void install() override {}
    Task<OwnIconAnswer> ownIconProblem() override { co_return OwnIconAnswer::drawn(); }
    std::vector<std::string> diagnosticLines() const override { return {}; }
    void barMayHaveChanged(BarChange) override {}
};

// One rebuild of a panel of `hidden` apps, each with one icon in the bar.
void BM_PanelRebuild(benchmark::State& state) {
    const int hidden = static_cast<int>(state.range(0));
    TemporaryFolder home("ombrix-bench");
    VirtualRuntime runtime;
    auto world =
        SimWorld::make(SimScenarioPresets::crowdedMac(OSVersion{26, 4, 0}, 1, hidden, hidden), home.path());
    Platform platform = world->platform();
    const OSVersionFlags flags = OSVersionFlags::of(*platform.operatingSystem);

    MenuBarSnapshot snapshot;
    snapshot.isStable = true;
    std::set<std::string> owners;
    double x = 0;
    for (const RunningApplicationRef& app : platform.workspace->runningApplications()) {
        const std::optional<std::string> bundleID = app->bundleIdentifier();
        if (!bundleID || app->processIdentifier() == world->ownPID() ||
            !bundleID->starts_with("com.example.app")) {
            continue;
        }
        MenuBarItem item;
        item.owner.bundleID = bundleID;
        item.owner.name = app->localizedName().value_or(*bundleID);
        item.owner.bundlePath = app->bundlePath();
        item.owner.location = InstallLocation::applications;
        item.id = MenuBarItemKey{*bundleID, "idx:0"};
        item.pid = app->processIdentifier();
        item.drawnFrame = Rect(x += 24, 0, 22, 24);
        snapshot.items.push_back(item);
        owners.insert(*bundleID);
    }

    auto list = RunningApplicationList::make(platform.workspace);
    list->startObserving();
    auto running = RunningAppsMonitor::make(platform.workspace, RunningAppsMonitor::sourceOf(list),
                                            {world->ownPID(), "com.velmorn.ombrix"}, flags);
    running->start();
    auto known = KnownOwnersStore::make(platform.standardDefaults, platform.application);
    MenuBarCatalog::Services catalogServices;
    catalogServices.readings = std::make_shared<FixedReadings>(snapshot);
    catalogServices.workspace = platform.workspace;
    catalogServices.ownPID = world->ownPID();
    auto catalog = MenuBarCatalog::make(running, known, flags, catalogServices);
    catalog->requestScan("bench", false);
    auto preferences = std::make_shared<Preferences>(platform.standardDefaults, flags);
    preferences->setHiddenOwnerIDs(owners);
    HidingController::Services hidingServices;
    hidingServices.mechanism = std::make_shared<IdleMechanism>();
    auto hiding =
        HidingController::make(catalog, preferences, known, running, nullptr, flags, hidingServices);

    PanelViewModel::Services services;
    services.catalog = catalog;
    services.hiding = hiding;
    services.preferences = preferences;
    services.images = std::make_shared<AppIconImageProvider>(platform.workspace);
    services.barOrder = std::make_shared<BarOrderMemory>(platform.standardDefaults);
    services.renderer = std::make_shared<CustomIconRenderer>(platform.symbols, home.path() / "Icons", 2);
    services.program = std::make_shared<ProgramContext>();
    services.workspace = platform.workspace;
    services.application = platform.application;
    services.processes = platform.processes;
    services.symbols = platform.symbols;
    auto model = PanelViewModel::make(services, flags);
    runtime.runUntilIdle();
    if (model->orderedCells().size() != owners.size() || owners.size() != static_cast<std::size_t>(hidden)) {
        state.SkipWithError("the panel does not hold one cell per hidden app");
        return;
    }

    using Clock = std::chrono::steady_clock;
    Clock::duration total{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        model->rebuild();
        total += Clock::now() - start;
    }
    runtime.runUntilIdle();
    state.counters["cells"] = static_cast<double>(model->orderedCells().size());
    state.counters["frame_ratio"] =
        std::chrono::duration<double>(total).count() / static_cast<double>(state.iterations()) / kFrame;
}
BENCHMARK(BM_PanelRebuild)->Arg(10)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
