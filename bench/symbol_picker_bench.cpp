// What a person feels while searching the editor's symbols: the picker drawn again after each typed
// character, whether the query leaves every symbol, some of them or none. The figure is the main thread's
// CPU time, which the machine's other work does not move, as wall time would.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "config/preferences.h"
#include "custom-icons/curated_symbol.h"
#include "custom-icons/custom_icon_renderer.h"
#include "menubar/os_version_flags.h"
#include "personalise/app_editor_model.h"
#include "personalise/symbol_picker_view.h"
#include "runtime/files.h"
#include "runtime/thread_cpu_time.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_scenario_presets.h"
#include "sim/sim_world.h"
#include "ui/platform_symbol_source.h"
#include "ui/view_graph.h"

namespace {
namespace symbol_picker_bench {

using namespace ombrix;

// One frame at 60 Hz, in seconds: what a picture must take less than for the person to see no delay.
constexpr double kSymbolPickerFrame = 1.0 / 60;
constexpr double kSymbolPickerScale = 2;
const Size kSymbolPickerSize{360, 220};

// Queries typed one character at a time, and how many rows each leaves once typed out.
struct TypedQuery {
    const char* text;
    std::size_t rows;
};

// Spaces leave every row, "na" a quarter of the table, "zqxj" none.
constexpr TypedQuery kTypedQueries[] = {{"    ", 120}, {"na", 30}, {"zqxj", 0}};

void BM_SymbolPickerKeystroke(benchmark::State& state) {
    VirtualRuntime runtime;
    TemporaryFolder home("ombrix-bench");
    const OSVersion version{26, 0, 0};
    const std::shared_ptr<SimWorld> world =
        SimWorld::make(SimScenarioPresets::crowdedMac(version, 1, 1, 1), home.path());
    const Platform platform = world->platform();
    auto preferences = std::make_shared<Preferences>(platform.standardDefaults, OSVersionFlags(version));
    auto renderer = std::make_shared<CustomIconRenderer>(CustomIconRenderer::Services::from(platform));
    const std::shared_ptr<AppEditorModel> model =
        AppEditorModel::make({preferences, nullptr, renderer, platform.application, OSVersionFlags(version)},
                             std::make_shared<AppEditorModel::IconGenerations>(),
                             {"com.example.mail", "Mail", {}, SettingsHandoff::Focus::icon});
    const ui::PlatformSymbolSource symbols(platform.symbols);
    ui::ViewGraph::Options options;
    options.size = kSymbolPickerSize;
    options.scale = kSymbolPickerScale;
    options.symbols = &symbols;
    ui::ViewGraph graph(SymbolPickerView{.model = model}, options);
    graph.image();

    const TypedQuery& typedQuery = kTypedQueries[state.range(0)];
    const std::string query = typedQuery.text;
    if (CuratedSymbol::search(query).size() != typedQuery.rows) {
        const std::string error = "the query leaves " + std::to_string(CuratedSymbol::search(query).size()) +
                                  " rows, not " + std::to_string(typedQuery.rows);
        state.SkipWithError(error.c_str());
        return;
    }
    double typingNanoseconds = 0;
    int64_t keystrokes = 0;
    for (auto _ : state) {
        model->setSymbolQuery("");
        runtime.runUntilIdle();
        graph.image();
        // One character at a time, as the person types: each redraws the picker.
        for (std::size_t typed = 1; typed <= query.size(); ++typed) {
            const double start = threadCpuNanoseconds();
            model->setSymbolQuery(query.substr(0, typed));
            runtime.runUntilIdle();
            benchmark::DoNotOptimize(graph.image());
            typingNanoseconds += threadCpuNanoseconds() - start;
            ++keystrokes;
        }
    }
    state.counters["rows"] = static_cast<double>(typedQuery.rows);
    const double perKeystroke = typingNanoseconds / 1e9 / static_cast<double>(keystrokes);
    state.counters["keystroke_ms"] = perKeystroke * 1e3;
    state.counters["frames_per_keystroke"] = perKeystroke / kSymbolPickerFrame;
    if (perKeystroke >= kSymbolPickerFrame) {
        const std::string error =
            "a keystroke takes " + std::to_string(perKeystroke / kSymbolPickerFrame) + " frames to draw";
        state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_SymbolPickerKeystroke)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace symbol_picker_bench
}  // namespace
