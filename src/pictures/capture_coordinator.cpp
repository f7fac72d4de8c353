#include "pictures/capture_coordinator.h"

#include "runtime/log.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"

namespace ombrix {

std::shared_ptr<CaptureCoordinator> CaptureCoordinator::make(Services services) {
    return std::shared_ptr<CaptureCoordinator>(new CaptureCoordinator(std::move(services)));
}

Task<CaptureCoordinator::Report> CaptureCoordinator::captureBeforeHiding(std::set<std::string> ownerIDs,
                                                                         std::set<std::string> itemKeys) {
    OMBRIX_ASSERT_MAIN_THREAD();
    const bool allowed = !services_.isScreenCaptureAllowed || services_.isScreenCaptureAllowed();
    if (!isStarted_ || !allowed || !services_.source || services_.picturesHiddenItems ||
        (ownerIDs.empty() && itemKeys.empty())) {
        co_return Report();
    }
    // Keep what the caller's frame needs: this coordinator may go away while the pictures are taken.
    auto self = shared_from_this();
    const Instant started = Runtime::current().clock().now();
    std::optional<TaskHandle> limitTask;
    const bool done = co_await withContinuation<bool>([&](Continuation<bool> continuation) {
        auto wait = std::make_shared<ResumeOnce<bool>>(std::move(continuation));
        beforeHidingWait_ = wait;
        spawn(capture(services_.source, ownerIDs, itemKeys, wait));
        limitTask = spawn(limit(wait));
    });
    limitTask->cancel();
    beforeHidingWait_.reset();
    if (!done) {
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Runtime::current().clock().now() - started);
        Logger("com.velmorn.ombrix", "pictures")
            .info("before hiding: still capturing after {} ms; hiding goes ahead", waited.count());
    }
    Report report;
    report.ownerIDs = std::move(ownerIDs);
    report.itemKeys = std::move(itemKeys);
    report.endedEarly = !done;
    co_return report;
}

void CaptureCoordinator::endBeforeHidingWait() {
    if (beforeHidingWait_) {
        beforeHidingWait_->resume(false);
    }
}

Task<void> CaptureCoordinator::capture(Source source, std::set<std::string> owners,
                                       std::set<std::string> keys, std::shared_ptr<ResumeOnce<bool>> wait) {
    co_await source(std::move(owners), std::move(keys));
    wait->resume(true);
    co_return;
}

Task<void> CaptureCoordinator::limit(std::shared_ptr<ResumeOnce<bool>> wait) {
    const Duration limit = kBeforeHidingLimit;
    const bool slept = co_await sleepFor(limit);
    if (slept) {
        wait->resume(false);
    }
    co_return;
}

}  // namespace ombrix
