// The controller's reactions to its own health and its surroundings: the watchdog hand-off with its
// automatic resume, the check that the program's own icon is still drawn, the display, Space and
// notification observers below macOS 27, and the observation of the person's hiding settings.
#include "catalog/menu_bar_catalog.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "platform/distributed_notifications.h"
#include "platform/workspace.h"
#include "runtime/runtime.h"

namespace ombrix {

// ---- Watchdog hand-off

void HidingController::watchdogReleased() {
    // A release counts as "again" only when an earlier one was recorded less than kWatchdogAgain
    // ago; the first release of a session never counts. The time is stored before anything else,
    // so the next release measures from this one.
    const Instant at = now();
    const bool again = lastWatchdogRelease_ && at - *lastWatchdogRelease_ < kWatchdogAgain;
    lastWatchdogRelease_ = at;
    // The watchdog flag is raised before pausing, so pause gets whatever reason now comes first,
    // and the watchdog's own reason only when pauseReason() reports none.
    pauseReasons_.setWatchdogPaused(true);
    // Any countdown from an earlier release is dropped. On a repeat release none is started again,
    // so the flag stays up until the person's Resume clears it.
    if (autoResumeTask_) {
        autoResumeTask_->cancel();
        autoResumeTask_.reset();
    }
    pause(pauseReason().value_or(PauseReason::watchdog()));
    if (again) {
        noteEvent("watchdog released again within 10 minutes: paused until you resume");
        return;
    }
    noteEvent("watchdog released after a main-thread stall: resuming after 5 s of healthy main thread");
    // The task holds the controller weakly, so a pending resume neither keeps it alive nor touches
    // it once it is gone.
    autoResumeTask_ = spawn(autoResume(weak_from_this()));
}

Task<void> HidingController::autoResume(std::weak_ptr<HidingController> weak) {
    Clock& clock = Runtime::current().clock();
    Instant healthySince = clock.now();
    Instant lastTick = healthySince;
    // The loop ends only after kHealthyBeforeResume of uninterrupted healthy ticks, counted from
    // healthySince, which moves forward after every stall.
    while (clock.now() - healthySince < kHealthyBeforeResume) {
        // A sleep that reports false ends the task without resuming.
        if (!co_await sleepFor(kHealthTick)) {
            co_return;
        }
        const Instant tick = clock.now();
        // A tick that came late means the main thread stalled meanwhile: the count starts again.
        if (tick - lastTick > kStallTick) {
            healthySince = tick;
        }
        lastTick = tick;
    }
    // Cancellation is checked again after the wait, since a later release may have cancelled this
    // countdown while it slept.
    auto self = weak.lock();
    if (!self || co_await isCancelled()) {
        co_return;
    }
    self->autoResumeTask_.reset();
    // The flag is read with peek, and the task only resumes if it is still up; if the person
    // already resumed, the countdown just ends.
    if (self->pauseReasons_.isWatchdogPausedNow()) {
        self->pauseReasons_.setWatchdogPaused(false);
        self->noteEvent("main thread healthy for 5 s: resuming after the watchdog release");
        self->requestReconcile("watchdog auto-resume");
    }
}

// ---- Own-icon check

void HidingController::scheduleVerification(std::vector<Duration> delays) {
    // Only the newest verification runs. The pending-check mark is cleared because a check is now
    // scheduled, and `from` is taken once so each delay is an offset from this call, not from the
    // previous check.
    if (verifyTask_) {
        verifyTask_->cancel();
    }
    ownIconNeedsCheck_ = false;
    verifyTask_ = spawn(verifyOwnIcon(weak_from_this(), std::move(delays), now(), services_.mechanism));
}

// Checks the icon at each delay in turn. For delays {1 s, 3 s} it asks at 1 s and at 3 s after
// scheduling, and stops early when judgeOwnIcon returns false.
Task<void> HidingController::verifyOwnIcon(std::weak_ptr<HidingController> weak, std::vector<Duration> delays,
                                           Instant from, std::shared_ptr<HidingMechanism> mechanism) {
    bool verdictSeen = false;
    for (const Duration delay : delays) {
        if (!co_await sleepUntil(from + delay)) {
            co_return;
        }
        const OwnIconAnswer answer = co_await mechanism->ownIconProblem();
        if (co_await isCancelled()) {
            co_return;
        }
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        if (!self->judgeOwnIcon(answer)) {
            // verdictSeen becomes true once any answer was drawn or missing rather than a skipped
            // check, including the answer that stopped the loop.
            verdictSeen = verdictSeen || answer.kind != OwnIconAnswer::Kind::problem;
            break;
        }
        verdictSeen = verdictSeen || answer.kind != OwnIconAnswer::Kind::problem;
    }
    if (co_await isCancelled()) {
        co_return;
    }
    auto self = weak.lock();
    if (!self) {
        co_return;
    }
    self->verifyTask_.reset();
    // If every answer was a problem, or the list of delays was empty, and hiding is still active,
    // the icon is marked as still needing a check.
    if (!verdictSeen && self->state_.peek().kind == State::Kind::active) {
        self->ownIconNeedsCheck_ = true;
    }
}

// Returns whether checking should go on. It returns false while hiding is not active, and false
// for a missing icon whether or not that icon was judged lost.
bool HidingController::judgeOwnIcon(const OwnIconAnswer& answer) {
    if (state_.peek().kind != State::Kind::active) {
        return false;
    }
    switch (answer.kind) {
        case OwnIconAnswer::Kind::drawn:
            ownIconSeenDrawn_ = true;
            return true;
        case OwnIconAnswer::Kind::problem:
            log_.info("own icon check skipped: {}", answer.reason);
            return true;
        case OwnIconAnswer::Kind::missing:
            // A missing icon is only treated as lost after it was seen drawn this session; before
            // that, nothing is paused.
            if (!ownIconSeenDrawn_) {
                noteEvent(
                    "our icon is not drawn, and it has not been seen drawn this session either; not judging");
                return false;
            }
            pauseReasons_.setOwnIconLost(true);
            noteEvent("our icon disappeared after the apply: released everything until you resume");
            pause(pauseReason().value_or(PauseReason::ownIconLost()));
            return false;
    }
    // Reached only for a kind outside the enum's listed values.
    return false;
}

// ---- Bar environment (below macOS 27)

void HidingController::observeBarEnvironment() {
    std::weak_ptr<HidingController> weak = weak_from_this();
    if (services_.workspace) {
        // Each workspace notification reports a layout change under its own reason. The reason is
        // copied into a std::string owned by the callback.
        const std::pair<WorkspaceNotification, const char*> observed[] = {
            {WorkspaceNotification::didChangeScreenParameters, "displays changed"},
            {WorkspaceNotification::activeSpaceDidChange, "space changed"},
            {WorkspaceNotification::screensDidWake, "displays woke"},
        };
        for (const auto& [notification, reason] : observed) {
            notificationTokens_.push_back(services_.workspace->observe(
                notification,
                [weak, reason = std::string(reason)](WorkspaceNotification, RunningApplicationRef) {
                    if (auto self = weak.lock()) {
                        self->barChanged(reason, BarChange::layout);
                    }
                }));
        }
    }
    // The relay is built even without distributed notifications; it is only registered when that
    // service exists.
    sessionRelay_ = std::make_shared<SessionNotificationRelay>(
        SessionNotificationRelay::sessionTriggers(),
        [weak](const std::string& reason, BarChange change) {
            if (auto self = weak.lock()) {
                self->barChanged(reason, change);
            }
        },
        Runtime::current().mainLoop());
    if (services_.distributedNotifications) {
        sessionRelay_->registerWith(*services_.distributedNotifications);
    }
}

void HidingController::startDragMonitor() {
    if (!services_.barDrags) {
        return;
    }
    std::weak_ptr<HidingController> weak = weak_from_this();
    // The observer is added before install, so a drag that ends right after installing already has
    // a listener.
    inputObservations_.push_back(services_.barDrags->addEndedObserver([weak] {
        if (auto self = weak.lock()) {
            self->barDragEnded();
        }
    }));
    services_.barDrags->install();
}

// ---- The person's hiding settings

void HidingController::observePreferences() {
    std::weak_ptr<HidingController> weak = weak_from_this();
    std::weak_ptr<Preferences> preferences = preferences_;
    preferencesObservation_ = observeContinuously(
        [preferences] {
            if (auto tracked = preferences.lock()) {
                (void)tracked->hiddenOwnerIDs();
                (void)tracked->hiddenSystemItemIDs();
                (void)tracked->systemItemRemoval();
                (void)tracked->privacyGuardEnabled();
            }
        },
        [weak] {
            if (auto self = weak.lock()) {
                // The privacy client is updated before the reconcile is requested.
                self->updatePrivacyClient();
                self->requestReconcile("preferences changed");
            }
        });
}

}  // namespace ombrix
