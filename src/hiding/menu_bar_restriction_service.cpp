/*
 * Drives the operating system's menu bar restriction. Each apply turns an allowlist into an
 * assertion handle and files it as pending under a fresh generation. It then waits for the
 * framework's completion, a refusal or the time limit, whichever comes first. Afterwards it makes
 * the handle the active one only if no newer apply, release or stop latch came in meanwhile.
 * `release` raises the generation too, takes every pending and active handle out under the mutex
 * and invalidates them after it. The own-icon check reads the agent's drawn items on a queue of
 * its own and judges that single reading with the static `ownIconAnswer`.
 */
#include "hiding/menu_bar_restriction_service.h"

#include <fmt/format.h>
#include <utility>

#include "hiding/resume_once.h"
#include "menubar/drawn_items_reader.h"
#include "runtime/runtime.h"
#include "runtime/serial_queue.h"

namespace ombrix {

namespace {

constexpr const char* kName = "MenuBarClientCore";
// The queue the own-icon check reads the menu bar agent on: the read may block for its time limit.
constexpr const char* kOwnIconQueue = "com.velmorn.ombrix.restriction";
// The queue that waits out the activations' time limits, away from the main thread.
constexpr const char* kTimeLimitQueue = "com.velmorn.ombrix.restriction.time-limit";

using ActivationResult = std::optional<RestrictionError>;

// Seconds with three decimals: 1.25 ms becomes "0.001 s", 2.5 s becomes "2.500 s".
std::string durationText(Duration duration) {
    return fmt::format("{:.3f} s", std::chrono::duration<double>(duration).count());
}

}  // namespace

MenuBarRestrictionService::MenuBarRestrictionService(Environment environment)
    : env_(std::move(environment)), log_(std::string(kLogSubsystem), "restriction") {}

MenuBarRestrictionService::~MenuBarRestrictionService() = default;

MenuBarRestrictionService::Environment MenuBarRestrictionService::environment(const Platform& platform) {
    Environment env;
    env.shim = std::make_shared<const OXMenuBarShim>(platform.restrictionFramework);
    env.activities = platform.processActivities;
    // The closures capture the platform's pieces by value, so the environment keeps them alive
    // independently of the `Platform` it was built from.
    env.readDrawnItems = [ax = platform.accessibility, workspace = platform.workspace] {
        return DrawnItemsReader::read(ax, *workspace, true, kOwnIconReadTimeout);
    };
    env.ownPID = [processes = platform.processes] { return processes->currentPID(); };
    env.mainDisplayBounds = [displays = platform.displays] {
        return displays->displayBounds(displays->mainDisplayID());
    };
    return env;
}

std::string MenuBarRestrictionService::name() const {
    return kName;
}

std::optional<std::string> MenuBarRestrictionService::availabilityProblem() const {
    return env_.shim->availabilityProblem();
}

// Pending activations count as engaged, so a release is still seen as needed while an activation
// has not yet come back.
bool MenuBarRestrictionService::isEngaged() const {
    std::lock_guard lock(mutex_);
    return state_.active || !state_.pending.empty();
}

bool MenuBarRestrictionService::isStopLatched() const {
    std::lock_guard lock(mutex_);
    return state_.stopLatched;
}

Task<ApplyOutcome> MenuBarRestrictionService::apply(HidingTarget target) {
    // Only the allowlist of the target is used, with the fixed three-second limit.
    co_return co_await activate(std::move(target.allowlist), kActivationTimeLimit);
}

// Only the restriction in force counts, not a pending one: with none active, only a target without
// an allowlist is held; otherwise the allowlists must be equal.
bool MenuBarRestrictionService::holds(const HidingTarget& target) const {
    std::lock_guard lock(mutex_);
    if (!state_.active) {
        return !target.allowlist;
    }
    return target.allowlist && *target.allowlist == state_.active->allowlist;
}

void MenuBarRestrictionService::release(ReleaseReason reason) {
    std::vector<std::shared_ptr<OXMBAssertionHandle>> handles;
    std::optional<ProcessActivityToken> activity;
    {
        std::lock_guard lock(mutex_);
        // Raising the generation makes every activation still under way stale, so when it comes
        // back its handle is invalidated instead of promoted.
        ++state_.generation;
        // Only reasons for which `latchesStop` holds set the latch; it stays until
        // `clearStopLatch`, and every apply fails until then.
        if (latchesStop(reason)) {
            state_.stopLatched = true;
        }
        for (auto& [generation, handle] : state_.pending) {
            handles.push_back(std::move(handle));
        }
        if (state_.active) {
            handles.push_back(std::move(state_.active->handle));
        }
        activity = state_.activity;
        state_.active.reset();
        state_.pending.clear();
        state_.activity.reset();
    }
    // With nothing pending or active there is no log line and no observer call, so observers hear
    // only of releases that ended something.
    if (handles.empty()) {
        return;
    }
    // The handles are ended before the process activity, so the activity covers the whole time a
    // restriction may still be in force.
    for (const auto& handle : handles) {
        handle->invalidate();
    }
    if (activity) {
        env_.activities->endActivity(*activity);
    }
    log_.notice("restriction released: {}", rawValue(reason));
    notifyReleased(reason);
}

void MenuBarRestrictionService::clearStopLatch() {
    std::lock_guard lock(mutex_);
    state_.stopLatched = false;
}

std::vector<std::string> MenuBarRestrictionService::diagnosticLines() const {
    return {"Private API: " + availabilityProblem().value_or("available")};
}

MenuBarRestrictionService::State MenuBarRestrictionService::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

// Codes of the shim's domain other than 1 and 2, such as a nil initializer or a second activation,
// fall through to `rejected`, as do all errors of other domains.
RestrictionError MenuBarRestrictionService::restrictionError(const FrameworkError& error) {
    if (error.domain == OXMenuBarShim::kErrorDomain) {
        if (error.code == OXMenuBarShim::unavailableCode) {
            return RestrictionError::unavailable(error.localizedDescription);
        }
        if (error.code == OXMenuBarShim::exceptionCode) {
            return RestrictionError::exception(error.localizedDescription);
        }
    }
    return RestrictionError::rejected(error.localizedDescription);
}

Task<ApplyOutcome> MenuBarRestrictionService::activate(std::optional<Allowlist> allowlist, Duration timeout) {
    // The stop latch comes first: while it is set nothing is applied, not even a release for a target
    // without an allowlist.
    {
        std::lock_guard lock(mutex_);
        if (state_.stopLatched) {
            co_return ApplyOutcome::failed(RestrictionError::stoppedByUser(),
                                           state_.active || !state_.pending.empty());
        }
    }
    // A target without an allowlist goes through `release`, and so raises the generation and voids
    // any activation under way.
    if (!allowlist) {
        release(ReleaseReason::nothingToHide);
        co_return ApplyOutcome::released();
    }
    uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        // The generation is raised before the equality check, so even an unchanged answer voids an
        // older activation that is still pending.
        generation = ++state_.generation;
        // The raised generation stays: an older activation still under way comes back void.
        if (state_.active && state_.active->allowlist == *allowlist) {
            co_return ApplyOutcome::unchanged();
        }
    }

