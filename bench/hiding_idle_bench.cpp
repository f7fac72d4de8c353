#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <variant>

#include "app/app_delegate.h"
#include "app/ombrix_main.h"
#include "app/watchdog.h"
#include "hiding/menu_bar_restriction_service.h"
#include "menubar/os_version_flags.h"
#include "render/render_setup.h"
#include "runtime/files.h"
#include "runtime/main_loop.h"
#include "runtime/serial_queue.h"
#include "runtime/virtual_runtime.h"
#include "separator/separator_mechanism.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"

namespace {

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

// One of those timers, and the wake-ups one firing takes as the program is designed: a poll that reads
// off the main thread and looks at the result on it wakes the main thread, the reading queue, and the main
// thread again.
struct MandatedTimer {
    Duration period;
    double wakeUpsPerFiring;
    bool belowMacOS27Only = false;
};

constexpr MandatedTimer kMandatedTimers[] = {
    {kWatchdogBeat, 1},   // the heartbeat, on the main thread
    {kWatchdogCheck, 1},  // the check, on the watchdog's queue
    // The poll's task sleeps on the main thread, reads the window list off it and compares on it.
    {kStatusWindowPoll, 3, true},
    // The loop's task wakes on the main thread and reports at once: the catalog scans on the scanner's
    // queue and publishes on the main thread.
    {kBackupLoop, 3},
    // The poll's task sleeps on the main thread, reads on the permission queue and applies on the main
    // thread.
    {kPermissionPoll, 3},
    {kExamPoll, 1},  // the timer and the poll, both on the watcher's queue
};

double perMinute(Duration period) {
    return 60.0 / ombrix::toSeconds(period);
}

double mandatedPerMinute(int major) {
    double wakeUps = 0;
    for (const MandatedTimer& timer : kMandatedTimers) {
        if (major < 27 || !timer.belowMacOS27Only) {
            wakeUps += perMinute(timer.period) * timer.wakeUpsPerFiring;
        }
    }
    return wakeUps;
}

// The default Mac on `major` with one app chosen to hide, or why the default scenario cannot be read.
std::variant<ombrix::SimScenario, std::string> scenarioFor(int major) {
    auto loaded = ombrix::SimScenario::load(ombrix::SimScenario::defaultScenarioPath());
    if (auto* error = std::get_if<std::string>(&loaded)) {
        return *error;
    }
    ombrix::SimScenario scenario = std::get<ombrix::SimScenario>(std::move(loaded));
    scenario.version = ombrix::OSVersion{major, 0, 0};
    scenario.domains.push_back(
        {kOwnDomain, kHiddenOwnersKey, ombrix::PropertyListArray{ombrix::PropertyListValue(kHiddenApp)}});
    return scenario;
}

// The live watchdog on virtual time: its heartbeat on the main loop, its check on a queue of its own
// that waits out each interval as its thread would.
struct VirtualWatchdog {
    ombrix::VirtualRuntime& runtime;
    std::shared_ptr<ombrix::SerialQueue> queue =
        std::make_shared<ombrix::SerialQueue>("com.velmorn.ombrix.watchdog");

    std::shared_ptr<ombrix::Watchdog> make() {
        ombrix::Watchdog::Seams seams;
        seams.uptimeNanos = [this] { return static_cast<uint64_t>(runtime.now().sinceOrigin.count()); };
        seams.wallMillis = [this] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(runtime.date().sinceEpoch).count();
        };
        seams.installHeartbeat = [this](std::function<void()> beat) {
            runtime.mainLoop().scheduleRepeating(ombrix::Watchdog::kBeatInterval, std::move(beat));
        };
        seams.installCheck = [weakQueue =
                                  std::weak_ptr<ombrix::SerialQueue>(queue)](std::function<bool()> check) {
            checkLater(weakQueue, std::make_shared<std::function<bool()>>(std::move(check)));
        };
        seams.captureContext = [] { return std::optional<ombrix::TraceContext>(); };
        seams.startTraceThread = [](auto&&...) { return false; };
        seams.exitNow = [](int) {};
        return ombrix::Watchdog::make(std::move(seams));
    }

    static void checkLater(std::weak_ptr<ombrix::SerialQueue> weakQueue,
                           std::shared_ptr<std::function<bool()>> check) {
        if (auto queue = weakQueue.lock()) {
            queue->asyncAfter(ombrix::Watchdog::kCheckInterval, [weakQueue, check] {
                if ((*check)()) {
                    checkLater(weakQueue, check);
                }
            });
        }
    }
};

// macOS `major` hiding one app, then ten minutes in which nobody touches the Mac: how often the main
// thread and the serial queues wake, against the periodic timers that must fire in that time.
void BM_HidingIdleWakeUps(benchmark::State& state) {
    const int major = static_cast<int>(state.range(0));
    ombrix::render::initialize();
    double wakeUps = 0;
    double mainWakeUps = 0;
    // Whether hiding took: the chosen app's icons off screen at the end.
    double hiddenIcons = 0;
    auto scenario = scenarioFor(major);
    if (auto* error = std::get_if<std::string>(&scenario)) {
        state.SkipWithError(error->c_str());
        return;
    }
    for (auto _ : state) {
        ombrix::TemporaryFolder home("ombrix-bench");
        ombrix::VirtualRuntime runtime;
        {
            auto world = ombrix::SimWorld::make(std::get<ombrix::SimScenario>(scenario), home.path());
            ombrix::Platform platform = world->platform();
            ombrix::OSVersionFlags::install(platform.operatingSystem->operatingSystemVersion());
            // Each world's program gets a context and a mechanism of its own process and Mac.
            auto context = std::make_shared<ombrix::ProgramContext>();
            std::shared_ptr<ombrix::HidingMechanism> mechanism =
                major >= 27 ? std::shared_ptr<ombrix::HidingMechanism>(
                                  ombrix::MenuBarRestrictionService::shared(platform))
                            : std::shared_ptr<ombrix::HidingMechanism>(
                                  ombrix::SeparatorMechanism::shared(platform, context));
            VirtualWatchdog watch{runtime};
            std::shared_ptr<ombrix::AppDelegate> program =
                ombrix::OmbrixMain::start(platform, mechanism, watch.make(), context);
            world->launchOwnApplication();
            runtime.advance(kSettle);

            const uint64_t mainBefore = runtime.mainLoop().wakeUps();
            const uint64_t queuesBefore = ombrix::SerialQueue::wakeUpsOfAllQueues();
            runtime.advance(kIdle);
            hiddenIcons = 0;
            for (const ombrix::SimStatusItemView& item : world->screen().items) {
                hiddenIcons += item.ownerBundleIdentifier == kHiddenApp && !item.isOnScreen ? 1 : 0;
            }
            mainWakeUps = static_cast<double>(runtime.mainLoop().wakeUps() - mainBefore);
            wakeUps =
                mainWakeUps + static_cast<double>(ombrix::SerialQueue::wakeUpsOfAllQueues() - queuesBefore);
            program.reset();
            runtime.runUntilIdle();
        }
        ombrix::OSVersionFlags::uninstall();
    }
    state.counters["wakeupsPerMinute"] = wakeUps / kIdleMinutes;
    state.counters["mainWakeupsPerMinute"] = mainWakeUps / kIdleMinutes;
    state.counters["hiddenIcons"] = hiddenIcons;
    state.counters["mandatedPerMinute"] = mandatedPerMinute(major);
    state.counters["ratioToMandated"] = wakeUps / kIdleMinutes / mandatedPerMinute(major);
}
BENCHMARK(BM_HidingIdleWakeUps)->Arg(26)->Arg(27)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
