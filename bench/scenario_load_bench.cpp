#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <variant>

#include "runtime/files.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"

namespace {
namespace scenario_load_bench {

using Clock = std::chrono::steady_clock;

// A crowded Mac: one app with `items` status items. An app without a bundle identifier has no domain to
// keep its items' places in.
std::string crowdedScenario(int64_t items, bool hasBundleIdentifier = true) {
    std::string json = R"({"version": "15.4", "apps": [{"bundleIdentifier": )";
    json += hasBundleIdentifier ? R"("com.example.crowd")" : "null";
    json += R"(, "name": "Crowd", "kind": "agent", "items": [)";
    for (int64_t i = 0; i < items; ++i) {
        json += i == 0 ? "" : ",";
        json += R"({"symbol": "circle", "title": "Item )" + std::to_string(i) + R"("})";
    }
    return json + "]}]}";
}

// Reads the scenario, starts the world and lays out its bar.
void loadAndLayOut(const std::string& json, const std::filesystem::path& home) {
    auto scenario = ombrix::SimScenario::parse(json);
    auto world = ombrix::SimWorld::make(std::get<ombrix::SimScenario>(std::move(scenario)), home);
    benchmark::DoNotOptimize(world->screen());
}

// A Mac that ran before: every item's place is stored in its app's domain. What starting the host or
// a test world costs. The first start, which stores every place, writes the app's domain once: it fails
// when it costs more than a few later starts, which only read it.
void BM_ScenarioLoadAndLayout(benchmark::State& state) {
    constexpr double kFirstStartGoal = 10;
    constexpr double kOneDomainWrite = 0.05;
    ombrix::VirtualRuntime runtime;
    ombrix::TemporaryFolder home("ombrix-bench");
    const std::string json = crowdedScenario(state.range(0));
    {
        // What the process does once for any world (fonts, pictures) is not the first start's own cost.
        ombrix::TemporaryFolder warm("ombrix-bench");
        loadAndLayOut(json, warm.path());
        runtime.runUntilIdle();
    }
    const Clock::time_point first = Clock::now();
    loadAndLayOut(json, home.path());  // stores every place
    runtime.runUntilIdle();
    const double firstStart = std::chrono::duration<double>(Clock::now() - first).count();
    double total = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        loadAndLayOut(json, home.path());
        runtime.runUntilIdle();
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double start = total / static_cast<double>(state.iterations());
    state.counters["first_start_ms"] = firstStart * 1000;
    state.counters["first_start_over_start"] = firstStart / start;
    // One write of the domain's file, flushed to the disk, is allowed beside.
    if (firstStart > kFirstStartGoal * start + kOneDomainWrite) {
        state.SkipWithError("storing the places of a first start costs more than ten starts that read them");
    }
}
BENCHMARK(BM_ScenarioLoadAndLayout)->Arg(100)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The first start: macOS places every item at the left end of the others. The app keeps no places,
// so this measures the placing alone, not the saving of the app's domain.
void BM_ScenarioLoadPlacingEveryItem(benchmark::State& state) {
    ombrix::VirtualRuntime runtime;
    ombrix::TemporaryFolder home("ombrix-bench");
    const std::string json = crowdedScenario(state.range(0), false);
    for (auto _ : state) {
        loadAndLayOut(json, home.path());
        runtime.runUntilIdle();
    }
}
BENCHMARK(BM_ScenarioLoadPlacingEveryItem)->Arg(100)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace scenario_load_bench
}  // namespace
