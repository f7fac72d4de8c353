#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/files.h"
#include "runtime/log.h"
#include "runtime/task.h"
#include "runtime/thread_cpu_time.h"
#include "runtime/virtual_runtime.h"
#include "settings/app_updater.h"
#include "settings/diagnostics_log.h"
#include "settings/diagnostics_report.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"

namespace {
namespace diagnostics_report_bench {

// One frame at 60 Hz: building the report must never hold the main thread that long.
constexpr double kFrameNanoseconds = 1e9 / 60;

ombrix::Task<void> makeReport(ombrix::DiagnosticsReportServices services, std::optional<std::string>* out) {
    *out = co_await ombrix::diagnosticsReportText(std::move(services));
}

ombrix::Task<void> readLog(std::shared_ptr<ombrix::ProcessLog> log, ombrix::Instant since,
                           std::optional<std::vector<std::string>>* out) {
    *out = co_await ombrix::readLogSinceLaunch(std::move(log), since);
}

// One diagnostics report on the default Mac after the program logged that many entries since launch:
// the main thread's CPU time of building it over one frame at 60 Hz. Under the virtual runtime the log
// read, which runs on a queue, takes place on this thread too; its time, measured on its own, is left
// out.
void BM_DiagnosticsReport(benchmark::State& state) {
    ombrix::TemporaryFolder home("ombrix-bench");
    ombrix::VirtualRuntime runtime;
    auto world = ombrix::SimWorld::make(ombrix::SimScenario{}, home.path());
    const ombrix::Platform platform = world->platform();
    auto launch = std::make_shared<ombrix::DiagnosticsReport>();
    launch->launchInstant();
    runtime.logStore().setStderrEnabled(false);
    const ombrix::Logger hiding(std::string(ombrix::kLogSubsystem), "hiding");
    const ombrix::Logger catalog(std::string(ombrix::kLogSubsystem), "catalog");
    const auto entries = static_cast<int>(state.range(0));
    for (int i = 0; i < entries; ++i) {
        if (i % 10 == 0) {
            hiding.notice(
                "applied target {} with 12 hidden items, 3 system items; moved path:{}/Tools/App{}.app/idx:0",
                i, platform.fileSystem->homeDirectory(), i % 7);
        } else {
            catalog.debug("read {} items of 40 apps in 12 ms, stable true, overflow false\nsecond line", i);
        }
    }
    const ombrix::DiagnosticsReportServices services{
        .platform = platform,
        .flags = ombrix::OSVersionFlags(world->version()),
        .updater =
            ombrix::AppUpdater::make({platform.softwareUpdate, platform.bundles, platform.standardDefaults}),
        .launch = launch,
    };

    double mainThread = 0;
    long reports = 0;
    for (auto _ : state) {
        std::optional<std::string> text;
        double start = ombrix::threadCpuNanoseconds();
        ombrix::spawn(makeReport(services, &text));
        runtime.runUntilIdle();
        const double whole = ombrix::threadCpuNanoseconds() - start;

        std::optional<std::vector<std::string>> lines;
        start = ombrix::threadCpuNanoseconds();
        ombrix::spawn(readLog(platform.processLog, launch->launchInstant(), &lines));
        runtime.runUntilIdle();
        const double logRead = ombrix::threadCpuNanoseconds() - start;

        const size_t expected = std::min<size_t>(static_cast<size_t>(entries), ombrix::kNewestKept);
        if (!text || !lines || lines->size() < expected ||
            text->find("[Log since launch (") == std::string::npos) {
            state.SkipWithError("the report was not made whole");
            return;
        }
        mainThread += std::max(0.0, whole - logRead);
        ++reports;
    }
    const double perReport = mainThread / static_cast<double>(std::max(reports, 1L));
    state.counters["main_thread_frames_per_report"] = perReport / kFrameNanoseconds;
    if (perReport >= kFrameNanoseconds) {
        state.SkipWithError("a report held the main thread for a frame or more");
    }
}
BENCHMARK(BM_DiagnosticsReport)
    ->Arg(1'000)
    ->Arg(5'000)
    ->Arg(20'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace diagnostics_report_bench
}  // namespace
