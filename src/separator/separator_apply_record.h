// SeparatorApplyRecord: the short record of the divider's last apply, kept in the mechanism's state for
// the diagnostics: how many icons it moved, what it could not reach or land, how long it took, how it
// ended and under which quiet rule. A plain value, copied out of the state lock by its readers.
#pragma once

#include <cstdint>
#include <string>

#include "hiding/quiet_rule.h"
#include "hiding/separator_verification.h"
#include "runtime/clock.h"

namespace ombrix {

struct SeparatorApplyRecord {
    // How the apply ended: the check after expanding, the reason it was put off, or the result text of
    // any other ending.
    struct Result {
        enum class Kind { verified, postponed, ended };

        Kind kind = Kind::ended;
        SeparatorVerification verification;  // verified
        std::string text;                    // postponed: the reason; ended: the result text

        static Result verified(SeparatorVerification verification) {
            return {Kind::verified, std::move(verification), {}};
        }
        static Result postponed(std::string reason) { return {Kind::postponed, {}, std::move(reason)}; }
        static Result ended(std::string text) { return {Kind::ended, {}, std::move(text)}; }

        bool operator==(const Result&) const = default;
    };

    int moves = 0;
    int unreachable = 0;
    int notLanded = 0;
    int64_t milliseconds = 0;  // from the apply's start to its log step
    Result result;
    QuietRule rule = QuietRule::requested;
    Instant at;  // when the log step ran

    bool operator==(const SeparatorApplyRecord&) const = default;
};

}  // namespace ombrix
