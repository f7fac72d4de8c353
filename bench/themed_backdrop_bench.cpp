// One drag step of a Blend point in the Theme section: the theme with the moved point is applied to a
// themed backdrop in a shown window of 212 × 274, 300 × 200 and 420 × 360 points (the panel's sizes and
// the preview's), which bakes the 64 × 64 Blend once and redraws the window's picture once. Its CPU time
// over one frame at 60 Hz (`frames_per_apply`) must stay below 1: the point follows the pointer frame by
// frame. It fails when an apply does not bake once and redraw once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/window.h"
#include "runtime/files.h"
#include "runtime/thread_cpu_time.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_scenario_presets.h"
#include "sim/sim_world.h"
#include "themes/panel_theme_resolved.h"
#include "themes/themed_backdrop.h"
#include "ui/hosting_view.h"
#include "ui/primitives.h"

namespace {
namespace themed_backdrop_bench {

using namespace ombrix;

// One frame at 60 Hz: a drag step must be drawn within it.
constexpr std::chrono::nanoseconds kFrame{16'666'667};
constexpr int kMacOSMajor = 26;

// A Custom Blend of three points on solid glass, resolved as the panel resolves it.
PanelTheme::Resolved blendTheme(double firstX) {
    PanelTheme::CustomValues values = PanelTheme::CustomValues::standard();
    values.glass = PanelTheme::Glass::solid;
    values.tintStyle = PanelTheme::TintStyle::freeform;
    values.freeform = {{RGBAColor{0.9, 0.2, 0.2, 1}, firstX, 0.1},
                       {RGBAColor{0.2, 0.7, 0.3, 1}, 0.9, 0.3},
                       {RGBAColor{0.2, 0.3, 0.9, 1}, 0.5, 0.9}};
    values.strength = 0.7;
    PanelTheme::Input input(OSVersionFlags(OSVersion{kMacOSMajor, 0, 0}));
    input.theme = values.themeChoice();
    return PanelTheme::resolve(input);
}

void BM_ApplyMovedBlendPoint(benchmark::State& state) {
    const double width = static_cast<double>(state.range(0));
    const double height = static_cast<double>(state.range(1));
    TemporaryFolder home{"ombrix-bench"};
    VirtualRuntime runtime;
    std::shared_ptr<SimWorld> world =
        SimWorld::make(SimScenarioPresets::crowdedMac(OSVersion{kMacOSMajor, 0, 0}, 1, 0, 0), home.path());
    const Platform platform = world->platform();
    std::shared_ptr<Window> window =
        platform.windows->makeWindow(Rect(100, 100, width, height), WindowStyleMask::borderless);
    ThemedBackdrop backdrop(window, platform.appearance, OSVersionFlags(world->version()),
                            {.blendsWithinWindow = false, .masksSolidFill = false, .cornerRadius = 16});
    ui::HostingView host(backdrop.behind(ui::color(ui::ShapeStyle(render::Color::clear()))), window);
    window->orderFront();
    backdrop.apply(blendTheme(0.1), false);
    runtime.runUntilIdle();

    // The themes of a drag across the square, resolved before: the Theme section has them at hand.
    constexpr int kSteps = 64;
    std::vector<PanelTheme::Resolved> steps;
    for (int i = 0; i < kSteps; ++i) {
        steps.push_back(blendTheme(0.1 + 0.8 * i / kSteps));
    }
    std::chrono::nanoseconds spent{};
    int64_t applies = 0;
    std::size_t next = 1;
    for (auto _ : state) {
        const int64_t bakes = backdrop.bakes();
        const int64_t redraws = backdrop.redraws();
        const std::chrono::nanoseconds start = ombrix::threadCpuTime();
        backdrop.apply(steps[next], false);
        spent += ombrix::threadCpuTime() - start;
        ++applies;
        next = (next + 1) % steps.size();
        if (backdrop.bakes() != bakes + 1 || backdrop.redraws() != redraws + 1) {
            state.SkipWithError("a drag step did not bake the Blend once and redraw once");
            return;
        }
    }
    runtime.runUntilIdle();
    const double ratio = static_cast<double>(spent.count()) / static_cast<double>(applies) /
                         static_cast<double>(kFrame.count());
    state.counters["frames_per_apply"] = ratio;
    if (ratio >= 1) {
        state.SkipWithError("one drag step takes longer than a frame");
    }
}
BENCHMARK(BM_ApplyMovedBlendPoint)->Args({212, 274})->Args({300, 200})->Args({420, 360});

}  // namespace themed_backdrop_bench
}  // namespace
