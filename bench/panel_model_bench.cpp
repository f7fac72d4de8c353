// The panel model's rebuild on Macs with 10, 50 and 100 hidden apps: the CPU time of one rebuild of
// every cell from the catalog's snapshot, the preferences and the hiding state, as a share of one frame
// at 60 Hz (the panel rebuilds before every opening and after every change it observes, and a rebuild
// longer than a frame shows as a stutter).
#include <benchmark/benchmark.h>

#include <chrono>

#include "panel_bench_model.h"

namespace {

using namespace ombrix;

// One frame at 60 Hz, in seconds.
constexpr double kFrame = 1.0 / 60.0;

// One rebuild of a panel of `hidden` apps, each with one icon in the bar.
void BM_PanelRebuild(benchmark::State& state) {
    const int hidden = static_cast<int>(state.range(0));
    bench::PanelBenchModel panel(hidden);
    if (!panel.isComplete(hidden)) {
        state.SkipWithError("the panel does not hold one cell per hidden app");
        return;
    }
    const std::shared_ptr<PanelViewModel>& model = panel.model;
    VirtualRuntime& runtime = panel.runtime;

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
