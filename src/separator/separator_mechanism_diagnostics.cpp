// The lines the diagnostics report shows for the divider.
#include <fmt/format.h>

#include "hiding/quiet_rule.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

namespace {

// From this macOS on the peeks never narrow the divider.
constexpr int64_t kNoPeekNarrowingMajor = 26;

std::string secondsText(Duration duration) {
    return fmt::format("{:.1f}", toSeconds(duration));
}

}  // namespace

std::string SeparatorMechanism::heldText(const std::optional<HidingTarget>& held) {
    if (!held) {
        return "holding nothing";
    }
    return fmt::format("holding {} apps and {} system items", held->hiddenBundleIDs.size(),
                       held->hiddenUnitIDs.size());
}

std::string SeparatorMechanism::applyRecordText(const ApplyRecord& record, Instant now) {
    const std::string rule =
        std::string(rawValue(record.rule)) + " rule, " + secondsText(now - record.at) + " s ago";
    const std::string moves = fmt::format("{} moves ({} unreachable, {} did not land) in {} ms", record.moves,
                                          record.unreachable, record.notLanded, record.milliseconds);
    using Kind = ApplyRecord::Result::Kind;
    switch (record.result.kind) {
        case Kind::verified:
            return moves + ", " + record.result.verification.summary() + ", " + rule;
        case Kind::ended:
            return moves + ", " + record.result.text + ", " + rule;
        case Kind::postponed:
            if (record.moves > 0) {
                return "postponed (" + record.result.text + ") after " + moves + ", " + rule;
            }
            return "postponed (" + record.result.text + "), " + rule;
    }
    return moves;
}

std::string SeparatorMechanism::peekCountsText(const PeekCounts& counts) {
    const int inPlace = counts.direct + counts.narrowing + counts.collapse + counts.alreadyShown;
    std::string text =
        fmt::format("{} in place ({} direct, {} narrowing, {} brief collapse, {} already there", inPlace,
                    counts.direct, counts.narrowing, counts.collapse, counts.alreadyShown);
    if (counts.lastMilliseconds) {
        text += fmt::format(", the last in {} ms", *counts.lastMilliseconds);
    }
    if (counts.lastOthersShown) {
        text += fmt::format(", others in view {} ms", *counts.lastOthersShown);
    }
    text += fmt::format("), {} refused", counts.refused);
    if (counts.lastRefusal) {
        text += " (last: " + *counts.lastRefusal;
        if (counts.lastRefusalMilliseconds) {
            text += fmt::format(", after {} ms", *counts.lastRefusalMilliseconds);
        }
        text += ")";
    }
    return text;
}

std::string SeparatorMechanism::peekNarrowingText(int64_t major,
                                                  const std::optional<std::string>& narrowingOff,
                                                  const std::optional<std::string>& peekNarrowingOff) {
    if (major >= kNoPeekNarrowingMajor) {
        return "not on this system";
    }
    if (narrowingOff) {
        return "off, hiding without showing is off: " + *narrowingOff;
    }
    if (!peekNarrowingOff) {
        return "on";
    }
    return "off, " + *peekNarrowingOff;
}

std::vector<std::string> SeparatorMechanism::diagnosticLines() const {
    OMBRIX_ASSERT_MAIN_THREAD();
    const Instant now = Runtime::current().clock().now();
    std::shared_ptr<SeparatorBar> bar;
    {
        std::lock_guard lock(mutex_);
        bar = state_.bar;
    }
    const std::string placement = !bar ? "not created" : bar->isPlaced() ? "placed" : "placing";
    std::lock_guard lock(mutex_);
    const State& s = state_;
    std::vector<std::string> lines;
    lines.push_back(fmt::format("Hiding system: separator (macOS {})", env_.flags.major()));
    lines.push_back(fmt::format("Separator: {}, {}, {}, {} pinned, {} pin candidates, {} unreachable",
                                s.isExpanded ? "expanded" : "collapsed", placement, heldText(s.held),
                                s.pinned.size(), s.pinCandidates.size(), s.unreachable.size()));
    lines.push_back("Bar: " + (s.lastLayout ? summary(*s.lastLayout) : std::string("not read yet")));
    std::string read = s.lastReadAt ? secondsText(now - *s.lastReadAt) + " s ago" : std::string("never");
    if (s.lastReadAt && s.barChangedAt && !(*s.barChangedAt < *s.lastReadAt)) {
        read += ", the bar changed since";
    }
    lines.push_back("Last full read: " + read);
    lines.push_back("Last apply: " +
                    (s.lastApply ? applyRecordText(*s.lastApply, now) : std::string("none")));
    lines.push_back("Hiding without showing: " +
                    (s.narrowingOff ? "off, " + *s.narrowingOff : std::string("on")));
    lines.push_back("Peeks: " + peekCountsText(peek_.counts()) + "; narrowing " +
                    peekNarrowingText(env_.flags.major(), s.narrowingOff, peek_.narrowingOff()));
    lines.push_back("Waiting: " + (s.wait ? s.wait->summary(now) : std::string("no")));
    if (s.interruptedAt) {
        const Duration automatic = *s.interruptedAt + backOff(s.interruptions, QuietRule::automatic) - now;
        const Duration requested = *s.interruptedAt + backOff(s.interruptions, QuietRule::requested) - now;
        if (automatic > Duration(0)) {
            lines.push_back("Moves wait until: " + secondsText(automatic) + " s from now (automatic), " +
                            secondsText(std::max(requested, Duration(0))) + " s (requested)");
        }
    }
    return lines;
}

}  // namespace ombrix
