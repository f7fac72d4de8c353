// The capture job runner: runs a job's pass by its source and answers the pass's report unchanged.
// Off the main thread, in the capture job's task.
#pragma once

#include "pictures/capture_coordinator.h"
#include "pictures/menu_bar_capturer.h"
#include "pictures/menu_bar_window_pass.h"
#include "pictures/status_window_pass.h"
#include "runtime/task.h"

namespace ombrix::CaptureJobRunner {

struct Services {
    MenuBarWindowPass::Services menuBarWindow;
    StatusWindowPass::Services statusWindows;
};

inline Task<CaptureCoordinator::Report> runJob(CaptureCoordinator::Job job, MenuBarCapturer& capturer,
                                               Services services) {
    if (job.source.kind == CaptureSource::Kind::statusWindows) {
        const bool capturesHidden = job.source.capturesHidden;
        co_return co_await StatusWindowPass::run(std::move(job), capturesHidden, capturer,
                                                 std::move(services.statusWindows));
    }
    co_return co_await MenuBarWindowPass::run(std::move(job), capturer, std::move(services.menuBarWindow));
}

}  // namespace ombrix::CaptureJobRunner
