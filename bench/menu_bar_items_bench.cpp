// The Menu Bar Items list model of the whole program running in the simulated Mac (a crowded Mac with
// 30, 100 and 300 apps, each with icons in the bar), made as the tab makes it, each figure against one
// frame at 60 Hz:
// - a keystroke in the search field: one character more in the search text and the rows built again
//   (the list answers every typed character, so one that takes a frame or more shows as a stutter);
// - a character typed into the list's search field, from the key to the list laid out again over the
//   rows it leaves;
// - a full rebuild after the catalog changed: the inputs, the app and system rows and a new observation
//   cycle, as the model runs it after every scan that changes the bar.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/app_delegate.h"
#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/menu_bar_items_list.h"
#include "app/ombrix_main.h"
#include "app/settings_side.h"
#include "catalog/menu_bar_catalog.h"
#include "host/quiet_watchdog.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"
#include "render/render_setup.h"
#include "runtime/files.h"
#include "runtime/thread_cpu_time.h"
#include "runtime/virtual_runtime.h"
#include "settings/menubar-items/app_hiding_list_model.h"
#include "settings/menubar-items/app_hiding_list_views.h"
#include "sim/sim_scenario_presets.h"
#include "sim/sim_world.h"
#include "ui/view_harness.h"

namespace {
namespace menu_bar_items_bench {

using namespace ombrix;

// One frame at 60 Hz, in seconds.
constexpr double kListFrame = 1.0 / 60.0;
// Typed one character at a time; every app of the crowded Mac is named "App …", so every row stays.
constexpr const char* kListQuery = "app";
// How long the program may take to launch and list the apps of the bar, and how long the list must stop
// growing before it counts as listing them all.
constexpr Duration kListLongest = seconds(300);
constexpr Duration kListSettled = seconds(20);
// The list as the Settings window shows it, and the search field's label there.
constexpr Size kTabSize{560, 600};
constexpr const char* kSearchLabel = "Search apps and system items";

// The program launched on a crowded Mac of `apps` apps with icons, and a list model made over it once
// its catalog lists them all.
class ListBench {
public:
    explicit ListBench(int apps) {
        render::initialize();
        world =
            SimWorld::make(SimScenarioPresets::crowdedMac(OSVersion{26, 4, 0}, 1, apps, apps), home.path());
        const Platform platform = world->platform();
        const OSVersionFlags flags = OSVersionFlags::of(*platform.operatingSystem);
        auto context = std::make_shared<ProgramContext>();
        program = OmbrixMain::start(platform, AppProcess::makeSharedMechanism(platform, flags, context),
                                    quietWatchdog(), context);
        world->launchOwnApplication();
        // The list is ready once the program's scans stop finding more apps.
        const Instant start = runtime.now();
        Instant grew = start;
        while (runtime.now() - start < kListLongest && runtime.now() - grew < kListSettled) {
            runtime.advance(seconds(1));
            if (!model) {
                model = makeAppHidingListModel(
                    appHidingListInputs(*program->process(), std::make_shared<AppIconTable>()));
            }
            if (model && model->rows().size() > expected) {
                expected = model->rows().size();
                grew = runtime.now();
            }
        }
    }
    ~ListBench() {
        model.reset();
        program.reset();
        runtime.runUntilIdle();
    }

    // The list shows the apps the scans found.
    bool isComplete() const { return model && expected > 0 && model->rows().size() == expected; }

