/*
 * Watches the notification UI process through one Accessibility observer and turns its window and
 * element creation notifications into coalesced wake-ups for subscribers. start spawns rebindLoop,
 * which calls rebind once per period. rebind removes the tap when trust is lost, looks up the pid
 * on the serial queue, and replaces the tap when there is none, the pid changed or registration
 * failed. Each tap's shared isInstalled flag is read by its callback and by rebind after the
 * registration hop, so a tap uninstalled meanwhile neither delivers nor records its registration.
 */
#include "notifications/banner_watcher.h"

#include "notifications/system_process.h"
#include "platform/workspace.h"

namespace ombrix {

namespace {

// Seconds each Accessibility message to the observed process may take, set on the application
// element before notifications are added or removed.
constexpr float kMessagingTimeout = 0.25f;
// Added at registration and removed at uninstall; registration succeeds if any one of these is
// accepted.
constexpr const char* kObserved[] = {AXNotification::windowCreated, AXNotification::created};

}  // namespace

// One Accessibility observer bound to one process.
struct BannerWatcher::Tap {
    pid_t pid = 0;
    std::shared_ptr<AXObserver> observer;
    // Read by the observer's callback: once the tap is uninstalled no notification reaches the watcher.
    std::shared_ptr<bool> isInstalled = std::make_shared<bool>(true);
    // Set only from the registration job's result while the tap is still installed; uninstall
    // removes notifications only when it is true.
    bool isRegistered = false;
};

std::shared_ptr<BannerWatcher> BannerWatcher::make(Services services) {
    // Uses new because the constructor is private and std::make_shared cannot reach it; every
    // watcher is owned by a shared_ptr, which weak_from_this in start and makeTap requires.
    return std::shared_ptr<BannerWatcher>(new BannerWatcher(std::move(services)));
}

BannerWatcher::BannerWatcher(Services services) : services_(std::move(services)), queue_(kQueueLabel) {}

BannerWatcher::~BannerWatcher() {
    stop();
}

void BannerWatcher::start() {
    if (isStarted_) {
        return;
    }
    isStarted_ = true;
    // The task holds only a weak reference, so it never keeps the watcher alive; its first rebind
    // runs without waiting a period.
    rebindTask_ = spawn(rebindLoop(weak_from_this()));
}

void BannerWatcher::stop() {
    isStarted_ = false;
    rebindTask_.cancel();
    rebindTask_ = TaskHandle();
    pending_.cancel();
    pending_ = TaskHandle();
    // A cancelled wakeUp returns without clearing this flag, so without this line bannerArrived
    // would ignore every later banner after a restart.
    hasPending_ = false;
    dropTap();
}

std::optional<pid_t> BannerWatcher::tapPID() const {
    return tap_ ? std::optional<pid_t>(tap_->pid) : std::nullopt;
}

bool BannerWatcher::isTapRegistered() const {
    return tap_ && tap_->isRegistered;
}

Task<void> BannerWatcher::rebindLoop(std::weak_ptr<BannerWatcher> weak) {
    for (;;) {
        const bool cancelled = co_await isCancelled();
        if (cancelled) {
            co_return;
        }
        co_await rebind(weak);
        const bool slept = co_await sleepFor(kRebindPeriod);
        // A sleep that does not complete ends the loop, like the cancellation check above.
        if (!slept) {
            co_return;
        }
    }
}

Task<void> BannerWatcher::rebind(std::weak_ptr<BannerWatcher> weak) {
    std::shared_ptr<BannerWatcher> self = weak.lock();
    if (!self || !self->isStarted_) {
        co_return;
    }
    // Lost trust removes any tap and skips the lookup; the next period checks again.
    if (!self->services_.accessibility->isProcessTrusted()) {
        self->dropTap();
        co_return;
    }
    SerialQueue& queue = self->queue_;
    auto lookup = [workspace = self->services_.workspace] {
        return systemProcessPID(*workspace, kNotificationCenterUI);
    };
    // The watcher is not held across the hop: were it to go, its queue would take the job along.
    self.reset();
    const std::optional<pid_t> pid = co_await queue.run(std::move(lookup));

    const bool cancelled = co_await isCancelled();
    // Re-locked after the hop because the watcher may have been stopped or destroyed while the
    // lookup ran.
    self = weak.lock();
    if (!self || !self->isStarted_ || cancelled) {
        co_return;
    }
    // Any other case rebuilds: no tap, a restarted process with a new pid, a failed registration,
    // or a process that has gone.
    if (self->tap_ && pid && self->tap_->pid == *pid && self->tap_->isRegistered) {
        co_return;  // healthy
    }
    self->dropTap();
    if (!pid) {
        co_return;
    }
    // Null when observer creation fails; tap_ stays empty and the next period tries again.
    std::shared_ptr<Tap> tap = self->makeTap(*pid);
    if (!tap) {
        co_return;
    }
    // Stored before registration so tapPID reports it and dropTap can uninstall it during the hop;
    // isRegistered stays false until the job returns.
    self->tap_ = tap;
    auto registration = [accessibility = self->services_.accessibility, observer = tap->observer,
                         target = *pid] {
        const AXUIElement app = accessibility->createApplication(target);
        accessibility->setMessagingTimeout(app, kMessagingTimeout);
        bool anyAdded = false;
        for (const char* notification : kObserved) {
            const AXError error = observer->addNotification(app, notification);
            // An already registered notification counts as added, so registering again on the same
            // observer still succeeds.
            anyAdded =
                anyAdded || error == AXError::success || error == AXError::notificationAlreadyRegistered;
        }
        return anyAdded;
    };
    self.reset();
    const bool registered = co_await queue.run(std::move(registration));
    // A tap dropped during the hop has its flag cleared, so its result is discarded.
    if (*tap->isInstalled) {
        tap->isRegistered = registered;
    }
}

std::shared_ptr<BannerWatcher::Tap> BannerWatcher::makeTap(pid_t pid) {
    auto tap = std::make_shared<Tap>();
    tap->pid = pid;
    // Captures a weak watcher and the shared flag, not the tap itself.
    auto deliver = [weak = weak_from_this(), installed = tap->isInstalled](AXUIElement, const std::string&) {
        // Any window or element the process creates counts; what it is does not matter.
        if (!*installed) {
            return;
        }
        if (std::shared_ptr<BannerWatcher> self = weak.lock()) {
            self->bannerArrived();
        }
    };
    auto made = services_.accessibility->createObserver(pid, std::move(deliver));
    // Any outcome other than a non-null observer yields no tap.
    auto* observer = std::get_if<std::shared_ptr<AXObserver>>(&made);
    if (!observer || !*observer) {
        return nullptr;
    }
    tap->observer = std::move(*observer);
    return tap;
}

void BannerWatcher::uninstall(Tap& tap) {
    if (!*tap.isInstalled) {
        return;
    }
    *tap.isInstalled = false;
    // An unregistered tap has no notifications to remove, so no job is queued.
    if (tap.isRegistered) {
        // The job keeps the observer alive until the notifications are removed.
        queue_.async([accessibility = services_.accessibility, observer = tap.observer, pid = tap.pid] {
            const AXUIElement app = accessibility->createApplication(pid);
            accessibility->setMessagingTimeout(app, kMessagingTimeout);
            for (const char* notification : kObserved) {
                observer->removeNotification(app, notification);
            }
        });
    }
}

void BannerWatcher::dropTap() {
    if (tap_) {
        uninstall(*tap_);
        // tap_ is cleared at once; the queued removal job holds its own copy of the observer.
        tap_.reset();
    }
}

void BannerWatcher::bannerArrived() {
    if (hasPending_) {
        return;  // dropped, not deferred
    }
    // Stays set until the quiet period after the wake-up ends, so banners in that window start no
    // task.
    hasPending_ = true;
    pending_ = spawn(wakeUp(weak_from_this()));
}

Task<void> BannerWatcher::wakeUp(std::weak_ptr<BannerWatcher> weak) {
    // Banner at 0 s: subscribers are notified at 0.1 s, and hasPending_ clears at 1.1 s; banners
    // between are lost.
    const bool waited = co_await sleepFor(kCoalescingDelay);
    const bool cancelled = co_await isCancelled();
    std::shared_ptr<BannerWatcher> self = weak.lock();
    if (!waited || !self || cancelled) {
        co_return;  // `stop()` clears the slot
    }
    ++self->wakeUps_;
    self->bannerObservers_.notify();
    // Released so the quiet sleep does not keep the watcher alive.
    self.reset();
    const bool quiet = co_await sleepFor(kQuietAfterWakeUp);
    if (!quiet) {
        co_return;
    }
    if (std::shared_ptr<BannerWatcher> again = weak.lock()) {
        again->hasPending_ = false;
    }
}

}  // namespace ombrix
