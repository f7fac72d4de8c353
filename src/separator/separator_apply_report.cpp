/*
 * Turns an apply's outcome and report into text and records. applyResultText names the outcome;
 * reportText joins it with the rule, waits, move counts, settles, pins and check into one line
 * split by "; "; applyRecord fills the short diagnostics record and takes a postponed result's
 * reason from postponementReason. Errors appear by case name and payload, except misplaced checks
 * under quiet notes or naming a system item, which show only the check's summary.
 */
#include "separator/separator_apply_report.h"

#include <fmt/format.h>
#include <algorithm>

#include "menubar/system_item_units.h"

namespace ombrix {

namespace {

std::string quotedList(const std::set<std::string>& values) {
    std::string text = "[";
    for (const std::string& value : values) {
        // The text is longer than "[" only after the first value, so commas start with the second;
        // {"a","b"} gives ["a", "b"].
        text += (text.size() > 1 ? ", \"" : "\"") + value + "\"";
    }
    return text + "]";
}

// The error as its case name, with its payload in parentheses: the log keeps what the apply saw,
// whatever the person-facing texts say.
std::string plainText(const RestrictionError& error) {
    using Kind = RestrictionError::Kind;
    switch (error.kind) {
        case Kind::unavailable:
            return "unavailable(\"" + error.message + "\")";
        case Kind::rejected:
            return "rejected(\"" + error.message + "\")";
        case Kind::exception:
            return "exception(\"" + error.message + "\")";
        case Kind::misplaced:
            return "misplaced(stillShown: " + quotedList(error.verification.stillShown) +
                   ", notShown: " + quotedList(error.verification.notShown) +
                   ", chevronHidden: " + (error.verification.chevronHidden ? "true" : "false") + ")";
        case Kind::timedOut:
            return "timedOut";
        case Kind::stoppedByUser:
            return "stoppedByUser";
    }
    return {};
}

bool namesSystemItem(const SeparatorVerification& verification) {
    auto isSystem = [](const std::string& owner) {
        // System items are recognised by their owner's unit ID prefix alone.
        return owner.starts_with(SystemItemUnits::kUnitIDPrefix);
    };
    return std::any_of(verification.stillShown.begin(), verification.stillShown.end(), isSystem) ||
           std::any_of(verification.notShown.begin(), verification.notShown.end(), isSystem);
}

}  // namespace

std::string applyResultText(const ApplyOutcome& outcome, bool quietNotes) {
    using Kind = ApplyOutcome::Kind;
    switch (outcome.kind) {
        case Kind::applied:
            return "activated";
        case Kind::failed: {
            // stillEngaged picks the tail: the previous state kept, or every icon shown.
            const std::string tail = outcome.stillEngaged ? "previous kept" : "everything shown";
            // A failure with no error recorded reads as timedOut.
            const RestrictionError error = outcome.error.value_or(RestrictionError::timedOut());
            // The owners of a misplaced check would name apps, or the person's system items.
            if (error.kind == RestrictionError::Kind::misplaced &&
                (quietNotes || namesSystemItem(error.verification))) {
                return "failed (not as asked after expanding: " + error.verification.summary() + "), " + tail;
            }
            return "failed (" + plainText(error) + "), " + tail;
        }
        case Kind::unchanged:
            return "unchanged";
        case Kind::released:
            return "released";
        case Kind::superseded:
            return "superseded";
        case Kind::postponed:
            return "postponed";
    }
    return {};
}

std::string reportText(const ApplyOutcome& outcome, const std::set<std::string>& hiddenKeys,
                       const SeparatorApplyReport& report, int64_t milliseconds, bool quietNotes) {
    std::vector<std::string> pieces;
    std::string hiding;
    for (const std::string& key : hiddenKeys) {
        // Keys come in set order, joined by ", "; an empty set reads "nothing" below.
        hiding += (hiding.empty() ? "" : ", ") + key;
    }
    // For example, applied in 120 ms hiding {"a","b"} starts "apply activated in 120 ms, hiding a,
    // b".
    pieces.push_back("apply " + applyResultText(outcome, quietNotes) + " in " + std::to_string(milliseconds) +
                     " ms, hiding " + (hiding.empty() ? "nothing" : hiding));
    pieces.push_back("rule: " + std::string(rawValue(report.rule)));
    if (report.waited) {
        pieces.push_back("waiting: " + *report.waited);
    }
    if (report.evidence) {
        pieces.push_back("seen: " + *report.evidence);
    }
    if (report.lastLoggedChange) {
        pieces.push_back("further changes of what it waits for are logged at debug level");
    }
    if (report.waitedBefore) {
        pieces.push_back(fmt::format("after waiting {:.1f} s", toSeconds(*report.waitedBefore)));
    }
    // The move counts appear only when at least one move was planned, and the "directly" part only
    // when a direct drag happened.
    if (report.planned >= 1) {
        pieces.push_back(std::to_string(report.planned) + " moves planned, " +
                         std::to_string(report.dragged) + " dragged" +
                         (report.direct >= 1 ? " (" + std::to_string(report.direct) + " directly)" : "") +
                         ", " + std::to_string(report.unreachable) + " unreachable, " +
                         std::to_string(report.notLanded) + " not landed");
    }
    if (report.directReplan) {
        pieces.push_back(*report.directReplan);
    }
    if (report.interrupted) {
        pieces.push_back("interrupted: " + *report.interrupted);
    }
    if (report.collapseSettle) {
        pieces.push_back("collapse settled " + *report.collapseSettle);
    }
    if (report.narrowSettle) {
        pieces.push_back("narrowed, hidden icons not shown, settled " + *report.narrowSettle);
    }
    if (report.expandSettle) {
        pieces.push_back("expand settled " + *report.expandSettle);
    }
    if (report.pinsConfirmed >= 1 || report.pinsForgotten >= 1) {
        pieces.push_back("pins " + std::to_string(report.pinsConfirmed) + " confirmed, " +
                         std::to_string(report.pinsForgotten) + " forgotten");
    }
    if (report.verification) {
        pieces.push_back("verification: " + report.verification->summary());
    }
    // pieces always holds the first entry, so front() never reads an empty vector.
    std::string line = pieces.front();
    for (size_t i = 1; i < pieces.size(); ++i) {
        line += "; " + pieces[i];
    }
    return line;
}

SeparatorApplyRecord applyRecord(const ApplyOutcome& outcome, const SeparatorApplyReport& report,
                                 int64_t milliseconds, Instant at) {
    using Kind = ApplyOutcome::Kind;
    using Result = SeparatorApplyRecord::Result;
    SeparatorApplyRecord record;
    record.moves = report.dragged;
    record.unreachable = report.unreachable;
    record.notLanded = report.notLanded;
    record.milliseconds = milliseconds;
    record.rule = report.rule;
    record.at = at;
    // Postponed comes first; released and superseded endings never take the check even when one
    // exists, and fall to the result text with quiet notes off.
    if (outcome.kind == Kind::postponed) {
        record.result = Result::postponed(postponementReason(report));
    } else if (outcome.kind != Kind::released && outcome.kind != Kind::superseded && report.verification) {
        record.result = Result::verified(*report.verification);
    } else {
        record.result = Result::ended(applyResultText(outcome, false));
    }
    return record;
}

std::string postponementReason(const SeparatorApplyReport& report) {
    // The wait's reason comes first, then the interruption; a report that waited for "a menu is
    // open" gives that text whatever interrupted holds.
    return report.waited ? *report.waited : report.interrupted ? *report.interrupted : "no reason recorded";
}

}  // namespace ombrix
