/*
 * Keeps the two permission flags current by reading them on a shared serial queue and applying
 * each reading on the main thread through the read gate. The gate hands out serials and decides
 * which readings apply and which read is owed next. Reads start directly, from the poll loop, or
 * from `refreshed`, which parks a continuation in `waiters_` until a read begun after the call
 * comes back. `apply` is the single place readings land: it updates the flags, tells accessibility
 * observers, retunes the poll and resumes waiters. The prompt requests first await a fresh
 * reading, then either prompt or open System Settings.
 */
#include "app/permission_center.h"

#include "runtime/main_thread.h"
#include "runtime/runtime.h"

namespace ombrix {

std::shared_ptr<SerialQueue> PermissionCenter::sharedQueue() {
    // Shared by every center of the runtime, and by the diagnostics' reads, while any of them lives.
    return Runtime::current().sharedQueue(kQueueLabel);
}

std::shared_ptr<PermissionCenter> PermissionCenter::make(Services services,
                                                         std::shared_ptr<UserDefaults> defaults) {
    // `new` is used because the constructor is private, which `std::make_shared` cannot reach.
    return std::shared_ptr<PermissionCenter>(new PermissionCenter(std::move(services), std::move(defaults)));
}

PermissionCenter::PermissionCenter(Services services, std::shared_ptr<UserDefaults> defaults)
    : services_(std::move(services)),
      defaults_(std::move(defaults)),
      queue_(sharedQueue()),
      mainLoop_(Executor::mainLoop()),
      accessibilityTrusted_(services_.accessibility->isProcessTrusted()),
      screenCaptureGranted_(services_.permissions->preflightScreenCaptureAccess()),
      promptedForScreenCapture_(defaults_->boolValue(kPromptedForScreenCaptureKey).value_or(false)) {}

void PermissionCenter::setAccessibilityTrusted(bool trusted) {
    if (accessibilityTrusted_.peek() != trusted) {
        accessibilityTrusted_ = trusted;
    }
}

void PermissionCenter::setScreenCaptureGranted(bool granted) {
    if (screenCaptureGranted_.peek() != granted) {
        screenCaptureGranted_ = granted;
    }
}

void PermissionCenter::setWatcher(Watcher watcher, bool active) {
    OMBRIX_ASSERT_MAIN_THREAD();
    bool wasEmpty = watchers_.empty();
    if (active) {
        watchers_.insert(watcher);
    } else {
        watchers_.erase(watcher);
    }
    // Only a change between no watchers and some watchers restarts the poll, and only after
    // polling has started. Adding onboarding while settings already watches changes nothing.
    if (wasEmpty != watchers_.empty() && isPolling_) {
        // A first watcher reads at once at the short interval; the last one leaving goes back quietly.
        restartPolling(active);
    }
}

void PermissionCenter::startPolling() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (isPolling_) {
        return;
    }
    isPolling_ = true;
    restartPolling(true);
}

void PermissionCenter::restartPolling(bool readNow) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // The old loop is cancelled before a new one is spawned, so at most one poll loop runs per
    // center.
    pollTask_.cancel();
    if (readNow) {
        requestRead();
    }
    pollTask_ = spawn(pollLoop(weak_from_this()));
}

Duration PermissionCenter::pollInterval() const {
    // For example, trusted with no watchers gives 30 s, while untrusted, or any watcher present,
    // gives 3 s.
    return accessibilityTrusted_.peek() && watchers_.empty() ? kRelaxedPollInterval : kAttentivePollInterval;
}

Task<void> PermissionCenter::pollLoop(std::weak_ptr<PermissionCenter> weak) {
    while (true) {
        Duration interval;
        {
            auto self = weak.lock();
            if (!self || co_await isCancelled()) {
                co_return;
            }
            interval = self->pollInterval();
        }
        // A sleep that did not run its full interval ends the loop, just like cancellation.
        bool elapsed = co_await sleepFor(interval);
        auto self = weak.lock();
        if (!elapsed || !self || co_await isCancelled()) {
            co_return;
        }
        self->requestRead();
    }
}

void PermissionCenter::requestRead() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // The gate returns a serial only when a read should start now; otherwise the request is folded
    // into a running or owed read.
    if (auto serial = gate_.requestRead()) {
        startRead(*serial);
    }
}

void PermissionCenter::startRead(uint64_t serial) {
    std::weak_ptr<PermissionCenter> weak = weak_from_this();
    // The services are copied into the job, so the background read never touches the center. The
    // weak check only skips posting a reading nobody would apply.
    queue_->async([services = services_, weak, serial, mainLoop = mainLoop_] {
        PermissionReading reading;
        reading.screenCapture = services.permissions->preflightScreenCaptureAccess();
        reading.accessibility = services.accessibility->isProcessTrusted();
        if (weak.expired()) {
            return;  // the center is gone: nobody applies it
        }
        mainLoop.post([weak, reading, serial] {
            if (auto self = weak.lock()) {
                self->apply(reading, serial);
            }
        });
    });
}

