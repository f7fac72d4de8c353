#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/files.h"
#include "runtime/log.h"
#include "runtime/runtime.h"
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

// The virtual runtime, keeping the CPU time of the queue jobs it runs on this thread. A job of a queue
// stands for that queue's thread, so the report's time on the main thread is its whole time less what its
// queue jobs spent while it ran.
class QueueTimingRuntime final : public ombrix::VirtualRuntime {
public:
    std::unique_ptr<ombrix::QueueExecutor> makeQueueExecutor(const std::string& name) override {
        return std::make_unique<TimedExecutor>(VirtualRuntime::makeQueueExecutor(name), queueNanoseconds_);
    }
    double queueNanoseconds() const { return *queueNanoseconds_; }

private:
    class TimedExecutor final : public ombrix::QueueExecutor {
    public:
        TimedExecutor(std::unique_ptr<ombrix::QueueExecutor> inner, std::shared_ptr<double> spent)
            : inner_(std::move(inner)), spent_(std::move(spent)) {}
        void submit(std::function<void()> job) override {
            inner_->submit([job = std::move(job), spent = spent_] {
                const double start = ombrix::threadCpuNanoseconds();
                job();
                *spent += ombrix::threadCpuNanoseconds() - start;
            });
        }

    private:
        std::unique_ptr<ombrix::QueueExecutor> inner_;
        std::shared_ptr<double> spent_;
    };

    std::shared_ptr<double> queueNanoseconds_ = std::make_shared<double>(0);
};

ombrix::Task<void> makeReport(ombrix::DiagnosticsReportServices services, std::optional<std::string>* out) {
    *out = co_await ombrix::diagnosticsReportText(std::move(services));
}

ombrix::Task<void> readLog(std::shared_ptr<ombrix::ProcessLog> log, ombrix::Instant since,
                           std::optional<std::vector<std::string>>* out) {
    *out = co_await ombrix::readLogSinceLaunch(std::move(log), since);
}

// One diagnostics report on the default Mac after the program logged that many entries since launch:
// the main thread's CPU time of building it over one frame at 60 Hz. Under the virtual runtime the log
// read, which runs on a queue, takes place on this thread too; the time of the queue's jobs, taken as
// they run within the report, is left out (`queue_ms_per_report` shows it).
void BM_DiagnosticsReport(benchmark::State& state) {
    ombrix::TemporaryFolder home("ombrix-bench");
    QueueTimingRuntime runtime;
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

    // A first report, not counted: the first touch of the memory a report of this size takes from the
    // system costs more than the report's work on this machine, and falls to whichever of the report's
    // steps allocates first, so it would make the figure a matter of which step that is.
    {
        std::optional<std::string> text;
        ombrix::spawn(makeReport(services, &text));
        runtime.runUntilIdle();
    }
    double mainThread = 0;
    double queues = 0;
    double reportBytes = 0;
    double logLines = 0;
    long reports = 0;
    for (auto _ : state) {
        std::optional<std::string> text;
        const double queuedBefore = runtime.queueNanoseconds();
        const double start = ombrix::threadCpuNanoseconds();
        ombrix::spawn(makeReport(services, &text));
        runtime.runUntilIdle();
        const double whole = ombrix::threadCpuNanoseconds() - start;
        const double queued = runtime.queueNanoseconds() - queuedBefore;

        // Whether the report holds the whole log: a read of its own, not timed.
        std::optional<std::vector<std::string>> lines;
        ombrix::spawn(readLog(platform.processLog, launch->launchInstant(), &lines));
        runtime.runUntilIdle();

        const size_t expected = std::min<size_t>(static_cast<size_t>(entries), ombrix::kNewestKept);
        if (!text || !lines || lines->size() < expected ||
            text->find("[Log since launch (") == std::string::npos) {
            state.SkipWithError("the report was not made whole");
            return;
        }
        if (queued <= 0) {
            state.SkipWithError("the report read the log on no queue");
            return;
        }
        reportBytes = static_cast<double>(text->size());
        logLines = static_cast<double>(lines->size());
        mainThread += whole - queued;
        queues += queued;
        ++reports;
    }
    const double count = static_cast<double>(std::max(reports, 1L));
    const double perReport = mainThread / count;
    state.counters["main_thread_frames_per_report"] = perReport / kFrameNanoseconds;
    state.counters["main_thread_ms_per_report"] = perReport / 1e6;
    state.counters["queue_ms_per_report"] = queues / count / 1e6;
    state.counters["report_kb"] = reportBytes / 1024;
    state.counters["log_lines"] = logLines;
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
