#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <vector>

#include "runtime/thread_cpu_time.h"
#include "themes/panel_theme.h"
#include "themes/panel_theme_resolved.h"

namespace {
namespace theme_resolve_bench {

using ombrix::PanelTheme::Preset;

// One frame at 60 Hz: a slider step must be drawn within it.
constexpr std::chrono::nanoseconds kFrame{16'666'667};
constexpr int kMacOSMajor = 27;

// The person's Custom theme: a Blend of `points` points, or with none the standard colour.
ombrix::ThemeChoice customTheme(int points) {
    ombrix::PanelTheme::CustomValues values = ombrix::PanelTheme::CustomValues::standard();
    if (points > 0) {
        values.tintStyle = ombrix::PanelTheme::TintStyle::freeform;
        for (int i = 0; i < points; ++i) {
            const double at = (i + 0.5) / points;
            values.freeform.push_back({ombrix::RGBAColor{at, 0.3, 1 - at, 0.9}, at, 1 - at * at});
        }
    }
    values.strength = 0.45;
    return values.themeChoice();
}

// One step of the Theme section's Strength slider: the six swatches and the preview resolve again, the
// Custom ones with the new strength.
void BM_ResolveSwatchesAndPreview(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const ombrix::ThemeChoice custom = customTheme(points);
    ombrix::PanelTheme::Input input;
    input.macOSMajorVersion = kMacOSMajor;
    input.macAppearance = ombrix::PanelTheme::Appearance::dark;
    const std::vector<Preset> swatches = ombrix::PanelTheme::presetsOffered(kMacOSMajor);
    std::chrono::nanoseconds spent{};
    int64_t steps = 0;
    for (auto _ : state) {
        const std::chrono::nanoseconds start = ombrix::threadCpuTime();
        bool resolvedAll = true;
        for (Preset preset : swatches) {
            input.theme = ombrix::PanelTheme::choosing(preset, custom);
            const ombrix::PanelTheme::Resolved swatch = ombrix::PanelTheme::resolve(input);
            resolvedAll = resolvedAll && swatch.preset == preset;
            benchmark::DoNotOptimize(swatch);
        }
        input.theme = custom;
        const ombrix::PanelTheme::Resolved preview = ombrix::PanelTheme::resolve(input);
        benchmark::DoNotOptimize(preview);
        spent += ombrix::threadCpuTime() - start;
        ++steps;
        if (!resolvedAll || preview.preset != Preset::custom ||
            preview.freeform.has_value() != (points > 1)) {
            state.SkipWithError("a swatch or the preview did not resolve to its own theme");
            return;
        }
    }
    const double ratio =
        static_cast<double>(spent.count()) / static_cast<double>(steps) / static_cast<double>(kFrame.count());
    state.counters["frames_per_slider_step"] = ratio;
    if (ratio >= 1) {
        state.SkipWithError("one slider step takes longer than a frame");
    }
}
BENCHMARK(BM_ResolveSwatchesAndPreview)->Arg(0)->Arg(3)->Arg(5);

}  // namespace theme_resolve_bench
}  // namespace
