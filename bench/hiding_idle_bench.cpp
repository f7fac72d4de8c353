// Ten minutes in which nobody touches the Mac, after the program launched, hid one app and settled, on
// Macs of three sizes: each periodic source of work counted against the rate its own timer or poll must
// fire at, so that one source cannot hide another's excess, and the messages the program sends other
// apps through Accessibility against what the reads its timers must make cost (sim/sim_read_floor.h), the
// catalog's apps, the Dock and any other app each on its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/app_delegate.h"
#include "app/app_process.h"
#include "app/ombrix_main.h"
#include "app/watchdog.h"
#include "host/virtual_watchdog.h"
#include "menubar/menu_bar_scanner.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"
#include "menubar/running_application_list.h"
#include "render/render_setup.h"
#include "runtime/files.h"
#include "runtime/log.h"
#include "runtime/main_loop.h"
#include "runtime/serial_queue.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_call_counter.h"
#include "sim/sim_read_floor.h"
#include "sim/sim_scenario.h"
#include "sim/sim_scenario_presets.h"
#include "sim/sim_world.h"

namespace {
namespace hiding_idle_bench {

using ombrix::Duration;
using ombrix::milliseconds;
using ombrix::seconds;

// The app the person hides, chosen in the program's defaults as the settings would store it.
constexpr const char* kHiddenApp = "com.example.weatherdrop";
constexpr const char* kOwnDomain = "com.velmorn.ombrix";
constexpr const char* kHiddenOwnersKey = "ox.hiddenOwners";

// Long enough for the launch, the first scans and the first apply to be over before the idle stretch.
constexpr Duration kSettle = seconds(30);
constexpr Duration kIdle = seconds(600);
constexpr double kIdleMinutes = 10.0;

// The periodic timers an idle program must run, and nothing else: the watchdog's heartbeat on the main
// thread and its check, the change observer's poll of the status windows (below 27) and its backup loop,
// the permission poll (Accessibility granted, nobody watching) and the exam watcher's poll.
constexpr Duration kWatchdogBeat = milliseconds(250);
constexpr Duration kWatchdogCheck = milliseconds(500);
constexpr Duration kStatusWindowPoll = seconds(2);
constexpr Duration kBackupLoop = seconds(10);
constexpr Duration kPermissionPoll = seconds(30);
constexpr Duration kExamPoll = seconds(5);
// A full read of the bar below macOS 27 reads the window list at least three times: first, once more to
// see that it holds still, and after the scan.
constexpr double kWindowListReadsPerRead = 3;
// The notification monitor watches the hidden app: it walks the whole Dock at least once a minute, and
// between walks re-reads only the tiles it found, every 2 s with the panel closed. A walk asks the Dock
// for its children, the list's role and the list's children, then reads each tile in one message; a
// re-read costs one message per known tile.
constexpr double kDockWalksPerMinute = 1;
constexpr double kDockMessagesPerWalk = 3;
constexpr double kDockRereadsPerMinute = 30;
// The goal for the messages to apps: within 10 % of what the catalog's reads and the Dock's walks and
// re-reads must cost.
constexpr double kMessagesGoal = 1.1;

// One of those timers, and the wake-ups one firing takes as the program is designed: a poll that reads
// off the main thread and looks at the result on it wakes the main thread twice and a queue once.
struct MandatedTimer {
    Duration period;
    double mainWakeUps;
    double queueWakeUps;
    bool belowMacOS27Only = false;
};

constexpr MandatedTimer kMandatedTimers[] = {
    {kWatchdogBeat, 1, 0},            // the heartbeat, on the main thread
    {kWatchdogCheck, 0, 1},           // the check, on the watchdog's queue
    {kStatusWindowPoll, 2, 1, true},  // sleeps on the main thread, reads off it, compares on it
    {kBackupLoop, 2, 1},              // wakes and reports on the main thread; the catalog reads on its queue
    {kPermissionPoll, 2, 1},          // sleeps on the main thread, reads on its queue, applies on main
    {kExamPoll, 0, 1},                // the timer and the poll, both on the watcher's queue
};

double perMinute(Duration period) {
    return 60.0 / ombrix::toSeconds(period);
}

struct Mandated {
    double main = 0;
    double queues = 0;
};

Mandated mandatedPerMinute(int major) {
    Mandated m;
    for (const MandatedTimer& timer : kMandatedTimers) {
        if (major < 27 || !timer.belowMacOS27Only) {
            m.main += perMinute(timer.period) * timer.mainWakeUps;
            m.queues += perMinute(timer.period) * timer.queueWakeUps;
        }
    }
    return m;
}

// The default Mac on `major` (`apps` 0), or a crowded one of `apps` running apps of which `withItems` show
// one to three items each on a 2560-point display, with one more app chosen to hide in the program's
// defaults as the settings would store it; or why the default scenario cannot be read.
std::variant<ombrix::SimScenario, std::string> scenarioFor(int major, int apps, int withItems) {
    ombrix::SimScenario scenario;
    if (apps == 0) {
        auto loaded = ombrix::SimScenario::load(ombrix::SimScenario::defaultScenarioPath());
        if (auto* error = std::get_if<std::string>(&loaded)) {
            return *error;
        }
        scenario = std::get<ombrix::SimScenario>(std::move(loaded));
        scenario.version = ombrix::OSVersion{major, 0, 0};
    } else {
        scenario =
            ombrix::SimScenarioPresets::crowdedMac(ombrix::OSVersion{major, 0, 0}, 1, apps - 1, withItems);
        scenario.displays[0].size = ombrix::Size{2560, 1440};
        // Symbols without titles, so that the bar has room for the divider: a full bar keeps it out, and
        // the program then stops hiding (what the end-to-end tests of a full bar cover), which is not the
        // idle program measured here.
        for (ombrix::SimAppSpec& app : scenario.apps) {
            for (ombrix::SimItemSpec& item : app.items) {
                item.title.clear();
            }
        }
        ombrix::SimAppSpec hidden;
        hidden.bundleIdentifier = kHiddenApp;
        hidden.name = "WeatherDrop";
        hidden.kind = ombrix::SimAppKind::agent;
        ombrix::SimItemSpec item;
        item.picture.symbol = "cloud";
        hidden.items.push_back(item);
        scenario.apps.push_back(hidden);
    }
    scenario.domains.push_back(
        {kOwnDomain, kHiddenOwnersKey, ombrix::PropertyListArray{ombrix::PropertyListValue(kHiddenApp)}});
    return scenario;
}

// What one source did in the idle stretch, per minute, against what its timer must do.
void report(benchmark::State& state, const std::string& source, double perMinuteCount, double mandated) {
    state.counters[source + "_per_min"] = perMinuteCount;
    state.counters[source + "_mandated"] = mandated;
    state.counters[source + "_ratio"] = mandated > 0 ? perMinuteCount / mandated : 0;
}

// The messages ten backup reads a minute must send to `apps`, once the scanner has learnt which never
// answer.
double messagesPerMinuteOf(std::vector<ombrix::SimReadFloor::ModelApp> apps) {
    ombrix::SimReadFloor::ScanModel model(std::move(apps));
    for (int i = 0; i < 10; ++i) {
        model.next();
    }
    double messages = 0;
    for (int i = 0; i < static_cast<int>(perMinute(kBackupLoop)); ++i) {
        messages += static_cast<double>(model.next().messages);
    }
    return messages;
}

// The catalog's reads in `log` since `since`.
double readsLoggedSince(const ombrix::LogStore& log, ombrix::Instant since) {
    double reads = 0;
    for (const ombrix::LogEntry& entry : log.entriesSince(since)) {
        reads += entry.category == "catalog" && entry.message.starts_with("scan ") ? 1 : 0;
    }
    return reads;
}

// The hiding controller's last state line in `log`.
std::string lastStateLogged(const ombrix::LogStore& log) {
    std::string state;
    for (const ombrix::LogEntry& entry : log.all()) {
        if (entry.message.starts_with("state: ")) {
            state = entry.message;
        }
    }
    return state;
}

// macOS `major` hiding one app on a Mac of `apps` running apps (0: the default Mac), then ten minutes in
// which nobody touches the Mac.
void BM_HidingIdleWakeUps(benchmark::State& state) {
    const int major = static_cast<int>(state.range(0));
    const int apps = static_cast<int>(state.range(1));
    const int withItems = static_cast<int>(state.range(2));
    ombrix::render::initialize();
    auto scenario = scenarioFor(major, apps, withItems);
    if (auto* error = std::get_if<std::string>(&scenario)) {
        state.SkipWithError(error->c_str());
        return;
    }
    const Mandated mandated = mandatedPerMinute(major);
    for (auto _ : state) {
        ombrix::TemporaryFolder home("ombrix-bench");
        ombrix::VirtualRuntime runtime;
        {
            auto world = ombrix::SimWorld::make(std::get<ombrix::SimScenario>(scenario), home.path());
            std::shared_ptr<ombrix::SimCallCounter> counter = ombrix::SimCallCounter::make();
            ombrix::Platform platform = counter->wrap(world->platform());
            const ombrix::OSVersionFlags flags = ombrix::OSVersionFlags::of(*platform.operatingSystem);
            // Each world's program gets a context and a mechanism of its own process and Mac.
            auto context = std::make_shared<ombrix::ProgramContext>();
            ombrix::SharedMechanism mechanism =
                ombrix::AppProcess::makeSharedMechanism(platform, flags, context);
            ombrix::VirtualWatchdog watch(runtime);
            // The program's own watchdog counts the beats and checks it ran.
            const std::shared_ptr<ombrix::Watchdog> watchdog = watch.make();
            std::shared_ptr<ombrix::AppDelegate> program =
                ombrix::OmbrixMain::start(platform, mechanism, watchdog, context);
            world->launchOwnApplication();
            runtime.advance(kSettle);

            const ombrix::Instant idleStart = runtime.now();
            const uint64_t mainBefore = runtime.mainLoop().wakeUps();
            const uint64_t queuesBefore = ombrix::SerialQueue::wakeUpsOfAllQueues();
            const uint64_t beatsBefore = watchdog->beatsRun();
            const uint64_t checksBefore = watchdog->checksRun();
            const uint64_t listReadsBefore = counter->windowListReads();
            const std::map<pid_t, uint64_t> messagesBefore = counter->messagesByPID();
            runtime.advance(kIdle);

            double hiddenIcons = 0;
            std::vector<std::pair<pid_t, std::optional<std::string>>> running;
            std::set<pid_t> drawn;
            for (const ombrix::SimStatusItemView& item : world->screen().items) {
                hiddenIcons += item.ownerBundleIdentifier == kHiddenApp && !item.isOnScreen ? 1 : 0;
                if (!item.isOwn && (major < 27 || item.isOnScreen)) {
                    drawn.insert(item.ownerPID);
                }
            }
            // An icon pushed off a full bar is out of sight too; the program must still be hiding it.
            const std::string lastState = lastStateLogged(runtime.logStore());
            if (hiddenIcons == 0 || lastState != std::string("state: active, hiding ") + kHiddenApp) {
                const std::string why = lastState.empty() ? "no state logged" : "last " + lastState;
                state.SkipWithError(
                    ("the chosen app is not hidden after the idle stretch (" + why + ")").c_str());
                return;
            }
            const std::optional<pid_t> agent = world->pidOf("com.apple.MenuBarAgent");
            const std::optional<pid_t> dock = world->pidOf("com.apple.dock");
            std::map<pid_t, double> messagesTo;
            for (const auto& [pid, count] : counter->messagesByPID()) {
                const auto before = messagesBefore.find(pid);
                if (pid != agent) {
                    messagesTo[pid] =
                        static_cast<double>(count - (before == messagesBefore.end() ? 0 : before->second));
                }
            }
            const double reads = readsLoggedSince(runtime.logStore(), idleStart) / kIdleMinutes;
            // The reads the backup loop must make, each costing the messages the model gives it; the
            // scanner has long learnt which apps never answer, so the skipped ones stay skipped.
            auto list = ombrix::RunningApplicationList::make(world->platform().workspace);
            list->startObserving();
            runtime.runUntilIdle();
            // From 27 the catalog reads the program's own process too (its chevron is among the items the
            // agent draws); below 27 it never reads itself through Accessibility.
            for (const ombrix::MenuBarScanner::RunningApp& app : ombrix::MenuBarScanner::runningApps(*list)) {
                if (app.pid != world->ownPID() || major >= 27) {
                    running.emplace_back(app.pid, app.bundleID);
                }
            }
            // Below 26 the status windows say which apps are drawn, on 27 the agent's icons on screen; on
            // 26 only apps launched moments ago count as drawn.
            std::vector<ombrix::SimReadFloor::ModelApp> catalogApps;
            std::vector<ombrix::SimReadFloor::ModelApp> dockApp;
            for (const ombrix::SimReadFloor::ModelApp& app :
                 ombrix::SimReadFloor::modelApps(std::get<ombrix::SimScenario>(scenario), *world, running,
                                                 major == 26 ? std::set<pid_t>{} : drawn)) {
                (app.pid == dock ? dockApp : catalogApps).push_back(app);
            }
            const double readsMandated = perMinute(kBackupLoop);
            // The catalog reads every app, the Dock among them; the monitor's tiles are the hidden app's.
            double hiddenTiles = 0;
            for (const std::string& path : world->dockTilePaths()) {
                hiddenTiles += path.ends_with("/WeatherDrop.app") ? 1 : 0;
            }
            const double catalogMandated = messagesPerMinuteOf(catalogApps);
            const double dockMandated =
                messagesPerMinuteOf(dockApp) +
                kDockWalksPerMinute *
                    (kDockMessagesPerWalk + static_cast<double>(world->dockTilePaths().size())) +
                kDockRereadsPerMinute * hiddenTiles;
            double catalogMessages = 0;
            double dockMessages = 0;
            double otherMessages = 0;
            for (const auto& [to, count] : messagesTo) {
                const pid_t pid = to;
                const bool read = std::any_of(catalogApps.begin(), catalogApps.end(),
                                              [pid](const auto& app) { return app.pid == pid; });
                (pid == dock ? dockMessages : read ? catalogMessages : otherMessages) += count;
            }

            report(state, "watchdog_beats",
                   static_cast<double>(watchdog->beatsRun() - beatsBefore) / kIdleMinutes,
                   perMinute(kWatchdogBeat));
            report(state, "watchdog_checks",
                   static_cast<double>(watchdog->checksRun() - checksBefore) / kIdleMinutes,
                   perMinute(kWatchdogCheck));
            report(state, "bar_reads", reads, readsMandated);
            report(state, "window_list_reads",
                   static_cast<double>(counter->windowListReads() - listReadsBefore) / kIdleMinutes,
                   major < 27 ? perMinute(kStatusWindowPoll) + readsMandated * kWindowListReadsPerRead : 0);
            const double messages = catalogMessages + dockMessages + otherMessages;
            report(state, "ax_messages", messages / kIdleMinutes, catalogMandated + dockMandated);
            report(state, "ax_catalog", catalogMessages / kIdleMinutes, catalogMandated);
            report(state, "ax_dock", dockMessages / kIdleMinutes, dockMandated);
            // Nothing else of the program speaks to other apps while nobody uses the Mac.
            state.counters["ax_other_per_min"] = otherMessages / kIdleMinutes;
            report(state, "main_wakeups",
                   static_cast<double>(runtime.mainLoop().wakeUps() - mainBefore) / kIdleMinutes,
                   mandated.main);
            report(
                state, "queue_wakeups",
                static_cast<double>(ombrix::SerialQueue::wakeUpsOfAllQueues() - queuesBefore) / kIdleMinutes,
                mandated.queues);
            state.counters["running_apps"] = static_cast<double>(running.size());
            state.counters["items"] = static_cast<double>(world->screen().items.size());
            if (messages / kIdleMinutes > kMessagesGoal * (catalogMandated + dockMandated)) {
                state.SkipWithError(
                    "the idle program sends other apps more than its reads and the Dock's "
                    "walks and re-reads need");
                return;
            }
            program.reset();
            runtime.runUntilIdle();
        }
    }
}
BENCHMARK(BM_HidingIdleWakeUps)
    ->ArgsProduct({{26, 27}, {0}, {0}})
    ->ArgsProduct({{26, 27}, {64}, {15}})
    ->ArgsProduct({{26, 27}, {128}, {25}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace hiding_idle_bench
}  // namespace
