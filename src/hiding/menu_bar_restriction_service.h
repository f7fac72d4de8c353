// MenuBarRestrictionService: the hiding mechanism from macOS 27 on. It does not move icons: it asks the
// operating system's menu bar restriction (through the shim) to keep only an allowlist of system items
// and bundle identifiers visible, and macOS hides every other app's icons, all icons of an app together.
//
// Each apply becomes one restriction assertion whose activation races a 3 s time limit; a newer apply
// or a release overtakes an older one (a generation number makes stale results void); while a
// restriction is in force a process activity keeps the Mac from idling the hiding away, and it exists
// exactly while `active` does. Release observers hear of every release that ended something.
//
// Ownership: the application makes the program's one instance at launch and keeps it for the life of
// the process; tests make their own.
// Threads: `apply`, `holds`, `ownIconProblem` and `clearStopLatch` come from the main thread; `release`,
// `isEngaged` and the other properties from any thread (the termination-signal queue, the watchdog, the
// exit hook); the framework's completions resume the apply from wherever they run, and the time limit
// from a queue of the service's own, so a main thread that is held up does not delay it.
// The whole state lives under one mutex, which is never held while the shim, the process activities,
// the log or an observer is called. `release` never waits for the main thread.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hiding/allowlist.h"
#include "hiding/hiding_mechanism.h"
#include "hiding/ox_mb_assertion_handle.h"
#include "hiding/ox_menu_bar_shim.h"
#include "menubar/drawn_snapshot.h"
#include "platform/platform.h"
#include "platform/process_activities.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/log.h"

namespace ombrix {

class SerialQueue;

class MenuBarRestrictionService final : public HidingMechanism {
public:
    // How long an activation may take before the apply fails with `timedOut`.
    static constexpr Duration kActivationTimeLimit = std::chrono::seconds(3);
    // The Accessibility time limit of the own-icon check's read of the menu bar agent.
    static constexpr float kOwnIconReadTimeout = 0.2f;
    static constexpr const char* kActivityReason = "Ombrix is hiding menu bar items";

    // What the service uses of the platform.
    struct Environment {
        std::shared_ptr<const OXMenuBarShim> shim;
        std::shared_ptr<ProcessActivities> activities;
        // The menu bar agent's drawn items, with details; none when it cannot be read. Blocks.
        std::function<std::optional<DrawnSnapshot>()> readDrawnItems;
        std::function<pid_t()> ownPID;
        std::function<Rect()> mainDisplayBounds;  // global coordinates
    };

    // The restriction in force.
    struct Active {
        std::shared_ptr<OXMBAssertionHandle> handle;
        Allowlist allowlist;
        uint64_t generation = 0;
        Instant since;
    };

    struct State {
        std::optional<Active> active;
        std::map<uint64_t, std::shared_ptr<OXMBAssertionHandle>> pending;  // by apply generation
        uint64_t generation = 0;
        bool stopLatched = false;
        std::optional<ProcessActivityToken> activity;
    };

    explicit MenuBarRestrictionService(Environment environment);
    ~MenuBarRestrictionService() override;
    static Environment environment(const Platform& platform);

    std::string name() const override;
    std::optional<std::string> availabilityProblem() const override;
    bool isEngaged() const override;
    bool isStopLatched() const override;
    Task<ApplyOutcome> apply(HidingTarget target) override;
    bool holds(const HidingTarget& target) const override;
    void release(ReleaseReason reason) override;
    void clearStopLatch() override;
    void install() override {}
    Task<OwnIconAnswer> ownIconProblem() override;
    std::vector<std::string> diagnosticLines() const override;
    void barMayHaveChanged(BarChange) override {}

    // Restricts the bar to `allowlist` (none releases), waiting at most `timeout` for the system.
    Task<ApplyOutcome> activate(std::optional<Allowlist> allowlist, Duration timeout);

    // The answer of the own-icon check for one reading of the agent (none: it could not be read).
    static OwnIconAnswer ownIconAnswer(const std::optional<DrawnSnapshot>& reading, pid_t ownPID,
                                       const Rect& mainDisplayBounds);
    // A platform error as a restriction error: the shim's codes 1 and 2 are `unavailable` and
    // `exception`, everything else `rejected`; the text is the error's description.
    static RestrictionError restrictionError(const FrameworkError& error);

    // A copy of the state, for tests and reports.
    State state() const;

private:
    // The wait of one activation: success (none) or why it failed.
    Task<std::optional<RestrictionError>> activation(std::shared_ptr<OXMBAssertionHandle> handle,
                                                     Duration timeout);

    Environment env_;
    Logger log_;
    mutable std::mutex mutex_;
    State state_;
    // Made by the first activation, on the main thread.
    std::unique_ptr<SerialQueue> timeLimitQueue_;
};

}  // namespace ombrix
