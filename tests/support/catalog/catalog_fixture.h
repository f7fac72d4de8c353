// A catalog over a simulated Mac whose bar readings are scripted: each read hands out the next scripted
// snapshot (a stable empty one when the script is used up), spends `readTime` on its own queue as the
// scanner does, and can act in the middle of the read.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/known_owners_store.h"
#include "catalog/menu_bar_catalog.h"
#include "catalog/running_apps_monitor.h"
#include "menubar/os_version_flags.h"
#include "menubar/running_application_list.h"
#include "menubar/system_item_units.h"
#include "runtime/runtime.h"
#include "runtime/serial_queue.h"
#include "sim/sim_world.h"
#include "support/log_capture.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix::testing {

class ScriptedReadings final : public MenuBarCatalog::Readings {
public:
    std::deque<MenuBarSnapshot> script;
    Duration readTime = seconds(0.1);
    // Runs once, inside the next read, before it returns.
    std::function<void()> duringRead;
    // Reads wait on the main loop instead of blocking a queue, so the test sees the time between
    // (a cancelled task's wait ends early).
    bool waits = false;
    std::vector<Instant> readStarts;
    int reads = 0;
    int windowChecks = 0;
    int drawnChecks = 0;
    std::vector<uint32_t> windowIDs;
    std::optional<std::vector<pid_t>> pids;

    BarContext barContext() override { return {}; }

    Task<MenuBarSnapshot> read(BarContext) override {
        ++reads;
        readStarts.push_back(Runtime::current().clock().now());
        MenuBarSnapshot reading;
        reading.isStable = true;
        if (!script.empty()) {
            reading = script.front();
            script.pop_front();
        }
        Duration time = readTime;
        std::function<void()> act = std::move(duringRead);
        duringRead = nullptr;
        if (waits) {
            co_await sleepFor(time);
            time = Duration{0};
        }
        auto job = [time, act] {
            Runtime::current().spend(time);
            if (act) {
                act();
            }
            return Runtime::current().clock().date();
        };
        const Date takenAt = co_await queue_.run(std::move(job));
        reading.takenAt = takenAt;
        co_return reading;
    }
    Task<std::vector<uint32_t>> statusWindowsInBar() override {
        ++windowChecks;
        co_return windowIDs;
    }
    Task<std::optional<std::vector<pid_t>>> drawnPIDs() override {
        ++drawnChecks;
        co_return pids;
    }

private:
    SerialQueue queue_{"scripted-readings"};
};

// An item of `bundleID`'s process, drawn at `x` when given.
inline MenuBarItem catalogItem(const std::string& bundleID, pid_t pid, int64_t index = 0,
                               std::optional<double> x = std::nullopt,
                               InstallLocation location = InstallLocation::applications) {
    MenuBarItem item;
    item.owner.bundleID = bundleID;
    item.owner.name = bundleID;
    item.owner.location = location;
    item.id = MenuBarItemKey{bundleID, "idx:" + std::to_string(index)};
    item.pid = pid;
    item.index = index;
    if (x) {
        item.drawnFrame = Rect(*x, 0, 22, 24);
    }
    return item;
}

// A drawn wrapper of `pid` at `x`.
inline DrawnItem drawnItem(pid_t pid, double x, bool isSystem) {
    DrawnItem item;
    item.pid = pid;
    item.frame = Rect(x, 0, 30, 24);
    item.isSystem = isSystem;
    return item;
}

inline MenuBarSnapshot reading(std::vector<MenuBarItem> items, bool stable = true) {
    MenuBarSnapshot snapshot;
    snapshot.items = std::move(items);
    snapshot.isStable = stable;
    return snapshot;
}

class CatalogTest : public WorldTest {
protected:
    void build(const WorldBuilder& builder, OSVersion version = {26, 4}) {
        osVersion.emplace(version);
        // Each world in a home of its own, so that a table of cases starts every case afresh.
        world = builder.build(runtime().home() / ("world" + std::to_string(++worlds)));
        Platform platform = world->platform();
        list = RunningApplicationList::make(platform.workspace);
        list->startObserving();
        running = RunningAppsMonitor::make(platform.workspace, RunningAppsMonitor::sourceOf(list),
                                           {world->ownPID(), "com.velmorn.ombrix"}, *osVersion);
        running->start();
        known = KnownOwnersStore::make(platform.standardDefaults, platform.application);
        readings = std::make_shared<ScriptedReadings>();
        MenuBarCatalog::Services services;
        services.readings = readings;
        services.workspace = platform.workspace;
        services.makeChangeObserver = [this](std::function<void()> onChange) {
            barChanged = std::move(onChange);
            return std::shared_ptr<MenuBarChangeObserver>();
        };
        services.isHidingEngaged = [this] { return engaged; };
        services.ownPID = catalogOwnPID.value_or(world->ownPID());
        services.requestPermissionRead = [this] { ++permissionReads; };
        catalog = MenuBarCatalog::make(running, known, *osVersion, services);
        runUntilIdle();
    }

    std::optional<OSVersionFlags> osVersion;
    std::shared_ptr<SimWorld> world;
    std::shared_ptr<RunningApplicationList> list;
    std::shared_ptr<RunningAppsMonitor> running;
    std::shared_ptr<KnownOwnersStore> known;
    std::shared_ptr<ScriptedReadings> readings;
    std::shared_ptr<MenuBarCatalog> catalog;
    std::function<void()> barChanged;
    // The pid the catalog takes for the program's own; the world's own process when none.
    std::optional<pid_t> catalogOwnPID;
    bool engaged = false;
    int permissionReads = 0;
    int worlds = 0;
    LogCapture log{true};
};

}  // namespace ombrix::testing
