// Drawing the panel's root view over a panel of 50 hidden apps at scale 2: the CPU time of its first
// frame (building the view graph, laying it out and painting the whole picture) as a share of one frame
// at 60 Hz, and the time of the render that follows one change (one cell's notification dot switched on:
// the model rebuilds, the graph re-renders and repaints what changed) as a share of the first frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

#include "notifications/notification_monitor.h"
#include "panel/overflow_panel_view.h"
#include "panel_bench_model.h"
#include "ui/view_graph.h"

namespace {

using namespace ombrix;
using Clock = std::chrono::steady_clock;

// One frame at 60 Hz, in seconds.
constexpr double kFrame = 1.0 / 60.0;
constexpr int kHidden = 50;
constexpr double kScale = 2;

struct RenderedPanel {
    // Made once the panel's runtime runs; let go before the runtime goes.
    std::shared_ptr<NotificationMonitor> notifications;
    bench::PanelBenchModel panel{kHidden, [this](PanelViewModel::Services& services) {
                                     notifications = std::make_shared<NotificationMonitor>();
                                     services.notifications = notifications;
                                 }};

    RenderedPanel() = default;
    RenderedPanel(const RenderedPanel&) = delete;
    RenderedPanel& operator=(const RenderedPanel&) = delete;
    ~RenderedPanel() { notifications.reset(); }

    std::unique_ptr<ui::ViewGraph> graph() const {
        return std::make_unique<ui::ViewGraph>(
            OverflowPanelView{.model = panel.model},
            ui::ViewGraph::Options{.size = panel.model->preferredSize(), .scale = kScale});
    }
};

// The seconds of one first frame: a new graph of the root view, painted whole.
double firstFrame(const RenderedPanel& rendered) {
    const Clock::time_point start = Clock::now();
    std::unique_ptr<ui::ViewGraph> graph = rendered.graph();
    benchmark::DoNotOptimize(graph->image());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_PanelFirstFrame(benchmark::State& state) {
    RenderedPanel rendered;
    if (!rendered.panel.isComplete(kHidden)) {
        state.SkipWithError("the panel does not hold one cell per hidden app");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        total += firstFrame(rendered);
    }
    state.counters["cells"] = static_cast<double>(rendered.panel.model->cells().size());
    state.counters["frame_budget_ratio"] = total / static_cast<double>(state.iterations()) / kFrame;
}
BENCHMARK(BM_PanelFirstFrame)->Unit(benchmark::kMillisecond);

void BM_PanelRerenderAfterOneChange(benchmark::State& state) {
    RenderedPanel rendered;
    if (!rendered.panel.isComplete(kHidden)) {
        state.SkipWithError("the panel does not hold one cell per hidden app");
        return;
    }
    const std::string owner = *rendered.panel.owners.begin();
    double first = 0;
    constexpr int kFirstFrames = 5;
    for (int i = 0; i < kFirstFrames; ++i) {
        first += firstFrame(rendered);
    }
    first /= kFirstFrames;

    std::unique_ptr<ui::ViewGraph> graph = rendered.graph();
    graph->image();
    bool on = false;
    double total = 0;
    for (auto _ : state) {
        on = !on;
        rendered.notifications->setState(
            owner, on ? std::optional(OwnerNotificationState{DockBadge{1, false}, Date(), std::nullopt})
                      : std::nullopt);
        const Clock::time_point start = Clock::now();
        rendered.panel.runtime.runUntilIdle();
        graph->update();
        benchmark::DoNotOptimize(graph->image());
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (!rendered.panel.model->showsNotifications(owner) && on) {
        state.SkipWithError("the change did not reach the panel");
        return;
    }
    state.counters["rerender_ratio"] = total / static_cast<double>(state.iterations()) / first;
    state.counters["first_frame_ms"] = first * 1000;
}
BENCHMARK(BM_PanelRerenderAfterOneChange)->Unit(benchmark::kMillisecond);

}  // namespace
