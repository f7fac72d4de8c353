// What an apply's outcome does: the held target, the state, the applied event, the own-icon checks and
// the fresh read after the divider moved icons; retries after failures and waits for a quiet bar.
#include "catalog/menu_bar_catalog.h"
#include "catalog/system_item_ledger_store.h"
#include "hiding/controller/hiding_controller.h"
#include "hiding/hiding_texts.h"
#include "hiding/notification_texts.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

// After this many failures in a row, applyFailed stops retrying. Attempts 1 to 3 each take their
// delay from kRetryDelays at index attempt minus one, so that table needs at least three entries.
constexpr int64_t kFailuresBeforeGivingUp = 4;

}  // namespace

// Runs once for each apply that reconcile awaited, using the values the pass captured before it
// suspended. It clears the bookkeeping first, then lets any pause reason win, and only then acts
// on the outcome's kind.
void HidingController::handleOutcome(const ApplyOutcome& outcome, const PassValues& pass) {
    using Kind = ApplyOutcome::Kind;
    isApplying_ = false;
    if (outcome.kind == Kind::applied || outcome.kind == Kind::unchanged || outcome.kind == Kind::released) {
        // A change asked for during the apply keeps its stamp for the next pass.
        if (requestedAt_ == pass.requestedAtStart) {
            requestedAt_.reset();
        }
    }
    // Every outcome except postponed ends a wait for a quiet bar, so the quiet timer and its start
    // time are dropped. A postponed outcome keeps the start time so waitForQuietBar can measure
    // how long the wait has lasted.
    if (outcome.kind != Kind::postponed) {
        waitingForQuietSince_.reset();
        if (quietRetryTask_) {
            quietRetryTask_->cancel();
            quietRetryTask_.reset();
        }
    }
    // Superseded means another target took this one's place. Nothing about this target is
    // recorded: the state only leaves applying, if it is still there, and another pass is asked
    // for.
    if (outcome.kind == Kind::superseded) {
        if (state_.peek().kind == State::Kind::applying) {
            setState(State::inactive(PauseReason::nothingToHide()));
        }
        needsReconcile_ = true;
        return;
    }
    // The held target is recorded as soon as the mechanism reports holding it, before the pause
    // check. That way a pause that follows drops it through dropHeldTarget.
    const bool holds = services_.mechanism->holds(pass.target);
    if (holds) {
        heldTarget_ = pass.target;
    }
    // A pause reason that came up while the apply ran outranks the outcome: pause releases the
    // mechanism and resets the state.
    if (pauseIfNeeded()) {
        return;
    }
    switch (outcome.kind) {
        case Kind::applied:
        case Kind::unchanged:
            // Applied or unchanged without holding the target means the restriction went away
            // during the apply.
            if (!holds) {
                restrictionReleasedDuringApply(pass.reasons);
                return;
            }
            // Unchanged still refreshes the state, the hidden unit count and the peek bookkeeping.
            // Only applied goes on to log an event, schedule own-icon checks and possibly ask for
            // a rescan.
            noteApplied(pass.target.hiddenBundleIDs, countHiddenUnits(pass.target), pass.quietEndsAtStart);
            dropReturnedPeekKeys(pass.returnedKeys);
            releasePendingPeek();
            if (outcome.kind == Kind::unchanged) {
                return;
            }
            noteEvent(appliedEvent(outcome, pass));
            // Two own-icon checks are scheduled, at the first two delays of kOwnIconCheckDelays.
            scheduleVerification({kOwnIconCheckDelays[0], kOwnIconCheckDelays[1]});
            // When the mechanism moves icons, the catalog's snapshot no longer matches the bar, so
            // a fresh read is requested.
            if (pass.movesIcons) {
                catalog_->requestScan("the separator moved icons", false);
            }
            return;
        case Kind::failed: {
            // A failure that carries no error is treated as a stop by the user, so it pauses
            // instead of retrying.
            const RestrictionError error = outcome.error.value_or(RestrictionError::stoppedByUser());
            if (error.kind == RestrictionError::Kind::stoppedByUser) {
                // The next pass finds the stop latched and pauses.
                needsReconcile_ = true;
                return;
            }
            applyFailed(error, outcome.stillEngaged, pass.heldConflicts);
            return;
        }
        case Kind::released:
            // Released: the settled quiet end catches up with quietEnds_, nothing is held and the
            // state becomes inactive with nothing to hide.
            quietEndsSettled_ = quietEnds_;
            dropHeldTarget();
            activeSince_.reset();
            setState(State::inactive(PauseReason::nothingToHide()));
            return;
        case Kind::postponed:
            waitForQuietBar();
            return;
        case Kind::superseded:
            return;
    }
}

