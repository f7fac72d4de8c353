// HidingMechanism: the one seam between the hiding controller and the two ways the program hides icons.
//
// Below macOS 27 the divider (the separator mechanism) conforms; from macOS 27 on the restriction
// service does. Exactly one conforming object exists per process, chosen once from the OS-version flags
// (`chosenHidingMechanism`), and every caller reaches the same object: the controller, launch, quit,
// termination signals, the watchdog, the emergency shortcut, picture capture and the chevron.
//
// What only some mechanisms can do they say themselves, so that a caller asks rather than tells them
// apart: whether they hide by moving icons in the bar (`movesIcons`), and the optional interfaces they
// hand out: the peek beside the chevron (`peekCapability`) and the record of moved system items and pins
// (`systemItemMoves`). Each interface is owned by the mechanism and lives as long as it does.
//
// Threads: the read-only properties, `release`, `clearStopLatch` and `addReleaseObserver` may be called
// from any thread. A conformer keeps its whole mutable state behind one mutex and never calls out
// (observers, platform calls, logging) while holding it; work that needs the main thread is handed to
// it, and `release` never waits for the main thread. The controller calls `apply`, `holds`,
// `clearStopLatch`, `addReleaseObserver`, `ownIconProblem` and `barMayHaveChanged` from the main thread;
// the asynchronous operations may continue elsewhere and resume the controller on the main thread.
//
// Guarantees a conformer gives:
// - `apply` fails with `stoppedByUser` at once while the stop is latched (`stillEngaged` telling whether
//   anything is still held); releases with `nothingToHide` and returns `released` when the target has
//   nothing to hide; returns `unchanged` without touching the bar when it already holds an equal target;
//   returns `superseded` when a newer apply or a release began while it waited, leaving the newer state
//   alone; returns `applied` with the elapsed time when the target now holds, else `failed` with
//   `stillEngaged` true when an earlier restriction is still in force. Only the divider may return
//   `postponed`, when the bar is busy.
// - `release` lets every icon show at once and voids any apply in flight; a reason that latches the stop
//   latches it even when nothing was engaged. Observers are called, on the releasing thread after the
//   state is updated and outside the conformer's lock, only when something was engaged.
// - The stop latch is cleared only by `clearStopLatch`. A release observer is called until its
//   subscription ends; ending it on another thread waits for a call running at that moment.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hiding/apply_outcome.h"
#include "hiding/bar_change.h"
#include "hiding/hiding_target.h"
#include "hiding/peek_capability.h"
#include "hiding/release_reason.h"
#include "hiding/system_item_moves.h"
#include "menubar/os_version_flags.h"
#include "runtime/handler_list.h"
#include "runtime/subscription.h"
#include "runtime/task.h"

namespace ombrix {

// Whether the program's own chevron icon is drawn where it belongs.
struct OwnIconAnswer {
    enum class Kind {
        drawn,    // the chevron is where it belongs
        missing,  // it is not drawn
        problem,  // it is not where it belongs, or cannot be judged now; `reason` says why
    };

    Kind kind = Kind::drawn;
    std::string reason;  // problem only

    static OwnIconAnswer drawn() { return {Kind::drawn, {}}; }
    static OwnIconAnswer missing() { return {Kind::missing, {}}; }
    static OwnIconAnswer problem(std::string reason) { return {Kind::problem, std::move(reason)}; }

    bool operator==(const OwnIconAnswer&) const = default;
};

class HidingMechanism {
public:
    using ReleaseObserver = std::function<void(ReleaseReason)>;

    HidingMechanism() = default;
    HidingMechanism(const HidingMechanism&) = delete;
    HidingMechanism& operator=(const HidingMechanism&) = delete;
    HidingMechanism(HidingMechanism&&) = delete;
    HidingMechanism& operator=(HidingMechanism&&) = delete;
    virtual ~HidingMechanism() = default;

    // A fixed name for the diagnostics report: "Separator" or "MenuBarClientCore".
    virtual std::string name() const = 0;
    // None when the mechanism can hide; otherwise a short English text.
    virtual std::optional<std::string> availabilityProblem() const = 0;
    // True while a restriction is held or an apply of one is in flight.
    virtual bool isEngaged() const = 0;
    // True after a release that latches the stop, until `clearStopLatch`.
    virtual bool isStopLatched() const = 0;
    // Makes the bar match the target. Called by the reconcile pass only, one call at a time.
    virtual Task<ApplyOutcome> apply(HidingTarget target) = 0;
    // True when the restriction in force equals what the target asks for.
    virtual bool holds(const HidingTarget& target) const = 0;
    // Lets every icon show at once; returns promptly on any thread.
    virtual void release(ReleaseReason reason) = 0;
    virtual void clearStopLatch() = 0;
    // Registers an observer of releases, called on the releasing thread; any thread.
    [[nodiscard]] Subscription addReleaseObserver(ReleaseObserver observer) {
        return releaseObservers_.add(std::move(observer), Executor::immediate());
    }
    // Prepares the mechanism once at launch, on the main thread, before the controller starts.
    virtual void install() = 0;
    virtual Task<OwnIconAnswer> ownIconProblem() = 0;
    // Lines for the hiding section of the diagnostics report.
    virtual std::vector<std::string> diagnosticLines() const = 0;
    // A hint that the bar may have changed in the given way; the next apply takes it into account.
    virtual void barMayHaveChanged(BarChange change) = 0;

    // Whether the mechanism hides icons by moving them in the bar: it then has to hear of the bar's layout
    // changes and of the person's own changes, waits for a quiet bar before it moves anything, and cannot
    // show one app's icons alone. False for a mechanism that hides app by app.
    virtual bool movesIcons() const { return false; }
    // The peek beside the chevron; none for a mechanism that cannot bring one icon there.
    virtual PeekCapability* peekCapability() { return nullptr; }
    // The moves of system items and the pins; none for a mechanism that moves no icon.
    virtual SystemItemMoves* systemItemMoves() { return nullptr; }

protected:
    // Tells the release observers; a conformer calls it after its lock is left.
    void notifyReleased(ReleaseReason reason) const { releaseObservers_.notify(reason); }
    size_t releaseObserverCount() const { return releaseObservers_.size(); }

private:
    HandlerList<void(ReleaseReason)> releaseObservers_;
};

// The two mechanisms.
enum class HidingMechanismKind {
    separator,           // the divider, below macOS 27
    restrictionService,  // the restriction service, from macOS 27
};

// The mechanism the OS-version flags choose: the divider while `usesSeparatorMechanism()`, else the
// restriction service.
HidingMechanismKind chosenHidingMechanism(const OSVersionFlags& flags);

}  // namespace ombrix
