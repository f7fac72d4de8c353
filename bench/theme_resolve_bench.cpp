#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/ombrix_main.h"
#include "app/panel_tab.h"
#include "app/settings_side.h"
#include "catalog/menu_bar_catalog.h"
#include "config/preferences.h"
#include "host/quiet_watchdog.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"
#include "panel/overflow_panel_view.h"
#include "panel/panel_view_model.h"
#include "render/render_setup.h"
#include "runtime/files.h"
#include "runtime/thread_cpu_time.h"
#include "runtime/virtual_runtime.h"
#include "settings/settings_window_controller.h"
#include "settings/theme/theme_section.h"
#include "settings/theme/theme_settings_model.h"
#include "settings/theme/theme_swatch.h"
#include "sim/sim_scenario_presets.h"
#include "sim/sim_world.h"
#include "themes/panel_theme.h"
#include "themes/panel_theme_environment.h"
#include "themes/panel_theme_resolved.h"
#include "ui/form.h"
#include "ui/view_graph.h"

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
    const ombrix::OSVersionFlags version(ombrix::OSVersion{kMacOSMajor, 0, 0});
    ombrix::PanelTheme::Input input(version);
    input.macAppearance = ombrix::PanelTheme::Appearance::dark;
    const std::vector<Preset> swatches = ombrix::PanelTheme::presetsOffered(version);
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

// The Theme section in the Settings window's content, on the program's own Mac.
constexpr ombrix::Size kSectionSize = ombrix::SettingsWindowController::kContentSize;
constexpr double kSectionScale = 2;
constexpr std::size_t kSwatches = 6;
// Apps with icons on the crowded Mac, more than the largest panel needs.
constexpr int kSectionApps = 40;
// How long the program may take to launch and read the bar, and the quiet that counts as read.
constexpr ombrix::Duration kSectionLongest = ombrix::seconds(300);
constexpr ombrix::Duration kSectionSettled = ombrix::seconds(20);
// The two Strength values the slider steps between.
constexpr double kStrengthLow = 0.3;
constexpr double kStrengthHigh = 0.35;

// The whole program on a crowded Mac of macOS 26 with apps hidden until their icons fill `cells` cells,
// Frost chosen, and the Theme section shown as the Panel tab makes its model, with the preview's
// read-only panel.
class SectionBench {
public:
    explicit SectionBench(std::size_t cells) {
        ombrix::render::initialize();
        world = ombrix::SimWorld::make(ombrix::SimScenarioPresets::crowdedMac(ombrix::OSVersion{26, 4, 0}, 1,
                                                                              kSectionApps, kSectionApps),
                                       home.path());
        const ombrix::Platform platform = world->platform();
        const ombrix::OSVersionFlags flags = ombrix::OSVersionFlags::of(*platform.operatingSystem);
        auto context = std::make_shared<ombrix::ProgramContext>();
        program = ombrix::OmbrixMain::start(platform,
                                            ombrix::AppProcess::makeSharedMechanism(platform, flags, context),
                                            ombrix::quietWatchdog(), context);
        world->launchOwnApplication();
        if (!settle([this] { return itemCount(); })) {
            return;
        }
        const std::shared_ptr<ombrix::AppEnvironment>& environment = program->process()->environment;
        // Whole apps hidden, in the bar's order, until their icons fill the panel.
        std::set<std::string> hidden;
        for (const ombrix::MenuBarItem& item : environment->catalog()->snapshot().items) {
            const std::string owner = item.owner.ownerID();
            if (owner.starts_with("com.example.") && (hidden.contains(owner) || hiddenItems < cells)) {
                hidden.insert(owner);
                ++hiddenItems;
            }
        }
        environment->preferences()->setHiddenOwnerIDs(hidden);
        environment->preferences()->setMainTheme(ombrix::ThemeChoice{.preset = "frost"});
        runtime.advance(kSectionSettled);
        model = ombrix::makeThemeSettings(ombrix::panelTabInputs(*program->process()));
        if (!model) {
            return;
        }
        graph = std::make_unique<ombrix::ui::ViewGraph>(
            ombrix::ui::form({ombrix::ThemeSection{model}}),
            ombrix::ui::ViewGraph::Options{.size = kSectionSize, .scale = kSectionScale});
        graph->image();
        // The preview's panel is made as it appears, and the swatch row takes its measured width.
        runtime.runUntilIdle();
        graph->update();
        graph->image();
    }
    ~SectionBench() {
        graph.reset();
        model.reset();
        program.reset();
        runtime.runUntilIdle();
    }
    SectionBench(const SectionBench&) = delete;
    SectionBench& operator=(const SectionBench&) = delete;

