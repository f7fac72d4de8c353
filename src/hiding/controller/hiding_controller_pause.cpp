// Pause, resume and release: which reason keeps hiding off, what pausing does to the mechanism and the
// bookkeeping, the person's Pause and Resume, the update suspension, and the reaction to a release the
// mechanism reports.
#include "catalog/running_apps_monitor.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "runtime/runtime.h"

namespace ombrix {

// Brings everything to inactive. The settled quiet end catches up, any open peek is refused, the
// verify, retry and quiet timers are cancelled, the waiting and request stamps and the failure
// count are reset, the mechanism is released if it is engaged, and the held target is dropped.
void HidingController::pause(const PauseReason& reason) {
    quietEndsSettled_ = quietEnds_;
    // A peek that has not run, or one that landed, is refused. A landed peek's icon is out of
    // place, so its key joins peeksReturning_, and quietReturning_ too if it was quiet. Peeks that
    // ended any other way are left alone.
    if (peek_ && (!peek_->result || peek_->result->kind == PeekResult::Kind::landed)) {
        if (peek_->result) {
            peeksReturning_.insert(peek_->key);
            if (peek_->isQuiet) {
                quietReturning_.insert(peek_->key);
            }
        }
        peek_->result = PeekResult::refused("hiding paused");
    }
    for (std::optional<TaskHandle>* task : {&verifyTask_, &retryTask_, &quietRetryTask_}) {
        if (*task) {
            (*task)->cancel();
            task->reset();
        }
    }
    ownIconNeedsCheck_ = false;
    waitingForQuietSince_.reset();
    requestedAt_.reset();
    // skipsPictureBeforeHiding_ survives only a nothing-to-hide pause made while everything is
    // shown; every other pause clears it.
    if (!(reason.kind == PauseReason::Kind::nothingToHide && leases_->showsEverything())) {
        skipsPictureBeforeHiding_ = false;
    }
    failedAttempts_ = 0;
    if (services_.mechanism->isEngaged()) {
        services_.mechanism->release(releaseReason(reason));
    }
    dropHeldTarget();
    activeSince_.reset();
    setState(State::inactive(reason));
    // When no reconcile task exists, the quiet pass is settled here at once.
    if (!reconcileTask_) {
        settleQuietPass();
    }
}

// A stop latched in the mechanism is first turned into a user pause, so that pauseReason reports
// it. Returns true when it paused.
bool HidingController::pauseIfNeeded() {
    if (services_.mechanism->isStopLatched()) {
        pauseReasons_.setUserPaused(true);
    }
    if (std::optional<PauseReason> reason = pauseReason()) {
        pause(*reason);
        return true;
    }
    return false;
}

void HidingController::pauseByUser() {
    // Always, engaged or not: the release latches the mechanism's stop.
    services_.mechanism->release(ReleaseReason::user);
    pauseReasons_.setUserPaused(true);
    noteEvent("paused by you");
    // Pauses with whatever reason pauseReason now reports, falling back to userPaused.
    pause(pauseReason().value_or(PauseReason::userPaused()));
}

void HidingController::resume() {
    noteUserChange("resume");
    // The latch is cleared first: left in place, the next pauseIfNeeded would turn it straight
    // back into a user pause.
    services_.mechanism->clearStopLatch();
    // The person overrules the exam until the watcher reports that it ended.
    const bool overrulesAssessment = state_.peek().kind == State::Kind::inactive &&
                                     state_.peek().reason.kind == PauseReason::Kind::assessment;
    // resume reports whether an update suspension ended by it; only then are the observers told.
    const bool updateEnded = pauseReasons_.resume(overrulesAssessment);
    failedAttempts_ = 0;
    if (autoResumeTask_) {
        autoResumeTask_->cancel();
        autoResumeTask_.reset();
    }
    if (updateEnded) {
        updateSuspensionEndedObservers_.notify();
    }
    noteEvent("resumed");
    requestReconcile("resume");
}

Subscription HidingController::addUpdateSuspensionEndedObserver(std::function<void()> observer,
                                                                Executor executor) {
    return updateSuspensionEndedObservers_.add(std::move(observer), std::move(executor));
}

// Ignored before start and while an update is already recorded, so a repeated call logs once and
// pauses once.
void HidingController::beginUpdateSuspension() {
    if (!isStarted_ || pauseReasons_.isUpdatingNow()) {
        return;
    }
    pauseReasons_.setUpdating(true);
    noteEvent("an update is being installed: everything shows until it quits Ombrix");
    pauseIfNeeded();
}

// Only an icon-moving mechanism uses the stamp. planPass and waitForQuietBar read it for
// kRequestedRecent to pick the requested quiet rule and the short quiet delay.
void HidingController::noteUserChange(const std::string& reason) {
    if (!services_.mechanism->movesIcons()) {
        return;
    }
    requestedAt_ = now();
    log_.info(
        "a change you asked for ({}): its moves wait only for a mouse button, the pointer in the bar, a menu "
        "or the panel, the bar and the session",
        reason);
}

void HidingController::mechanismReleased(ReleaseReason reason) {
    if (!isStarted_) {
        return;
    }
    const std::string name(rawValue(reason));
    switch (reason) {
        case ReleaseReason::user:
        case ReleaseReason::emergency:
            // Pauses only when the stop is latched and no user pause is recorded yet. pauseByUser
            // records its pause itself, so its own release is not handled a second time here.
            if (services_.mechanism->isStopLatched() && !pauseReasons_.isUserPausedNow()) {
                noteEvent("restriction released (" + name + ")");
                pauseReasons_.setUserPaused(true);
                pause(pauseReason().value_or(PauseReason::userPaused()));
            }
            return;
        // Only the held target is dropped, so the next pass applies the target again.
        case ReleaseReason::ttl:
        case ReleaseReason::probe:
            noteEvent("restriction released (" + name + ")");
            dropHeldTarget();
            requestReconcile("released by " + name);
            return;
        case ReleaseReason::watchdog:
            watchdogReleased();
            return;
        case ReleaseReason::termination:
        case ReleaseReason::signal:
            noteEvent("restriction released (" + name + "): stopping");
            // With isStarted_ false, later release reports and update suspensions return at once.
            isStarted_ = false;
            systemItemTracker_->stop();
            return;
        // The controller itself released for these, or there was nothing to hide.
        case ReleaseReason::nothingToHide:
        case ReleaseReason::privacyGuard:
        case ReleaseReason::ownIconLost:
        case ReleaseReason::sessionInactive:
        case ReleaseReason::update:
            return;
    }
}

}  // namespace ombrix
