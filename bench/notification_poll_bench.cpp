// A virtual hour of the notification monitor watching 8 hidden apps on a Dock of 10, 30 and 60 tiles,
// with the panel closed and a badge changing now and then: how often it reads the Dock against the pace
// it must keep, and what a walk of the whole Dock and a re-read of the known tiles cost in Accessibility
// messages to the Dock against what the Dock reader's reads need: a walk asks for the Dock's children,
// its list's role and the list's children and reads each tile once; a re-read reads each known tile once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "catalog/running_apps_monitor.h"
#include "config/preferences.h"
#include "menubar/os_version_flags.h"
#include "menubar/running_application_list.h"
#include "notifications/notification_monitor.h"
#include "runtime/files.h"
#include "runtime/observation.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_call_counter.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"

namespace {
namespace notification_poll_bench {

using ombrix::seconds;

constexpr int kHiddenApps = 8;
constexpr double kMinutes = 60;
// With the panel closed the monitor reads every 2 s: 30 reads a minute.
constexpr double kMandatedReadsPerMinute = 30;
constexpr double kMessagesPerWalkBesideTiles = 3;
// The first minute learns the badges and settles the running set; the hour is measured after it.
constexpr ombrix::Duration kSettle = seconds(60);
// A hidden app's badge changes this often, somewhere in the hour.
constexpr ombrix::Duration kBadgeChange = seconds(97);

std::string appName(int i) {
    return "App" + std::to_string(i);
}

ombrix::SimScenario dockOf(int tiles) {
    ombrix::SimScenario scenario;
    scenario.version = ombrix::OSVersion{26, 0, 0};
    for (int i = 0; i < tiles; ++i) {
        ombrix::SimAppSpec app;
        app.bundleIdentifier = "com.example.app" + std::to_string(i);
        app.name = appName(i);
        app.kind = ombrix::SimAppKind::regular;
        scenario.apps.push_back(app);
    }
    return scenario;
}

void BM_NotificationPollHour(benchmark::State& state) {
    const int tiles = static_cast<int>(state.range(0));
    double readsPerMinute = 0;
    double perWalk = 0;
    double perReread = 0;
    for (auto _ : state) {
        ombrix::TemporaryFolder home("ombrix-bench");
        ombrix::VirtualRuntime runtime;
        auto world = ombrix::SimWorld::make(dockOf(tiles), home.path());
        std::shared_ptr<ombrix::SimCallCounter> counter = ombrix::SimCallCounter::make();
        ombrix::Platform platform = counter->wrap(world->platform());
        const ombrix::OSVersionFlags flags(world->version());
        auto list = ombrix::RunningApplicationList::make(platform.workspace);
        list->startObserving();
        auto running =
            ombrix::RunningAppsMonitor::make(platform.workspace, ombrix::RunningAppsMonitor::sourceOf(list),
                                             {world->ownPID(), "com.velmorn.ombrix"}, flags);
        running->start();
        auto preferences = std::make_shared<ombrix::Preferences>(platform.standardDefaults, flags);

        ombrix::NotificationMonitor::Services services;
        services.preferences = preferences;
        services.running = running;
        services.catalogApps = [] { return std::vector<ombrix::MenuBarCatalog::CatalogApp>(); };
        services.hidingState = [] { return ombrix::HidingController::State::active({}, ombrix::Date{}); };
        services.isAccessibilityTrusted = [] { return true; };
        services.isScreenCaptureGranted = [] { return false; };
        services.readingFrom(platform);
        auto monitor = std::make_shared<ombrix::NotificationMonitor>(services, flags);
        monitor->start();
        std::set<std::string> hidden;
        for (int i = 0; i < std::min(kHiddenApps, tiles); ++i) {
            hidden.insert("com.example.app" + std::to_string(i));
        }
        preferences->setHiddenOwnerIDs(hidden);
        runtime.advance(kSettle);

        const pid_t dock = *world->pidOf("com.apple.dock");
        const int64_t readsBefore = monitor->dockWalks() + monitor->dockRereads();
        uint64_t walkMessages = 0, rereadMessages = 0;
        int64_t walks = 0, rereads = 0;
        int changes = 0;
        const ombrix::Instant end = runtime.now() + seconds(kMinutes * 60);
        ombrix::Instant nextChange = runtime.now() + kBadgeChange;
        // One second at a time: at most one pass falls in each, so its messages are its own.
        while (runtime.now() < end) {
            if (runtime.now() >= nextChange) {
                const std::string path =
                    "/Applications/" + appName(changes % std::min(kHiddenApps, tiles)) + ".app";
                ++changes;
                world->setDockBadge(path, std::to_string(changes));
                nextChange = nextChange + kBadgeChange;
            }
            const uint64_t messages = counter->messagesByPID()[dock];
            const int64_t walksBefore = monitor->dockWalks();
            const int64_t rereadsBefore = monitor->dockRereads();
            runtime.advance(seconds(1));
            const uint64_t spent = counter->messagesByPID()[dock] - messages;
            if (monitor->dockWalks() > walksBefore && monitor->dockRereads() == rereadsBefore) {
                walkMessages += spent;
                walks += monitor->dockWalks() - walksBefore;
            } else if (monitor->dockRereads() > rereadsBefore && monitor->dockWalks() == walksBefore) {
                rereadMessages += spent;
                rereads += monitor->dockRereads() - rereadsBefore;
            }
        }
        if (monitor->newNotifications() == 0 || walks == 0 || rereads == 0 || walkMessages == 0) {
            state.SkipWithError("the monitor did not read the Dock or saw no new notification");
            return;
        }
        readsPerMinute =
            static_cast<double>(monitor->dockWalks() + monitor->dockRereads() - readsBefore) / kMinutes;
        perReread = static_cast<double>(rereadMessages) / static_cast<double>(rereads);
        perWalk = static_cast<double>(walkMessages) / static_cast<double>(walks);
        monitor.reset();
    }
    state.counters["tiles"] = tiles;
    state.counters["reads_per_minute"] = readsPerMinute;
    state.counters["reads_over_mandated"] = readsPerMinute / kMandatedReadsPerMinute;
    // Every hidden app has one tile.
    const double rereadFloor = std::min(kHiddenApps, tiles);
    const double walkFloor = kMessagesPerWalkBesideTiles + tiles;
    state.counters["messages_per_reread"] = perReread;
    state.counters["reread_over_floor"] = perReread / rereadFloor;
    state.counters["messages_per_walk"] = perWalk;
    state.counters["walk_over_floor"] = perWalk / walkFloor;
    if (readsPerMinute > kMandatedReadsPerMinute || perReread > rereadFloor || perWalk > walkFloor) {
        state.SkipWithError("the monitor read the Dock more often or at greater cost than it must");
    }
}

BENCHMARK(BM_NotificationPollHour)->Arg(10)->Arg(30)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace notification_poll_bench
}  // namespace
