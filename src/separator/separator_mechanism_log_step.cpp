#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

namespace {

constexpr const char* kNoReason = "no reason recorded";
// From this many changes of what a wait waits for on, its lines go to the debug level.
constexpr int kLoggedChanges = 10;

}  // namespace

std::string SeparatorMechanism::resultText(const ApplyOutcome& outcome, bool quietNotes) {
    return applyResultText(outcome, quietNotes);
}

ApplyOutcome SeparatorMechanism::logStep(ApplyOutcome outcome, Instant start, uint64_t generation,
                                         Report& report, const std::set<std::string>& hiddenKeys,
                                         const HidingTarget& target) {
    using Kind = ApplyOutcome::Kind;
    const Instant now = Runtime::current().clock().now();
    const int64_t milliseconds = roundedMilliseconds(now - start);
    const std::string reason = report.waited        ? *report.waited
                               : report.interrupted ? *report.interrupted
                                                    : kNoReason;
    bool atInfo = true;
    {
        std::lock_guard lock(mutex_);
        if (state_.generation == generation) {
            if (outcome.kind == Kind::postponed) {
                bool logged = true;
                const bool ongoing = state_.wait && !(now - state_.wait->last > SeparatorWait::kCurrentFor);
                if (!ongoing) {
                    state_.wait = SeparatorWait{now, reason, now, now, 0};
                } else {
                    SeparatorWait& wait = *state_.wait;
                    wait.last = now;
                    if (reason == wait.reason) {
                        logged = false;
                    } else {
                        wait.reason = reason;
                        wait.reasonSince = now;
                        ++wait.changes;
                        logged = wait.changes <= kLoggedChanges;
                    }
                }
                if (logged) {
                    report.lastLoggedChange = state_.wait->changes == kLoggedChanges;
                } else {
                    report.lastLoggedChange = false;
                    atInfo = report.dragged != 0 || report.interrupted.has_value();
                }
            } else if (outcome.kind != Kind::superseded) {
                if (state_.wait && !(now - state_.wait->last > SeparatorWait::kCurrentFor)) {
                    report.waitedBefore = now - state_.wait->since;
                }
                state_.wait.reset();
            }
        }
    }

    ApplyRecord record;
    record.moves = report.dragged;
    record.unreachable = report.unreachable;
    record.notLanded = report.notLanded;
    record.milliseconds = milliseconds;
    record.rule = report.rule;
    record.at = now;
    if (outcome.kind == Kind::postponed) {
        record.result = ApplyRecord::Result::postponed(reason);
    } else if (outcome.kind != Kind::released && outcome.kind != Kind::superseded && report.verification) {
        record.result = ApplyRecord::Result::verified(*report.verification);
    } else {
        record.result = ApplyRecord::Result::ended(resultText(outcome, false));
    }
    {
        std::lock_guard lock(mutex_);
        if (state_.generation == generation) {
            state_.applyInFlight = false;
        }
        state_.lastApply = std::move(record);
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