    // What makes the measured section wrong: no section, swatches missing, or no panel of every hidden
    // icon in the preview.
    std::optional<std::string> fault() const {
        if (!graph) {
            return "the program did not read the bar or make the theme settings";
        }
        const ombrix::ui::ViewNode root = graph->root();
        if (root.findAll<ombrix::ThemeSwatch>().size() != kSwatches) {
            return "the section does not show six swatches";
        }
        const std::shared_ptr<ombrix::PanelViewModel>& panel = model->previewPanel();
        if (!panel || !root.find<ombrix::OverflowPanelView>() || !panel->isReadOnly() ||
            static_cast<std::size_t>(panel->cellCount()) != hiddenItems) {
            return "the preview does not show a read-only panel of every hidden icon";
        }
        return std::nullopt;
    }

    ombrix::TemporaryFolder home{"ombrix-bench"};
    ombrix::VirtualRuntime runtime;
    std::shared_ptr<ombrix::SimWorld> world;
    std::shared_ptr<ombrix::AppDelegate> program;
    std::size_t hiddenItems = 0;
    std::shared_ptr<ombrix::ThemeSettingsModel> model;
    std::unique_ptr<ombrix::ui::ViewGraph> graph;

private:
    // The icons the program's catalog lists; 0 before it exists.
    std::size_t itemCount() const {
        const std::shared_ptr<ombrix::AppProcess>& process = program->process();
        return process && process->environment ? process->environment->catalog()->snapshot().items.size() : 0;
    }
    // Runs until `count` stops growing; false when it never grew.
    bool settle(const std::function<std::size_t()>& count) {
        const ombrix::Instant start = runtime.now();
        ombrix::Instant grew = start;
        std::size_t seen = 0;
        while (runtime.now() - start < kSectionLongest && runtime.now() - grew < kSectionSettled) {
            runtime.advance(ombrix::seconds(1));
            if (count() > seen) {
                seen = count();
                grew = runtime.now();
            }
        }
        return seen > 0;
    }
};

// One step of a drag of Frost's Strength slider: the model takes the new tuning as its draft, then the
// section re-renders and repaints (the six swatches, the rows and the preview with its panel), over one frame
// (`frames_per_section_redraw`).
void BM_SectionRedrawOnSliderStep(benchmark::State& state) {
    SectionBench bench(static_cast<std::size_t>(state.range(0)));
    if (std::optional<std::string> fault = bench.fault()) {
        state.SkipWithError(fault->c_str());
        return;
    }
    std::chrono::nanoseconds spent{};
    std::chrono::nanoseconds painting{};
    int64_t steps = 0;
    double strength = kStrengthLow;
    // The person drags: each step goes into the draft the swatches and preview show, stored on release.
    bench.model->setDraggingStrength(true);
    for (auto _ : state) {
        strength = strength == kStrengthLow ? kStrengthHigh : kStrengthLow;
        const std::chrono::nanoseconds start = ombrix::threadCpuTime();
        bench.model->setStrength(strength);
        bench.graph->update();
        const std::chrono::nanoseconds rendered = ombrix::threadCpuTime();
        benchmark::DoNotOptimize(bench.graph->image());
        const std::chrono::nanoseconds painted = ombrix::threadCpuTime();
        spent += painted - start;
        painting += painted - rendered;
        ++steps;
        if (std::abs(bench.model->strengthValue() - strength) > 1e-9) {
            state.SkipWithError("the slider's step did not reach the draft");
            return;
        }
    }
    bench.model->setDraggingStrength(false);
    if (!bench.model->storedTheme() || bench.model->adjustmentDraft()) {
        state.SkipWithError("the drag's release stored nothing");
        return;
    }
    const double ratio =
        static_cast<double>(spent.count()) / static_cast<double>(steps) / static_cast<double>(kFrame.count());
    state.counters["cells"] = static_cast<double>(bench.hiddenItems);
    state.counters["frames_per_section_redraw"] = ratio;
    // The share of the step spent painting the picture, the rest storing and re-rendering.
    state.counters["paint_share"] =
        static_cast<double>(painting.count()) / static_cast<double>(spent.count());
    if (ratio >= 1) {
        const std::string error =
            "one slider step redraws the section in " + std::to_string(ratio) + " frames, painting " +
            std::to_string(static_cast<double>(painting.count()) / static_cast<double>(spent.count())) +
            " of it";
        state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_SectionRedrawOnSliderStep)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace theme_resolve_bench
}  // namespace
