/*
 * Releases the divider in two stages. Under the lock it opens a new generation, latches a stop if
 * the reason calls for it, and clears the expansion, held target, in-flight flag and postponement,
 * taking out the activity token and expansion time. Outside the lock it releases any pending
 * press, queues the bar's mark and collapse on the main thread, and ends the activity. Only a
 * divider that was expanded or applying is logged and reported as released.
 */
#include "separator/separator_mechanism.h"

#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"

namespace ombrix {

void SeparatorMechanism::release(ReleaseReason reason) {
    const bool latches = latchesStop(reason);
    bool wasEngaged = false;
    std::shared_ptr<SeparatorBar> bar;
    std::optional<ProcessActivityToken> token;
    std::optional<Instant> expandedAt;
    {
        std::lock_guard lock(mutex_);
        // Every run holding the old generation becomes stale here.
        ++state_.generation;
        if (latches) {
            state_.stopLatched = true;
        }
        wasEngaged = state_.isExpanded || state_.applyInFlight;
        token = std::exchange(state_.activity, std::nullopt);
        expandedAt = std::exchange(state_.expandedAt, std::nullopt);
        state_.isExpanded = false;
        state_.held.reset();
        state_.applyInFlight = false;
        state_.memory.forgetPostponement();
        bar = state_.bar;
    }
    // Only now, with the state lock left: the press slot's lock is never taken inside it.
    if (env_.releasePendingPress) {
        env_.releasePendingPress();
    }
    if (bar && (wasEngaged || latches)) {
        // The queued step holds only a weak reference, so it does not keep the mechanism alive.
        onMainThread([weak = weak_from_this(), bar, latches, wasEngaged] {
            if (latches) {
                // A stop cleared before this step ran leaves the mark off.
                const std::shared_ptr<SeparatorMechanism> self = weak.lock();
                if (self && self->isStopLatched()) {
                    bar->setShowsMark(true);
                }
            }
            if (wasEngaged) {
                bar->showCollapsed();
            }
        });
    }
    if (token) {
        env_.activities->endActivity(*token);
    }
    // Nothing is logged or notified when the divider was neither expanded nor applying.
    if (!wasEngaged) {
        return;
    }
    std::string suffix;
    if (expandedAt) {
        const Duration expandedFor = Runtime::current().clock().now() - *expandedAt;
        suffix = ", expanded for " + std::to_string(roundedMilliseconds(expandedFor)) + " ms";
    }
    log_.notice("separator released: {}{}", rawValue(reason), suffix);
    notifyReleased(reason);
}

}  // namespace ombrix
