/*
 * Ends each apply step by updating the wait bookkeeping and the apply record under the mutex, then
 * writing the step's report line at info or debug level.
 */
#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

std::string SeparatorMechanism::resultText(const ApplyOutcome& outcome, bool quietNotes) {
    return applyResultText(outcome, quietNotes);
}

// Rounds the step's elapsed time to milliseconds and returns the outcome unchanged. Under the
// lock, and only while the generation is current, it does three things. A postponed outcome
// registers the wait and is logged at info only if the wait is news, icons were dragged, or moves
// were interrupted. Any other outcome except superseded ends the wait. The apply is then no longer
// marked in flight.
ApplyOutcome SeparatorMechanism::logStep(ApplyOutcome outcome, Instant start, uint64_t generation,
                                         Report& report, const std::set<std::string>& hiddenKeys,
                                         const HidingTarget& target) {
    using Kind = ApplyOutcome::Kind;
    const Instant now = Runtime::current().clock().now();
    const int64_t milliseconds = roundedMilliseconds(now - start);
    bool atInfo = true;
    {
        std::lock_guard lock(mutex_);
        if (state_.generation == generation) {
            if (outcome.kind == Kind::postponed) {
                const SeparatorWait::Postponement postponement =
                    state_.memory.waitOn(postponementReason(report), now);
                report.lastLoggedChange = postponement.lastLoggedChange;
                // A repeat of the same wait still tells of icons moved or moves stopped.
                atInfo = postponement.news || report.dragged != 0 || report.interrupted.has_value();
            } else if (outcome.kind != Kind::superseded) {
                report.waitedBefore = state_.memory.endWait(now);
            }
            state_.applyInFlight = false;
        }
        // The apply record is noted even when the generation has moved on; only the wait
        // bookkeeping above is skipped.
        state_.memory.noteApply(applyRecord(outcome, report, milliseconds, now));
    }

    const std::string line = reportText(outcome, hiddenKeys, report, milliseconds, target.quietNotes);
    if (atInfo) {
        log_.info("{}", line);
    } else {
        log_.debug("{}", line);
    }
    return outcome;
}

}  // namespace ombrix