Subscription PermissionCenter::addAccessibilityObserver(std::function<void(bool trusted)> observer,
                                                        Executor executor) {
    return accessibilityObservers_.add(std::move(observer), std::move(executor));
}

void PermissionCenter::apply(PermissionReading reading, uint64_t serial) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // The gate is told about every finished read, applied or not, so it can free the running slot
    // and report an owed read.
    PermissionReadGate::Finish finish = gate_.finish(serial);
    if (finish.apply) {
        setScreenCaptureGranted(reading.screenCapture);
        // Trust is compared here rather than through the setter. Observers are told and the poll
        // retuned only when a real reading changes it.
        if (accessibilityTrusted_.peek() != reading.accessibility) {
            accessibilityTrusted_ = reading.accessibility;
            accessibilityObservers_.notify(reading.accessibility);
            if (isPolling_) {
                restartPolling(false);  // the interval follows the new trust at once
            }
        }
    }
    // Waiters asked before this read started are answered by it, applied or not.
    std::vector<Continuation<PermissionReading>> answered;
    // A waiter is answered only by a later read. With `askedAfter` of 4, read 5 answers it, while
    // read 4, already running when it asked, does not.
    std::erase_if(waiters_, [&](auto& waiter) {
        if (waiter.first < serial) {
            answered.push_back(waiter.second);
            return true;
        }
        return false;
    });
    // Waiters are resumed only after the erase, so a resumed caller that asks again adds to
    // `waiters_` without disturbing this pass.
    for (const auto& continuation : answered) {
        continuation.resume(reading);
    }
    if (finish.next) {
        startRead(*finish.next);
    }
}

Task<PermissionReading> PermissionCenter::refreshed() {
    OMBRIX_ASSERT_MAIN_THREAD();
    auto self = shared_from_this();  // a waiting caller keeps the center alive
    // Only trivially destructible captures in the awaited expression: GCC 12 may destroy the temporaries
    // of a co_await expression twice.
    PermissionCenter* center = this;
    // Recording the last started serial excludes any read already in flight from answering this
    // call.
    uint64_t askedAfter = gate_.lastStarted;
    PermissionReading reading = co_await withContinuation<PermissionReading>(
        [center, askedAfter](Continuation<PermissionReading> next) {
            center->waiters_.emplace_back(askedAfter, std::move(next));
            center->requestRead();
        });
    co_return reading;
}

Task<void> PermissionCenter::requestAccessibility() {
    auto self = shared_from_this();
    // A fresh reading is awaited first, so a permission granted since the last poll is not
    // prompted for again.
    PermissionReading reading = co_await self->refreshed();
    if (reading.accessibility) {
        co_return;
    }
    // This flag lives only in memory, so the prompt can show once per run; the Screen Recording
    // flag below is also stored in the defaults.
    if (self->promptedForAccessibility_.peek()) {
        self->services_.workspace->openURL(kAccessibilitySettingsAddress);
        co_return;
    }
    self->promptedForAccessibility_ = true;
    // The answer is read by the following read, not taken from the prompt.
    (void)self->services_.accessibility->isProcessTrustedWithOptions(true);
    self->requestRead();
}

Task<void> PermissionCenter::requestScreenCapture() {
    auto self = shared_from_this();
    PermissionReading reading = co_await self->refreshed();
    if (reading.screenCapture) {
        co_return;
    }
    if (self->promptedForScreenCapture_.peek()) {
        self->services_.workspace->openURL(kScreenCaptureSettingsAddress);
        co_return;
    }
    self->promptedForScreenCapture_ = true;
    // The flag is stored before the prompt, so a later run never shows it again even if this one
    // ends during the prompt.
    self->defaults_->set(kPromptedForScreenCaptureKey, PropertyListValue(true));
    (void)self->services_.permissions->requestScreenCaptureAccess();
    self->requestRead();
}

Task<PermissionCenter::DiagnosticReading> PermissionCenter::readForDiagnostics(Services services) {
    auto queue = sharedQueue();
    // The frame, and so `services`, outlives the hop; the capture stays trivially destructible (see
    // `refreshed`).
    const Services* read = &services;
    // Running on the shared queue queues this read behind any center's read; it needs no center,
    // only the services given.
    co_return co_await queue->run([read] {
        DiagnosticReading result;
        result.reading.accessibility = read->accessibility->isProcessTrusted();
        result.reading.screenCapture = read->permissions->preflightScreenCaptureAccess();
        result.canPostEvents = read->permissions->preflightPostEventAccess();
        return result;
    });
}

}  // namespace ombrix
