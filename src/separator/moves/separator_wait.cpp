/*
 * Keeps and reports the record of an apply's wait for a quiet bar: postpone starts a fresh record
 * when none is current, else stamps the new sample and counts a change of reason; end clears the
 * record and returns its length only if it was still current; summary words either state for the
 * diagnostics.
 */
#include "separator/moves/separator_wait.h"

#include "separator/moves/detail/number_text.h"

namespace ombrix {

namespace {

std::string secondsText(Duration duration) {
    return detail::oneDecimalText(toSeconds(duration));
}

}  // namespace

std::string SeparatorWait::summary(Instant now) const {
    // Same test as isCurrent, so a gap of exactly kCurrentFor (10 s) still reads as a wait under
    // way.
    if (now - last > kCurrentFor) {
        return "no; the last wait, for " + reason + ", ended " + secondsText(now - last) + " s ago after " +
               secondsText(last - since) + " s";
    }
    return reason + ", for " + secondsText(now - reasonSince) + " s; waiting " + secondsText(now - since) +
           " s in all, " + std::to_string(changes) + " changes, last asked " + secondsText(now - last) +
           " s ago";
}

SeparatorWait::Postponement SeparatorWait::postpone(std::optional<SeparatorWait>& wait,
                                                    const std::string& reason, Instant now) {
    if (!wait || !wait->isCurrent(now)) {
        wait = SeparatorWait{now, reason, now, now, 0};
        return {true, false};
    }
    wait->last = now;
    if (reason == wait->reason) {
        return {false, false};
    }
    wait->reason = reason;
    wait->reasonSince = now;
    ++wait->changes;
    // With kLoggedChanges at 10, changes 1 through 10 are news and the tenth also marks the last
    // info-level change; from the eleventh on both flags are false.
    return {wait->changes <= kLoggedChanges, wait->changes == kLoggedChanges};
}

std::optional<Duration> SeparatorWait::end(std::optional<SeparatorWait>& wait, Instant now) {
    std::optional<Duration> lasted;
    if (wait && wait->isCurrent(now)) {
        lasted = now - wait->since;
    }
    wait.reset();
    return lasted;
}

}  // namespace ombrix
