// The capture job runner: runs a job's pass by its source and answers the pass's report unchanged.
//
// In the capture job's task: the pass's sleeps (its settle time, the quiet time after the program's own
// change) wait on the main loop; its blocking part (Accessibility reads, window lists, screenshots, glyph
// extraction) runs on the runner's queue when it has one, so a slow app or capture service never holds
// the main loop, and the task resumes on the main loop with the report. The job and everything the pass
// uses are values or thread-safe services; the pass keeps nothing between runs.
#pragma once

#include <memory>

#include "pictures/capture_coordinator.h"
#include "pictures/menu_bar_capturer.h"
#include "pictures/menu_bar_window_pass.h"
#include "pictures/status_window_pass.h"
#include "runtime/serial_queue.h"
#include "runtime/task.h"

namespace ombrix::CaptureJobRunner {

// The queue of the blocking part of capture jobs.
inline constexpr const char* kQueueLabel = "com.velmorn.ombrix.capture";

struct Services {
    MenuBarWindowPass::Services menuBarWindow;
    StatusWindowPass::Services statusWindows;
    // Where the blocking part runs; none: in the job's task, on the main loop.
    std::shared_ptr<SerialQueue> queue;
};

inline Task<CaptureCoordinator::Report> runJob(CaptureCoordinator::Job job, MenuBarCapturer& capturer,
                                               Services services) {
    const bool byStatusWindows = job.source.kind == CaptureSource::Kind::statusWindows;
    if (byStatusWindows) {
        co_await StatusWindowPass::waitToPicture(job, services.statusWindows);
    } else if (job.settle > Duration{0}) {
        // Cancellation only ends the wait early; the pass still runs to its end.
        (void)co_await sleepFor(job.settle);
    }
    // The frame outlives the hop: the task waits for the queue's answer.
    auto picture = [&job, &capturer, &services, byStatusWindows] {
        return byStatusWindows ? StatusWindowPass::picture(job, job.source.capturesHidden, capturer,
                                                           services.statusWindows)
                               : MenuBarWindowPass::picture(job, capturer, services.menuBarWindow);
    };
    if (!services.queue) {
        co_return picture();
    }
    const std::shared_ptr<SerialQueue> queue = services.queue;
    co_return co_await queue->run(picture);
}

}  // namespace ombrix::CaptureJobRunner
