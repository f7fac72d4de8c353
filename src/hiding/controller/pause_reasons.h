// PauseReasons: why hiding is off, if it is. It keeps the flags the controller raises itself (safe mode,
// the person's pause, the watchdog's, the lost own icon, an update, a failure, the person overruling an
// exam) and weighs them with the conditions outside it, in one fixed order: the first that holds is the
// reason.
//
// Owner and thread. The hiding controller keeps one for its life; main thread only. The conditions are
// read at the moment of asking, in the order of the reasons, and no further than the first that holds;
// an empty condition never holds.
//
// Guarantees. The flags are observable and notify only on a real change; reading the current reason
// registers the reads of the flags it looked at, so what tracks it re-runs when one of them changes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalog/conflict_detector.h"
#include "hiding/release_reason.h"
#include "runtime/observation.h"

namespace ombrix {

class PauseReasons {
public:
    // Why hiding is off. The first four carry a text: the other manager's name, the mechanism's
    // availability problem, the install-location problem, the failure text.
    struct Reason {
        enum class Kind {
            conflict,
            apiUnavailable,
            wrongLocation,
            failed,
            nothingToHide,
            userPaused,
            safeMode,
            accessibilityMissing,
            sessionInactive,
            assessment,
            privacyGuard,
            watchdog,
            ownIconLost,
            updating,
        };

        Kind kind = Kind::nothingToHide;
        std::string payload;  // empty for the ten kinds without a text

        static Reason conflict(std::string name) { return {Kind::conflict, std::move(name)}; }
        static Reason apiUnavailable(std::string problem) {
            return {Kind::apiUnavailable, std::move(problem)};
        }
        static Reason wrongLocation(std::string problem) { return {Kind::wrongLocation, std::move(problem)}; }
        static Reason failed(std::string text) { return {Kind::failed, std::move(text)}; }
        static Reason nothingToHide() { return {Kind::nothingToHide, {}}; }
        static Reason userPaused() { return {Kind::userPaused, {}}; }
        static Reason safeMode() { return {Kind::safeMode, {}}; }
        static Reason accessibilityMissing() { return {Kind::accessibilityMissing, {}}; }
        static Reason sessionInactive() { return {Kind::sessionInactive, {}}; }
        static Reason assessment() { return {Kind::assessment, {}}; }
        static Reason privacyGuard() { return {Kind::privacyGuard, {}}; }
        static Reason watchdog() { return {Kind::watchdog, {}}; }
        static Reason ownIconLost() { return {Kind::ownIconLost, {}}; }
        static Reason updating() { return {Kind::updating, {}}; }

        bool operator==(const Reason&) const = default;
    };

    // What holds outside the controller's own flags.
    struct Conditions {
        std::function<bool()> isStopLatched;                              // the mechanism's stop
        std::function<std::optional<std::string>()> availabilityProblem;  // the mechanism's
        std::function<std::optional<std::string>()> locationProblem;      // the install location's
        std::function<bool()> isAccessibilityUntrusted;
        std::function<bool()> isSessionInactive;
        std::function<bool()> isExamReported;  // the exam watcher's last answer
        std::function<std::vector<ConflictDetector::Conflict>()> conflicts;
        std::function<bool()> isPrivacyGuardBlocking;  // the guard is on and capture is in use
    };

    explicit PauseReasons(Conditions conditions);
    PauseReasons(const PauseReasons&) = delete;
    PauseReasons& operator=(const PauseReasons&) = delete;

    // The first reason that holds, none when hiding may work.
    std::optional<Reason> current() const;
    // An exam counts until the person overrules it.
    bool isAssessmentActive() const;
    // Whether a flag that the person's Resume clears holds, or an exam.
    bool offersResume() const;
    // Clears what the person's Resume ends: the pauses, the failure and an update suspension; overrules
    // the exam when `overrulesAssessment`. True when it ended an update suspension.
    bool resume(bool overrulesAssessment);
    // What the mechanism is given when hiding pauses for `reason`.
    static ReleaseReason releaseReason(const Reason& reason);

    bool isSafeMode() const { return isSafeMode_.get(); }
    bool isUserPaused() const { return isUserPaused_.get(); }
    bool isWatchdogPaused() const { return isWatchdogPaused_.get(); }
    bool isOwnIconLost() const { return isOwnIconLost_.get(); }
    bool isUpdating() const { return isUpdating_.get(); }
    std::optional<std::string> failure() const { return failure_.get(); }
    bool isAssessmentOverruled() const { return isAssessmentOverruled_.get(); }
    // Without registering the read.
    bool isUserPausedNow() const { return isUserPaused_.peek(); }
    bool isWatchdogPausedNow() const { return isWatchdogPaused_.peek(); }
    bool isUpdatingNow() const { return isUpdating_.peek(); }

    void setSafeMode(bool on) { isSafeMode_.setIfChanged(on); }
    void setUserPaused(bool on) { isUserPaused_.setIfChanged(on); }
    void setWatchdogPaused(bool on) { isWatchdogPaused_.setIfChanged(on); }
    void setOwnIconLost(bool on) { isOwnIconLost_.setIfChanged(on); }
    void setUpdating(bool on) { isUpdating_.setIfChanged(on); }
    void setFailure(std::optional<std::string> text) { failure_.setIfChanged(std::move(text)); }
    void setAssessmentOverruled(bool on) { isAssessmentOverruled_.setIfChanged(on); }

private:
    static bool holds(const std::function<bool()>& condition) { return condition && condition(); }

    Conditions conditions_;
    Observable<bool> isSafeMode_{false};
    Observable<bool> isUserPaused_{false};
    Observable<bool> isWatchdogPaused_{false};
    Observable<bool> isOwnIconLost_{false};
    Observable<bool> isUpdating_{false};
    Observable<std::optional<std::string>> failure_;
    Observable<bool> isAssessmentOverruled_{false};
};

}  // namespace ombrix
