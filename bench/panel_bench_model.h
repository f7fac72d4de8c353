// A panel model over a simulated Mac with `hidden` hidden apps, each with one icon in the bar, for the
// panel's benchmarks: the catalog reads one fixed reading and the hiding mechanism hides nothing, so the
// model's work is all that is measured.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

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

namespace ombrix::bench {

// Hands out one fixed reading of the bar.
class FixedReadings final : public MenuBarCatalog::Readings {
public:
    // Keeps the snapshot it is given; every later read hands out a copy of this same value.
    explicit FixedReadings(MenuBarSnapshot snapshot) : snapshot_(std::move(snapshot)) {}
    BarContext barContext() override { return {}; }
    // Ignores the bar context, so each scan the catalog makes sees the same bar and no rebuild is
    // caused by a changed reading.
    Task<MenuBarSnapshot> read(BarContext) override { co_return snapshot_; }
    // No status windows and no drawn PIDs are reported, whatever is asked.
    Task<std::vector<uint32_t>> statusWindowsInBar() override { co_return std::vector<uint32_t>{}; }
    Task<std::optional<std::vector<pid_t>>> drawnPIDs() override { co_return std::nullopt; }

private:
    MenuBarSnapshot snapshot_;
};

// Hides nothing itself: the rebuild reads only the controller's state.
class IdleMechanism final : public HidingMechanism {
public:
    // Every query answers as if nothing is engaged, held or latched, and apply returns a default
    // outcome without acting.
    std::string name() const override { return "idle"; }
    std::optional<std::string> availabilityProblem() const override { return std::nullopt; }
    bool isEngaged() const override { return false; }
    bool isStopLatched() const override { return false; }
    Task<ApplyOutcome> apply(HidingTarget) override { co_return ApplyOutcome{}; }
    bool holds(const HidingTarget&) const override { return false; }
    void release(ReleaseReason) override {}
    void clearStopLatch() override {}
    void install() override {}
    // The own icon is always reported as drawn.
    Task<OwnIconAnswer> ownIconProblem() override { co_return OwnIconAnswer::drawn(); }
    std::vector<std::string> diagnosticLines() const override { return {}; }
    void barMayHaveChanged(BarChange) override {}
};

// Builds the whole service stack in its constructor and keeps each service alive as a public
// member, so benchmarks can reach the model, runtime, world and preferences directly.
class PanelBenchModel {
public:
    // `adjust` may add services before the model is made.
    explicit PanelBenchModel(int hidden,
                             const std::function<void(PanelViewModel::Services&)>& adjust = nullptr) {
        // `home` and `runtime` are declared before `world`, so both exist when this body runs and
        // the world's files go under the temporary folder.
        world = SimWorld::make(SimScenarioPresets::crowdedMac(OSVersion{26, 4, 0}, 1, hidden, hidden),
                               home.path());
        Platform platform = world->platform();
        const OSVersionFlags flags = OSVersionFlags::of(*platform.operatingSystem);

        MenuBarSnapshot snapshot;
        snapshot.isStable = true;
        double x = 0;
        for (const RunningApplicationRef& app : platform.workspace->runningApplications()) {
            const std::optional<std::string> bundleID = app->bundleIdentifier();
            // Only the preset's own apps become items: those without a bundle ID, the program's
            // own process and any ID not starting with the prefix are skipped.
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
            // `x` grows before use, so the first item's first coordinate is 24, the second's 48,
            // the third's 72.
            item.drawnFrame = Rect(x += 24, 0, 22, 24);
            snapshot.items.push_back(item);
            // `owners` is a set, so a repeated bundle ID counts once here even though it adds a
            // second item to the snapshot.
            owners.insert(*bundleID);
        }

        // The list starts observing before the monitor is made from it, and the monitor starts
        // before the catalog that reads it is made.
        list = RunningApplicationList::make(platform.workspace);
        list->startObserving();
        running = RunningAppsMonitor::make(platform.workspace, RunningAppsMonitor::sourceOf(list),
                                           {world->ownPID(), "com.velmorn.ombrix"}, flags);
        running->start();
        known = KnownOwnersStore::make(platform.standardDefaults, platform.application);
        MenuBarCatalog::Services catalogServices;
        catalogServices.readings = std::make_shared<FixedReadings>(snapshot);
        catalogServices.workspace = platform.workspace;
        catalogServices.ownPID = world->ownPID();
        catalog = MenuBarCatalog::make(running, known, flags, catalogServices);
        catalog->requestScan("bench", false);
        preferences = std::make_shared<Preferences>(platform.standardDefaults, flags);
        // Every included owner is marked hidden, so each should get one cell in the panel.
        preferences->setHiddenOwnerIDs(owners);
        HidingController::Services hidingServices;
        // The controller gets the idle mechanism, so its state changes without anything in the
        // simulated bar being hidden.
        hidingServices.mechanism = std::make_shared<IdleMechanism>();
        hiding = HidingController::make(catalog, preferences, known, running, nullptr, flags, hidingServices);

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
        // Runs after every default is set, so `adjust` can replace any of them as well as add
        // services.
        if (adjust) {
            adjust(services);
        }
        model = PanelViewModel::make(services, flags);
        // Drains the virtual runtime so work queued by the scan request and the new services
        // settles before any benchmark reads the model.
        runtime.runUntilIdle();
    }

    // The model holds one cell per hidden app.
    bool isComplete(int hidden) const {
        // Both counts must agree: with `hidden` 10 but only 9 matching apps in the world, this is
        // false even when the model holds 9 cells.
        return model->orderedCells().size() == owners.size() &&
               owners.size() == static_cast<std::size_t>(hidden);
    }

    // Members are destroyed in reverse order, so the model and services go first and the runtime
    // and temporary folder last.
    TemporaryFolder home{"ombrix-bench"};
    VirtualRuntime runtime;
    std::shared_ptr<SimWorld> world;
    std::set<std::string> owners;
    std::shared_ptr<RunningApplicationList> list;
    std::shared_ptr<RunningAppsMonitor> running;
    std::shared_ptr<KnownOwnersStore> known;
    std::shared_ptr<MenuBarCatalog> catalog;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<HidingController> hiding;
    std::shared_ptr<PanelViewModel> model;
};

}  // namespace ombrix::bench
