// What a person feels opening Settings from the chevron's menu: the window's first picture of a tab,
// from the running program on bars of growing size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "app/app_delegate.h"
#include "app/app_process.h"
#include "app/ombrix_main.h"
#include "runtime/files.h"
#include "runtime/thread_cpu_time.h"
#include "runtime/virtual_runtime.h"
#include "settings/onboarding_window_controller.h"
#include "settings/settings_window_controller.h"
#include "sim/sim_scenario_presets.h"
#include "sim/sim_world.h"

namespace {
namespace settings_window_bench {

using namespace ombrix;

// One frame at 60 Hz: the window must show its tab before the person sees a delay.
constexpr double kFrameNanoseconds = 1e9 / 60;

constexpr SettingsTab kMeasuredTabs[] = {SettingsTab::general, SettingsTab::shortcuts, SettingsTab::safety,
                                         SettingsTab::about};

// The window as the simulated screen shows it.
std::optional<SimWindowView> shownWindow(SimWorld& world, SimWindowNumber number) {
    for (SimWindowView& window : world.screen().windows) {
        if (window.number == number && window.isOnScreen) {
            return window;
        }
    }
    return std::nullopt;
}

// The running program on a Mac whose bar holds that many apps' icons, Settings closed, then for each
// tab: `show(tab:)` and the main thread's work until the window holds its first picture of the tab, over
// one frame at 60 Hz (`<tab>_frames`; `frames_per_open` is the slowest tab's). The process's first
// opening also makes the window and takes its pictures' memory from the system for the first time: it
// is `first_open_frames`, apart from the openings of the window that exists.
void BM_SettingsOpen(benchmark::State& state) {
    TemporaryFolder home("ombrix-bench");
    VirtualRuntime runtime;
    runtime.logStore().setStderrEnabled(false);
    const auto apps = static_cast<int>(state.range(0));
    SimScenario scenario = SimScenarioPresets::crowdedMac(OSVersion{26, 1, 0}, 1, apps, apps);
    // A Mac that ran Ombrix before: the walkthrough stays closed.
    scenario.own.defaults[OnboardingWindowController::kCompletedVersionKey] = PropertyListValue(int64_t{1});
    const std::shared_ptr<SimWorld> world = SimWorld::make(std::move(scenario), home.path());
    std::shared_ptr<AppDelegate> program = OmbrixMain::start(world->platform(), nullptr);
    world->launchOwnApplication();
    runtime.advance(seconds(5));
    const std::shared_ptr<SettingsWindowController> settings = program->process()->settings.settingsWindow;
    if (!settings) {
        state.SkipWithError("the program has no Settings window");
        return;
    }

    // Per tab, the main thread's time over its openings of the existing window, and their count.
    std::array<double, std::size(kMeasuredTabs)> opening{};
    std::array<long, std::size(kMeasuredTabs)> openings{};
    std::optional<double> firstOpening;
    for (auto _ : state) {
        for (std::size_t i = 0; i < std::size(kMeasuredTabs); ++i) {
            const SettingsTab tab = kMeasuredTabs[i];
            const double start = ombrix::threadCpuNanoseconds();
            settings->show(tab);
            runtime.runUntilIdle();
            const double spent = ombrix::threadCpuNanoseconds() - start;
            if (!firstOpening) {
                firstOpening = spent;
            } else {
                opening[i] += spent;
                ++openings[i];
            }

            const std::optional<SimWindowView> window =
                shownWindow(*world, settings->window()->windowNumber());
            // A window that shows nothing, or another tab, is no measurement.
            if (!window || !window->picture || window->name != tab.title()) {
                const std::string error = "Settings did not show " + tab.title();
                state.SkipWithError(error.c_str());
                return;
            }
            settings->window()->performClose();
            runtime.runUntilIdle();
        }
    }
    // The slowest tab's opening, and each tab's (also in the failure, which drops the counters).
    double slowest = 0;
    std::string slowestTab;
    std::string eachTab;
    for (std::size_t i = 0; i < std::size(kMeasuredTabs); ++i) {
        const double frames = opening[i] / static_cast<double>(std::max(openings[i], 1L)) / kFrameNanoseconds;
        state.counters[kMeasuredTabs[i].rawValue() + "_frames"] = frames;
        eachTab += (eachTab.empty() ? "" : ", ") + kMeasuredTabs[i].rawValue() + " " + std::to_string(frames);
        if (frames > slowest) {
            slowest = frames;
            slowestTab = kMeasuredTabs[i].title();
        }
    }
    state.counters["frames_per_open"] = slowest;
    state.counters["first_open_frames"] = firstOpening.value_or(0) / kFrameNanoseconds;
    if (slowest >= 1) {
        const std::string error = "opening " + slowestTab + " takes " + std::to_string(slowest) +
                                  " frames to show the tab (" + eachTab + "; the first opening " +
                                  std::to_string(firstOpening.value_or(0) / kFrameNanoseconds) + ")";
        state.SkipWithError(error.c_str());
    }
    program->process()->platform.application->terminate();
    runtime.runUntilIdle();
}
BENCHMARK(BM_SettingsOpen)->Arg(12)->Arg(60)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace settings_window_bench
}  // namespace