// Builds a log line such as "applied 3 ids in 120 ms, hiding …" followed by the system item suffix
// and the reasons in parentheses. While a quiet pass or quiet lease is in effect, the allowlist
// count is left out and the quiet flag is passed to describeAppsShownForNotification.
std::string HidingController::appliedEvent(const ApplyOutcome& outcome, const PassValues& pass) const {
    const bool quiet = quietPassPending_ || leases_->hasQuietLeaseNow();
    std::string text = "applied";
    if (!quiet && pass.target.allowlist) {
        text += " " + std::to_string(pass.target.allowlist->bundleIdentifiers.size()) + " ids";
    }
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(outcome.duration).count();
    text += " in " + std::to_string(milliseconds) + " ms, hiding ";
    text += describeAppsShownForNotification(pass.target.hiddenBundleIDs, quiet);
    text += systemItemSuffix(pass.target.hiddenUnitIDs);
    return text + " (" + pass.reasons + ")";
}

// The held target and activation time are dropped and another pass is requested, which starts
// again from the mechanism's current state.
void HidingController::restrictionReleasedDuringApply(const std::string& reasons) {
    noteEvent("our restriction was released while it was being applied (" + reasons + "); looking again");
    dropHeldTarget();
    activeSince_.reset();
    needsReconcile_ = true;
}

// Counts the hidden unit IDs plus each omitted unit ID that has a non-stale ledger entry. Example:
// two hidden units and omitted {a, b}, where only a has a fresh entry, gives 3. Without
// systemItems_, only hidden units count.
int64_t HidingController::countHiddenUnits(const HidingTarget& target) const {
    auto count = static_cast<int64_t>(target.hiddenUnitIDs.size());
    if (systemItems_) {
        const auto& entries = systemItems_->ledger().entries;
        for (const std::string& id : target.omittedUnitIDs) {
            const auto entry = entries.find(id);
            if (entry != entries.end() && !entry->second.isStale) {
                ++count;
            }
        }
    }
    return count;
}

void HidingController::noteApplied(const std::set<std::string>& hiddenBundleIDs, int64_t unitCount,
                                   int64_t quietEnds) {
    // std::max keeps quietEndsSettled_ from ever moving backwards.
    quietEndsSettled_ = std::max(quietEndsSettled_, quietEnds);
    appliedHidden_ = hiddenBundleIDs;
    hiddenUnitCount_.setIfChanged(unitCount);
    skipsPictureBeforeHiding_ = false;
    // A success resets the failure series and cancels any pending retry, so the next failure
    // starts again at the first retry delay.
    failedAttempts_ = 0;
    if (retryTask_) {
        retryTask_->cancel();
        retryTask_.reset();
    }
    // An already active controller keeps its earlier activation time; only the first successful
    // apply stamps the current date.
    const Date since = activeSince_.value_or(date());
    activeSince_ = since;
    setState(State::active(hiddenBundleIDs, since));
}

// Keys that this apply brought back leave both returning sets. Once none are left and a peek is
// still waiting without a result, another pass is asked for so the peek can run.
void HidingController::dropReturnedPeekKeys(const std::set<std::string>& keys) {
    if (keys.empty()) {
        return;
    }
    for (const std::string& key : keys) {
        peeksReturning_.erase(key);
        quietReturning_.erase(key);
    }
    if (peeksReturning_.empty() && peek_ && !peek_->result) {
        needsReconcile_ = true;
    }
}

// Computes the returning set the same way planPass does, leaving out the peek's own key when it
// reuses a returning one. An empty set means the waiting peek can now run on another pass.
void HidingController::releasePendingPeek() {
    if (!peek_ || peek_->result) {
        return;
    }
    std::set<std::string> waiting = peeksReturning_;
    if (peek_->reusesReturning) {
        waiting.erase(peek_->key);
    }
    if (waiting.empty()) {
        needsReconcile_ = true;
    }
}