    TemporaryFolder home{"ombrix-bench"};
    VirtualRuntime runtime;
    std::shared_ptr<SimWorld> world;
    std::size_t expected = 0;
    std::shared_ptr<AppDelegate> program;
    std::shared_ptr<AppHidingListModel> model;
};

// The rows listed and the share of a frame one keystroke took; a frame or more fails the figure.
void reportKeystrokes(benchmark::State& state, std::size_t rows, double seconds, int64_t keystrokes) {
    const double perKeystroke = seconds / static_cast<double>(keystrokes);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["frames_per_keystroke"] = perKeystroke / kListFrame;
    if (perKeystroke >= kListFrame) {
        const std::string error =
            "a keystroke takes " + std::to_string(perKeystroke / kListFrame) + " frames";
        state.SkipWithError(error.c_str());
    }
}

void BM_SearchKeystroke(benchmark::State& state) {
    ListBench bench(static_cast<int>(state.range(0)));
    if (!bench.isComplete()) {
        state.SkipWithError("the list shows no app");
        return;
    }
    const std::string query = kListQuery;
    std::chrono::nanoseconds typing{};
    int64_t keystrokes = 0;
    for (auto _ : state) {
        bench.model->setSearchText("");
        for (std::size_t typed = 1; typed <= query.size(); ++typed) {
            const std::chrono::nanoseconds start = threadCpuTime();
            bench.model->setSearchText(query.substr(0, typed));
            benchmark::DoNotOptimize(bench.model->rows().data());
            typing += threadCpuTime() - start;
            ++keystrokes;
        }
    }
    if (bench.model->rows().size() != bench.expected) {
        state.SkipWithError("the query left out a row");
        return;
    }
    reportKeystrokes(state, bench.expected, std::chrono::duration<double>(typing).count(), keystrokes);
}
BENCHMARK(BM_SearchKeystroke)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_RebuildAfterScan(benchmark::State& state) {
    ListBench bench(static_cast<int>(state.range(0)));
    if (!bench.isComplete()) {
        state.SkipWithError("the list shows no app");
        return;
    }
    std::chrono::nanoseconds total{};
    for (auto _ : state) {
        // What the model runs when its observation sees the catalog publish a scan.
        const std::chrono::nanoseconds start = threadCpuTime();
        bench.model->rebuild();
        total += threadCpuTime() - start;
    }
    bench.runtime.runUntilIdle();
    if (!bench.isComplete()) {
        state.SkipWithError("a rebuild lost a row");
        return;
    }
    const double perRebuild =
        std::chrono::duration<double>(total).count() / static_cast<double>(state.iterations());
    state.counters["rows"] = static_cast<double>(bench.expected);
    state.counters["frames_per_rebuild"] = perRebuild / kListFrame;
    if (perRebuild >= kListFrame) {
        const std::string error = "a rebuild takes " + std::to_string(perRebuild / kListFrame) + " frames";
        state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_RebuildAfterScan)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_TabKeystroke(benchmark::State& state) {
    ListBench bench(static_cast<int>(state.range(0)));
    if (!bench.isComplete()) {
        state.SkipWithError("the list shows no app");
        return;
    }
    ui::ViewHarness::Options options;
    options.size = kTabSize;
    ui::ViewHarness tab(AppHidingList{bench.model, false}, options);
    tab.update();
    const std::optional<ui::ViewNode> field = tab.find(kSearchLabel);
    if (!field) {
        state.SkipWithError("the list has no search field");
        return;
    }
    tab.click(field->frame().center());
    const std::string query = kListQuery;
    std::chrono::nanoseconds typing{};
    int64_t keystrokes = 0;
    for (auto _ : state) {
        bench.model->setSearchText("");
        tab.update();
        for (const char typed : query) {
            // The key reaches the field, its binding writes the search, the model builds its rows again
            // and the list is laid out over them.
            const std::chrono::nanoseconds start = threadCpuTime();
            tab.type(std::string(1, typed));
            tab.update();
            typing += threadCpuTime() - start;
            ++keystrokes;
        }
    }
    if (bench.model->searchText() != query || bench.model->rows().size() != bench.expected) {
        state.SkipWithError("the typed query did not reach the list whole");
        return;
    }
    reportKeystrokes(state, bench.expected, std::chrono::duration<double>(typing).count(), keystrokes);
}
BENCHMARK(BM_TabKeystroke)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace menu_bar_items_bench
}  // namespace
