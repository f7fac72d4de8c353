// Pause, resume and release: which reason keeps hiding off, what pausing does to the mechanism and the
// bookkeeping, the person's Pause and Resume, the update suspension, and the reaction to a release the
// mechanism reports.
#include "catalog/running_apps_monitor.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "runtime/runtime.h"
#include "runtime/string_catalog.h"

namespace ombrix {

ReleaseReason HidingController::releaseReason(const PauseReason& reason) {
    using Kind = PauseReason::Kind;
    switch (reason.kind) {
        case Kind::userPaused:
            return ReleaseReason::user;
        case Kind::sessionInactive:
            return ReleaseReason::sessionInactive;
        case Kind::privacyGuard:
            return ReleaseReason::privacyGuard;
        // An app outside Applications must not leave icons hidden that it cannot restore later.
        case Kind::wrongLocation:
        case Kind::ownIconLost:
            return ReleaseReason::ownIconLost;
        case Kind::updating:
            return ReleaseReason::update;
        case Kind::conflict:
        case Kind::apiUnavailable:
        case Kind::failed:
        case Kind::nothingToHide:
        case Kind::safeMode:
        case Kind::accessibilityMissing:
        case Kind::assessment:
        case Kind::watchdog:
            return ReleaseReason::nothingToHide;
    }
    return ReleaseReason::nothingToHide;
}

std::optional<HidingController::PauseReason> HidingController::pauseReason() const {
    if (isUpdating_.get()) {
        return PauseReason::updating();
    }
    if (isSafeMode_.get()) {
        return PauseReason::safeMode();
    }
    if (isUserPaused_.get() || services_.mechanism->isStopLatched()) {
        return PauseReason::userPaused();
    }
    if (std::optional<std::string> problem = services_.mechanism->availabilityProblem()) {
        return PauseReason::apiUnavailable(std::move(*problem));
    }
    if (locationProblem_) {
        return PauseReason::wrongLocation(*locationProblem_);
    }
    if (!isAccessibilityTrusted()) {
        return PauseReason::accessibilityMissing();
    }
    if (!isSessionActive_) {
        return PauseReason::sessionInactive();
    }
    if (isAssessmentActive()) {
        return PauseReason::assessment();
    }
    if (const std::vector<ConflictDetector::Conflict> conflicts = running_->conflicts(); !conflicts.empty()) {
        const ConflictDetector::Conflict& first = conflicts.front();
        if (!first.name.empty()) {
            return PauseReason::conflict(first.name);
        }
        if (first.bundleID) {
            return PauseReason::conflict(*first.bundleID);
        }
        return PauseReason::conflict(localized("Another menu bar manager"));
    }
    if (preferences_->privacyGuardEnabled() && isCaptureActive()) {
        return PauseReason::privacyGuard();
    }
    if (isWatchdogPaused_.get()) {
        return PauseReason::watchdog();
    }
    if (isOwnIconLost_.get()) {
        return PauseReason::ownIconLost();
    }
    if (const std::optional<std::string>& text = failure_.get()) {
        return PauseReason::failed(*text);
    }
    return std::nullopt;
}

void HidingController::pause(const PauseReason& reason) {
    quietEndsSettled_ = quietEnds_;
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
    if (!reconcileTask_) {
        settleQuietPass();
    }
}

bool HidingController::pauseIfNeeded() {
    if (services_.mechanism->isStopLatched()) {
        update(isUserPaused_, true);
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
    update(isUserPaused_, true);
    noteEvent("paused by you");
    pause(pauseReason().value_or(PauseReason::userPaused()));
}

void HidingController::resume() {
    noteUserChange("resume");
    services_.mechanism->clearStopLatch();
    if (state_.peek().kind == State::Kind::inactive &&
        state_.peek().reason.kind == PauseReason::Kind::assessment) {
        // The person overrules the exam until the watcher reports that it ended.
        update(isAssessmentOverruled_, true);
    }
    update(isUserPaused_, false);
    update(isSafeMode_, false);
    update(isWatchdogPaused_, false);
    update(isOwnIconLost_, false);
    update(failure_, std::optional<std::string>());
    failedAttempts_ = 0;
    if (autoResumeTask_) {
        autoResumeTask_->cancel();
        autoResumeTask_.reset();
    }
    if (isUpdating_.peek()) {
        update(isUpdating_, false);
        updateSuspensionEndedObservers_.notify();
    }
    noteEvent("resumed");
    requestReconcile("resume");
}

Subscription HidingController::addUpdateSuspensionEndedObserver(std::function<void()> observer,
                                                                Executor executor) {
    return updateSuspensionEndedObservers_.add(std::move(observer), std::move(executor));
}

void HidingController::beginUpdateSuspension() {
    if (!isStarted_ || isUpdating_.peek()) {
        return;
    }
    update(isUpdating_, true);
    noteEvent("an update is being installed: everything shows until it quits Ombrix");
    pauseIfNeeded();
}

bool HidingController::offersResume() const {
    return isSafeMode_.get() || isUserPaused_.get() || isWatchdogPaused_.get() || isOwnIconLost_.get() ||
           failure_.get().has_value() || isAssessmentActive() || isUpdating_.get();
}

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
            if (services_.mechanism->isStopLatched() && !isUserPaused_.peek()) {
                noteEvent("restriction released (" + name + ")");
                update(isUserPaused_, true);
                pause(pauseReason().value_or(PauseReason::userPaused()));
            }
            return;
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
            isStarted_ = false;
            for (std::optional<TaskHandle>* task : {&unitGraceTask_, &unitScanTask_}) {
                if (*task) {
                    (*task)->cancel();
                    task->reset();
                }
            }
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
