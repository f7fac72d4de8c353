// The lines the diagnostics report shows for the divider.
#include <fmt/format.h>

#include "hiding/quiet_rule.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

namespace {

// Renders a duration as seconds with one decimal, e.g. half a second reads "0.5", for the age and
// wait lines below.
std::string secondsText(Duration duration) {
    return fmt::format("{:.1f}", toSeconds(duration));
}

}  // namespace

// Reports only counts, e.g. 3 bundle IDs and 2 unit IDs read "holding 3 apps and 2 system items";
// an empty optional reads "holding nothing".
std::string SeparatorMechanism::heldText(const std::optional<HidingTarget>& held) {
    if (!held) {
        return "holding nothing";
    }
    return fmt::format("holding {} apps and {} system items", held->hiddenBundleIDs.size(),
                       held->hiddenUnitIDs.size());
}

// One line for the last apply: the move counts, then the result's own text, then the rule and its
// age, where the age is now minus record.at.
std::string SeparatorMechanism::applyRecordText(const ApplyRecord& record, Instant now) {
    const std::string rule =
        std::string(rawValue(record.rule)) + " rule, " + secondsText(now - record.at) + " s ago";
    const std::string moves = fmt::format("{} moves ({} unreachable, {} did not land) in {} ms", record.moves,
                                          record.unreachable, record.notLanded, record.milliseconds);
    using Kind = ApplyRecord::Result::Kind;
    // Each kind puts its text between the counts and the rule. A postponement with zero moves
    // drops the counts, so it reads e.g. "postponed (busy), automatic rule, 2.0 s ago". The return
    // after the switch is reached only by a kind outside the three cases.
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
    // The in-place total sums four counts and leaves refusals apart, e.g. 2 direct, 1 narrowing, 0
    // collapse and 3 already shown give "6 in place (2 direct, 1 narrowing, 0 brief collapse, 3
    // already there".
    const int inPlace = counts.direct + counts.narrowing + counts.collapse + counts.alreadyShown;
    std::string text =
        fmt::format("{} in place ({} direct, {} narrowing, {} brief collapse, {} already there", inPlace,
                    counts.direct, counts.narrowing, counts.collapse, counts.alreadyShown);
    // The optional timings are appended only when recorded, and still inside the parenthesis
    // opened above; it closes just before the refused count.
    if (counts.lastMilliseconds) {
        text += fmt::format(", the last in {} ms", *counts.lastMilliseconds);
    }
    if (counts.lastOthersShown) {
        text += fmt::format(", others in view {} ms", *counts.lastOthersShown);
    }
    text += fmt::format("), {} refused", counts.refused);
    // The last refusal gets its own parenthesis, with its time added only if that was recorded
    // too.
    if (counts.lastRefusal) {
        text += " (last: " + *counts.lastRefusal;
        if (counts.lastRefusalMilliseconds) {
            text += fmt::format(", after {} ms", *counts.lastRefusalMilliseconds);
        }
        text += ")";
    }
    return text;
}

// Checked in order, first match wins: the system flag, then the memory's switch for hiding without
// showing, which also turns peek narrowing off, then the peek's own switch.
std::string SeparatorMechanism::peekNarrowingText(const OSVersionFlags& flags,
                                                  const std::optional<std::string>& narrowingOff,
                                                  const std::optional<std::string>& peekNarrowingOff) {
    if (!flags.narrowsDividerForPeek()) {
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

// Must run on the main thread. The bar pointer is copied under a short lock and asked whether it
// is placed outside it; the state is then read under a second lock.
std::vector<std::string> SeparatorMechanism::diagnosticLines() const {
    OMBRIX_ASSERT_MAIN_THREAD();
    const Instant now = Runtime::current().clock().now();
    std::shared_ptr<SeparatorBar> bar;
    {
        std::lock_guard lock(mutex_);
        bar = state_.bar;
    }
    // Three placements: no bar yet, a placed bar, or one still being placed.
    const std::string placement = !bar ? "not created" : bar->isPlaced() ? "placed" : "placing";
    std::vector<std::string> lines;
    lines.push_back(fmt::format("Hiding system: separator (macOS {})", env_.flags.majorText()));
    // Held until return, so the state line and the memory lines all come from one view of the
    // state.
    std::lock_guard lock(mutex_);
    const State& s = state_;
    const SeparatorMemory& memory = s.memory;
    lines.push_back(fmt::format("Separator: {}, {}, {}, {} pinned, {} pin candidates, {} unreachable",
                                s.isExpanded ? "expanded" : "collapsed", placement, heldText(s.held),
                                memory.pinned().size(), memory.pinCandidates().size(),
                                memory.unreachable().size()));
    lines.push_back("Bar: " + (s.lastLayout ? summary(*s.lastLayout) : std::string("not read yet")));
    std::vector<std::string> remembered =
        memoryLines(memory, env_.flags, peek_.counts(), peek_.narrowingOff(), now);
    lines.insert(lines.end(), std::make_move_iterator(remembered.begin()),
                 std::make_move_iterator(remembered.end()));
    return lines;
}

// Only formats the values passed in; now gives the ages of the last read and apply and the
// remaining back-off.
std::vector<std::string> SeparatorMechanism::memoryLines(const SeparatorMemory& memory,
                                                         const OSVersionFlags& flags, const PeekCounts& peeks,
                                                         const std::optional<std::string>& peekNarrowingOff,
                                                         Instant now) {
    std::vector<std::string> lines;
    const std::optional<Instant>& readAt = memory.lastReadAt();
    std::string read = readAt ? secondsText(now - *readAt) + " s ago" : std::string("never");
    // The note about the bar changing is added only when a read has happened at all.
    if (readAt && memory.barChangedSinceRead()) {
        read += ", the bar changed since";
    }
    lines.push_back("Last full read: " + read);
    lines.push_back("Last apply: " +
                    (memory.lastApply() ? applyRecordText(*memory.lastApply(), now) : std::string("none")));
    lines.push_back("Hiding without showing: " +
                    (memory.narrowingOff() ? "off, " + *memory.narrowingOff() : std::string("on")));
    lines.push_back("Peeks: " + peekCountsText(peeks) + "; narrowing " +
                    peekNarrowingText(flags, memory.narrowingOff(), peekNarrowingOff));
    lines.push_back("Waiting: " + (memory.wait() ? memory.wait()->summary(now) : std::string("no")));
    // The back-off line appears only after an interruption and while the automatic back-off still
    // runs; the requested time is clamped at zero, so one ended 2 s ago shows "0.0".
    if (memory.interruptedAt()) {
        const Duration automatic = *memory.backOffEnds(QuietRule::automatic) - now;
        const Duration requested = *memory.backOffEnds(QuietRule::requested) - now;
        if (automatic > Duration(0)) {
            lines.push_back("Moves wait until: " + secondsText(automatic) + " s from now (automatic), " +
                            secondsText(std::max(requested, Duration(0))) + " s (requested)");
        }
    }
    return lines;
}

}  // namespace ombrix