    // The system items are copied into a vector, the form the handle's factory takes.
    std::vector<int64_t> items(allowlist->systemItems.begin(), allowlist->systemItems.end());
    auto made = OXMBAssertionHandle::make(env_.shim, items, allowlist->bundleIdentifiers);
    // A handle that cannot be made leaves the state as it was, apart from the raised generation;
    // the flag tells the caller whether something is still engaged.
    if (auto* error = std::get_if<FrameworkError>(&made)) {
        std::lock_guard lock(mutex_);
        co_return ApplyOutcome::failed(restrictionError(*error), state_.active || !state_.pending.empty());
    }
    std::shared_ptr<OXMBAssertionHandle> handle =
        std::get<std::shared_ptr<OXMBAssertionHandle>>(std::move(made));
    Clock& clock = Runtime::current().clock();
    {
        std::lock_guard lock(mutex_);
        // The handle is filed as pending before activation starts, so a release during the wait
        // finds it and invalidates it.
        state_.pending[generation] = handle;
    }
    const Instant start = clock.now();

    const ActivationResult result = co_await activation(handle, timeout);

    ApplyOutcome outcome = ApplyOutcome::superseded();
    std::shared_ptr<OXMBAssertionHandle> toInvalidate;
    bool beginsActivity = false;
    {
        std::lock_guard lock(mutex_);
        // The erase tells whether this handle was still pending; a release in the meantime has
        // already taken it out, and then it must not become active.
        const bool wasPending = state_.pending.erase(generation) > 0;
        // A failed activation leaves any older restriction in force, and the outcome says whether
        // one is.
        if (result) {
            outcome = ApplyOutcome::failed(*result, state_.active.has_value());
            toInvalidate = handle;
        } else if (wasPending && state_.generation == generation && !state_.stopLatched) {
            if (state_.active) {
                // The replaced restriction's handle is ended only after the mutex is let go, once
                // the new one is already in force.
                toInvalidate = std::move(state_.active->handle);
            }
            const Instant now = clock.now();
            state_.active = Active{handle, *allowlist, generation, now};
            // An activity is begun only when none exists; a restriction that replaces another
            // keeps the activity already running.
            beginsActivity = !state_.activity;
            outcome = ApplyOutcome::applied(now - start);
        } else {
            toInvalidate = handle;
        }
    }
    if (toInvalidate) {
        toInvalidate->invalidate();
    }
    if (beginsActivity) {
        // Begun outside the mutex, kept only while this restriction is still the one in force: a release
        // that came in between has ended `active`, and the activity must not outlive it.
        const ProcessActivityToken token = env_.activities->beginActivity(
            ProcessActivityOptions::userInitiatedAllowingIdleSystemSleep, kActivityReason);
        bool kept = false;
        {
            std::lock_guard lock(mutex_);
            if (state_.active && state_.active->generation == generation && !state_.activity) {
                state_.activity = token;
                kept = true;
            }
        }
        if (!kept) {
            env_.activities->endActivity(token);
        }
    }
    // Here the outcome is applied, failed or superseded; `unchanged` and `released` returned
    // earlier without a log line.
    switch (outcome.kind) {
        case ApplyOutcome::Kind::applied:
            log_.info("restriction active in {}", durationText(outcome.duration));
            break;
        case ApplyOutcome::Kind::failed:
            log_.error("activation failed: {}", outcome.error->logText());
            break;
        default:
            log_.info("activation superseded");
            break;
    }
    co_return outcome;
}

