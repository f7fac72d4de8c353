/*
 * Decides the single reason hiding is off by testing, in order, the update, safe mode, the
 * person's pause or a latched stop, outside problems, the exam, conflicts, the privacy guard, then
 * the controller's watchdog, lost-icon and failure flags. Once a reason is found, nothing later is
 * called or registered as read. resume clears only what the person can end, and releaseReason
 * turns a reason into what the mechanism is told.
 */
#include "hiding/controller/pause_reasons.h"

#include "runtime/string_catalog.h"

namespace ombrix {

PauseReasons::PauseReasons(Conditions conditions) : conditions_(std::move(conditions)) {}

std::optional<PauseReasons::Reason> PauseReasons::current() const {
    if (isUpdating_.get()) {
        return Reason::updating();
    }
    if (isSafeMode_.get()) {
        return Reason::safeMode();
    }
    // A stop latched by the mechanism is reported as the person's pause.
    if (isUserPaused_.get() || holds(conditions_.isStopLatched)) {
        return Reason::userPaused();
    }
    if (conditions_.availabilityProblem) {
        // Each problem callback is called once, and its text is moved into the reason.
        if (std::optional<std::string> problem = conditions_.availabilityProblem()) {
            return Reason::apiUnavailable(std::move(*problem));
        }
    }
    if (conditions_.locationProblem) {
        if (std::optional<std::string> problem = conditions_.locationProblem()) {
            return Reason::wrongLocation(std::move(*problem));
        }
    }
    if (holds(conditions_.isAccessibilityUntrusted)) {
        return Reason::accessibilityMissing();
    }
    if (holds(conditions_.isSessionInactive)) {
        return Reason::sessionInactive();
    }
    if (isAssessmentActive()) {
        return Reason::assessment();
    }
    if (conditions_.conflicts) {
        // Only the first conflict is named: by its name, else its bundle ID, else a generic
        // localized text.
        if (const std::vector<ConflictDetector::Conflict> conflicts = conditions_.conflicts();
            !conflicts.empty()) {
            const ConflictDetector::Conflict& first = conflicts.front();
            if (!first.name.empty()) {
                return Reason::conflict(first.name);
            }
            if (first.bundleID) {
                return Reason::conflict(*first.bundleID);
            }
            return Reason::conflict(localized("Another menu bar manager"));
        }
    }
    if (holds(conditions_.isPrivacyGuardBlocking)) {
        return Reason::privacyGuard();
    }
    if (isWatchdogPaused_.get()) {
        return Reason::watchdog();
    }
    if (isOwnIconLost_.get()) {
        return Reason::ownIconLost();
    }
    if (const std::optional<std::string>& text = failure_.get()) {
        return Reason::failed(*text);
    }
    return std::nullopt;
}

bool PauseReasons::isAssessmentActive() const {
    // Resume never clears the overrule, so once set it silences every later exam report until
    // setAssessmentOverruled(false).
    return holds(conditions_.isExamReported) && !isAssessmentOverruled_.get();
}

bool PauseReasons::offersResume() const {
    // Outside conditions such as location, accessibility, conflicts or the privacy guard are left
    // out, because Resume cannot clear them; the exam counts because resume can overrule it.
    return isSafeMode_.get() || isUserPaused_.get() || isWatchdogPaused_.get() || isOwnIconLost_.get() ||
           failure_.get().has_value() || isAssessmentActive() || isUpdating_.get();
}

bool PauseReasons::resume(bool overrulesAssessment) {
    // The overrule is set before the flags are cleared.
    if (overrulesAssessment) {
        isAssessmentOverruled_.setIfChanged(true);
    }
    isUserPaused_.setIfChanged(false);
    isSafeMode_.setIfChanged(false);
    isWatchdogPaused_.setIfChanged(false);
    isOwnIconLost_.setIfChanged(false);
    failure_.setIfChanged(std::optional<std::string>());
    // The update flag is read with peek, and true is returned only when it was up.
    if (!isUpdating_.peek()) {
        return false;
    }
    isUpdating_.setIfChanged(false);
    return true;
}

ReleaseReason PauseReasons::releaseReason(const Reason& reason) {
    using Kind = Reason::Kind;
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
            // Every remaining kind is released as nothing to hide.
            return ReleaseReason::nothingToHide;
    }
    // Reached only for a kind outside the enum's listed values.
    return ReleaseReason::nothingToHide;
}

}  // namespace ombrix
