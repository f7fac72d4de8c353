// The simulated Mac with every pid of its range in use: a launch fails with its logged reason until a
// process ends, and then takes the pid that came free. The time of one quit and relaunch in that
// full table, against the same on a Mac with a few processes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "runtime/clock.h"
#include "runtime/files.h"
#include "runtime/log.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_processes_model.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"

namespace {
namespace process_table_bench {

using ombrix::SimAppSpec;
using ombrix::SimProcessesModel;

// The pids the world hands out to apps; the program's own process takes the first.
constexpr int kFreePIDs = SimProcessesModel::kMaxPID - SimProcessesModel::kFirstAppPID;
// The few processes of the Mac the full table is compared with.
constexpr int kFewApps = 16;
constexpr int kRounds = 50;

SimAppSpec agent(const std::string& bundleIdentifier, const std::string& name) {
    SimAppSpec app;
    app.bundleIdentifier = bundleIdentifier;
    app.name = name;
    app.kind = ombrix::SimAppKind::agent;
    return app;
}

std::shared_ptr<ombrix::SimWorld> worldOf(int apps, const std::filesystem::path& home) {
    std::filesystem::create_directories(home);
    ombrix::SimScenario scenario;
    for (int i = 0; i < apps; ++i) {
        scenario.apps.push_back(agent("com.example.app" + std::to_string(i), "App " + std::to_string(i)));
    }
    return ombrix::SimWorld::make(std::move(scenario), home);
}

// `rounds` times: App 7 quits, Late starts, Late quits and App 7 starts again. The seconds they took,
// or none when a launch failed or, in a full table (`full`), did not take the pid that came free.
std::optional<double> quitAndRelaunch(ombrix::SimWorld& world, int rounds, bool full) {
    const SimAppSpec seven = agent("com.example.app7", "App 7");
    const SimAppSpec late = agent("com.example.late", "Late");
    auto takes = [full](std::optional<pid_t> launched, pid_t freed) {
        return launched && (!full || *launched == freed);
    };
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        const std::optional<pid_t> sevenPID = world.pidOf("App 7");
        if (!sevenPID || !world.quit(*sevenPID)) {
            return std::nullopt;
        }
        const std::optional<pid_t> latePID = world.launch(late);
        if (!takes(latePID, *sevenPID) || !world.quit(*latePID) || !takes(world.launch(seven), *latePID)) {
            return std::nullopt;
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void BM_LaunchIntoAFullProcessTable(benchmark::State& state) {
    ombrix::VirtualRuntime runtime;
    ombrix::TemporaryFolder home("ombrix-bench");
    const auto few = worldOf(kFewApps, home.path() / "few");
    const std::optional<double> fewSeconds = quitAndRelaunch(*few, kRounds, false);
    if (!fewSeconds) {
        state.SkipWithError("an app did not start again on a Mac with a few apps");
        return;
    }

    const auto full = worldOf(kFreePIDs, home.path() / "full");
    if (full->pidOf("App " + std::to_string(kFreePIDs - 1)) != SimProcessesModel::kMaxPID) {
        state.SkipWithError("the last app did not take the highest pid");
        return;
    }
    const ombrix::Instant before = runtime.clock().now();
    if (full->launch(agent("com.example.late", "Late"))) {
        state.SkipWithError("a launch with every pid in use succeeded");
        return;
    }
    bool reasonLogged = false;
    for (const ombrix::LogEntry& entry : runtime.logStore().entriesSince(before)) {
        reasonLogged =
            reasonLogged || entry.message == "Late cannot be launched: every pid from 500 to 99998 is in use";
    }
    if (!reasonLogged) {
        state.SkipWithError("the failed launch logged no reason");
        return;
    }

    double fullSeconds = 0;
    for (auto _ : state) {
        const std::optional<double> seconds = quitAndRelaunch(*full, kRounds, true);
        if (!seconds) {
            state.SkipWithError("a launch into the full table did not get the pid that came free");
            return;
        }
        fullSeconds += *seconds;
        state.SetIterationTime(*seconds);
    }
    state.counters["processes"] = kFreePIDs + 1;
    state.counters["full_over_few"] = fullSeconds / static_cast<double>(state.iterations()) / *fewSeconds;
}
BENCHMARK(BM_LaunchIntoAFullProcessTable)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace process_table_bench
}  // namespace