Task<ActivationResult> MenuBarRestrictionService::activation(std::shared_ptr<OXMBAssertionHandle> handle,
                                                             Duration timeout) {
    if (!timeLimitQueue_) {
        timeLimitQueue_ = std::make_unique<SerialQueue>(kTimeLimitQueue);
    }
    SerialQueue::RepeatingTimer limit;
    // The logger is copied so that the completion, which may run after this frame is gone, does
    // not refer back to the service.
    const Logger log = log_;
    ActivationResult result =
        co_await withContinuation<ActivationResult>([&](Continuation<ActivationResult> c) {
            // The completion, a refusal and the timer all resume through this one object; only the
            // first `resume` takes effect and the others get false.
            auto once = std::make_shared<ResumeOnce<ActivationResult>>(std::move(c));
            std::optional<FrameworkError> refused =
                handle->activate([once, log](std::optional<FrameworkError> error) {
                    ActivationResult value;
                    if (error) {
                        // An error from the completion always becomes `rejected`; only a refusal
                        // at hand-over goes through `restrictionError`.
                        value = RestrictionError::rejected(error->localizedDescription);
                    }
                    if (!once->resume(std::move(value))) {
                        // By then the apply has already failed with `timedOut` and invalidated the
                        // handle; the handle itself undoes a late success, so all that is left to
                        // do is log it.
                        log.notice("activation completed after the timeout (error: {})",
                                   error ? error->localizedDescription : std::string("none"));
                    }
                });
            // A refusal resumes at once; the timer below is still scheduled, but its resume finds
            // the result already taken.
            if (refused) {
                once->resume(restrictionError(*refused));
            }
            // The limit is waited out on a queue, so a main thread that is held up cannot hold back the
            // timeout that exists to bound the wait. Its timer repeats only because such a timer can be
            // called off: the first tick decides, and the apply stops the timer once either side won.
            limit = timeLimitQueue_->scheduleRepeating(
                timeout, timeout, [once] { once->resume(RestrictionError::timedOut()); });
        });
    // The timer is stopped once a result exists, so it does not keep firing every `timeout`.
    limit.cancel();
    co_return result;
}

Task<OwnIconAnswer> MenuBarRestrictionService::ownIconProblem() {
    // The own PID and the read function are taken before the suspension, and the display bounds
    // only after the read.
    const pid_t own = env_.ownPID();
    // The queue lives in the coroutine frame and so outlives the job it runs.
    SerialQueue queue(kOwnIconQueue);
    const std::function<std::optional<DrawnSnapshot>()> read = env_.readDrawnItems;
    // By reference: the frame outlives the job, and a lambda temporary with non-trivial captures inside
    // a co_await expression is destroyed twice by some compilers.
    std::optional<DrawnSnapshot> reading = co_await queue.run([&read] { return read(); });
    co_return ownIconAnswer(reading, own, env_.mainDisplayBounds());
}

// The order of the checks decides the answer. An own item counts as drawn even in an incomplete
// reading. An incomplete reading without one says nothing for certain. No system item centred on
// the main display means the bar is elsewhere. An overflow button means icons may have been pushed
// out. Only a complete, unobstructed reading yields `missing`.
OwnIconAnswer MenuBarRestrictionService::ownIconAnswer(const std::optional<DrawnSnapshot>& reading,
                                                       pid_t ownPID, const Rect& mainDisplayBounds) {
    if (!reading) {
        return OwnIconAnswer::problem("MenuBarAgent could not be read");
    }
    for (const DrawnItem& item : reading->items) {
        if (item.pid == ownPID) {
            return OwnIconAnswer::drawn();
        }
    }
    if (!reading->isComplete) {
        return OwnIconAnswer::problem("incomplete read of MenuBarAgent");
    }
    bool barOnMain = false;
    for (const DrawnItem& item : reading->items) {
        // Only system items count, and only by the centre of their frame, so an item that merely
        // overlaps the main display's edge does not place the bar there.
        barOnMain = barOnMain || (item.isSystem && mainDisplayBounds.contains(item.frame.center()));
    }
    if (!barOnMain) {
        return OwnIconAnswer::problem("the menu bar is not visible on the main display");
    }
    if (reading->hasOverflowButton) {
        return OwnIconAnswer::problem("MenuBarAgent shows its overflow button");
    }
    return OwnIconAnswer::missing();
}

}  // namespace ombrix
