// SeparatorApplyReport: the account of one apply of the divider, filled by its phases and told in one
// log line by its log step: what was planned and moved, what the apply waited for and saw, how long each
// change took to settle, the pins it kept and the check after expanding. A plain value the apply keeps
// on its own task; nothing shares it.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "hiding/apply_outcome.h"
#include "hiding/quiet_rule.h"
#include "hiding/separator_verification.h"
#include "runtime/clock.h"
#include "separator/separator_apply_record.h"

namespace ombrix {

struct SeparatorApplyReport {
    QuietRule rule = QuietRule::requested;
    int planned = 0;  // moves the first plan asked for
    int dragged = 0;  // icons moved, direct moves included
    int direct = 0;   // of those, moved directly
    std::optional<std::string> directReplan;
    int unreachable = 0;
    int notLanded = 0;
    std::optional<std::string> waited;       // what the apply waited for or was put off by
    std::optional<std::string> evidence;     // what a sample of the bar saw
    std::optional<std::string> interrupted;  // why the person stopped the moves
    std::optional<Duration> waitedBefore;    // how long the quiet-bar wait had lasted
    bool lastLoggedChange = false;           // this line tells the last change logged at info
    std::optional<std::string> collapseSettle;
    std::optional<std::string> narrowSettle;
    std::optional<std::string> expandSettle;
    int pinsConfirmed = 0;
    int pinsForgotten = 0;
    std::optional<SeparatorVerification> verification;

    bool operator==(const SeparatorApplyReport&) const = default;
};

// "activated", "failed (unavailable(\"no separator\")), everything shown", "postponed", ... With
// `quietNotes`, or when a system item is out of place, a misplaced failure tells only the counts of
// its check, never the owners.
std::string applyResultText(const ApplyOutcome& outcome, bool quietNotes);

// The one log line of an apply: its result, time and hidden keys, then the report's pieces that apply,
// joined by "; ".
std::string reportText(const ApplyOutcome& outcome, const std::set<std::string>& hiddenKeys,
                       const SeparatorApplyReport& report, int64_t milliseconds, bool quietNotes);

// What a postponed apply waited for, or why the person stopped it: "no reason recorded" when neither.
std::string postponementReason(const SeparatorApplyReport& report);

// The record of an apply that ended with `outcome` after `milliseconds`, at `at`: put off for what it
// waited for or why the person stopped it, the check after expanding when it got that far and was not
// released or superseded, else the result text.
SeparatorApplyRecord applyRecord(const ApplyOutcome& outcome, const SeparatorApplyReport& report,
                                 int64_t milliseconds, Instant at);

}  // namespace ombrix