// Counts the failure, then either schedules a retry or, on the fourth failure, gives up.
void HidingController::applyFailed(const RestrictionError& error, bool stillEngaged, bool conflicts) {
    ++failedAttempts_;
    const bool quiet = quietPassPending_ || leases_->hasQuietLeaseNow();
    // While a notification's reveal is quiet the log names no app: counts only.
    const std::string logText = quiet && error.kind == RestrictionError::Kind::misplaced
                                    ? "not as asked after expanding: " + error.verification.summary()
                                    : error.logText();
    const std::string userText = restrictionErrorText(error);
    // Example: the first failure waits kRetryDelays[0] and the third waits kRetryDelays[2]; the
    // fourth takes the branch below.
    if (failedAttempts_ < kFailuresBeforeGivingUp) {
        const Duration delay = kRetryDelays[failedAttempts_ - 1];
        noteEvent(fmt::format("apply failed ({}), attempt {}; retrying in {:.1f} s", logText, failedAttempts_,
                              toSeconds(delay)));
        // If the mechanism is no longer engaged, nothing hides during the retry wait, so the state
        // shows the failure text until the retry.
        if (!stillEngaged) {
            quietEndsSettled_ = quietEnds_;
            dropHeldTarget();
            activeSince_.reset();
            setState(State::inactive(PauseReason::failed(userText)));
        }
        scheduleRetry(delay);
        return;
    }
    // The counter resets on giving up, so a later failure starts a new series of retries.
    failedAttempts_ = 0;
    // Giving up pauses everything when nothing is engaged or the held target differs from what was
    // asked. Otherwise the older restriction keeps running and only a log line records the
    // failure.
    if (!stillEngaged || conflicts) {
        pauseReasons_.setFailure(userText);
        noteEvent(fmt::format("apply failed {} times ({}): released everything until you resume",
                              kFailuresBeforeGivingUp, logText));
        pause(PauseReason::failed(userText));
        return;
    }
    noteEvent(fmt::format("apply failed {} times ({}); the previous restriction stays, it hides less",
                          kFailuresBeforeGivingUp, logText));
}

// Replaces any retry already pending. The task clears retryTask_ itself, through the member
// pointer, before it reconciles.
void HidingController::scheduleRetry(Duration delay) {
    if (retryTask_) {
        retryTask_->cancel();
    }
    retryTask_ = spawn(reconcileAfter(weak_from_this(), delay, "retry", &HidingController::retryTask_));
}

// Picks the next ask's delay. It is kQuietAskRequested while a person's request is newer than
// kRequestedRecent, kQuietAskEarly while the wait is younger than kQuietEarlyWait, and
// kQuietAskLate after that. The event is logged only when a wait begins.
void HidingController::waitForQuietBar() {
    const Instant at = now();
    const Instant since = waitingForQuietSince_.value_or(at);
    if (!waitingForQuietSince_) {
        waitingForQuietSince_ = at;
        noteEvent("changing the menu bar waits until it is quiet");
    }
    Duration delay = kQuietAskLate;
    // A stamp later than now fails the first comparison, so it never selects the requested delay.
    if (requestedAt_ && *requestedAt_ <= at && at - *requestedAt_ < kRequestedRecent) {
        delay = kQuietAskRequested;
    } else if (at - since < kQuietEarlyWait) {
        delay = kQuietAskEarly;
    }
    // Without an engaged mechanism nothing is held while the bar stays busy, so the state shows
    // applying until an apply goes through.
    if (!services_.mechanism->isEngaged()) {
        dropHeldTarget();
        activeSince_.reset();
        setState(State::applying());
    }
    if (quietRetryTask_) {
        quietRetryTask_->cancel();
    }
    quietRetryTask_ = spawn(reconcileAfter(weak_from_this(), delay, "waiting for a quiet menu bar",
                                           &HidingController::quietRetryTask_));
}

// Holds only a weak pointer, so a sleeping timer never keeps the controller alive. A sleep that
// returns false was cancelled, and the task leaves the handle field alone, since whoever cancelled
// it may already have stored a replacement there.
Task<void> HidingController::reconcileAfter(std::weak_ptr<HidingController> weak, Duration delay,
                                            std::string reason,
                                            std::optional<TaskHandle> HidingController::*task) {
    if (!co_await sleepFor(delay)) {
        co_return;
    }
    auto self = weak.lock();
    if (!self) {
        co_return;
    }
    (self.get()->*task).reset();
    self->requestReconcile(reason);
}

}  // namespace ombrix
