// SeparatorMemory: what the divider keeps from one apply to the next. The last full read of the bar and
// whether the bar may have changed since; the pins (icons the person keeps in the divider's span) and
// the candidates for them; the subjects the drags could not reach and what they were judged against;
// the apply put off for a busy bar, with its wait for a quiet one; the back-off after the person took
// the mouse during moves; whether narrowing is off for the process; and the record of the last apply.
//
// A plain value with no lock and no notion of generations: the mechanism keeps it behind its state lock
// and changes it only while the apply or peek that asks is current. Copies are snapshots.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "hiding/quiet_rule.h"
#include "menubar/bar_layout_read.h"
#include "menubar/separator_layout.h"
#include "runtime/clock.h"
#include "separator/moves/separator_move.h"
#include "separator/moves/separator_wait.h"
#include "separator/separator_apply_record.h"

namespace ombrix {

class SeparatorMemory {
public:
    // What an apply put off for a busy bar leaves for the next one.
    struct Postponed {
        std::set<std::string> hiddenKeys;  // lower-cased
        bool movesNeeded = false;

        bool operator==(const Postponed&) const = default;
    };

    // What the remembered unreachable subjects were judged against: a change of either forgets them.
    struct Reach {
        std::set<std::string> keys;
        std::vector<Rect> displays;

        bool operator==(const Reach&) const = default;
    };

    // What the read-time pin bookkeeping is given and answers.
    struct PinInputs {
        std::set<std::string> loweredKeys;
        std::vector<Rect> displays;
        bool trusted = false;  // the own-change instant is none or at least 1 s old
        SeparatorLayout layout;
        std::set<std::string> peekedKeys;
        Instant now;
        bool buttonDown = false;
    };
    struct PinAnswer {
        std::set<std::string> pins;  // pinned and candidates: the keys to mark
        std::unordered_set<SeparatorMove::Subject> unreachable;
        std::optional<int> forgotten;
        std::optional<int> confirmed;
    };

    // A pin candidate seen in the span this long, with no button down, becomes a pin.
    static constexpr Duration kPinConfirmAfter = std::chrono::seconds(1);
    // The back-off under the requested rule, whatever the count.
    static constexpr Duration kRequestedBackOff = std::chrono::milliseconds(500);

    // ---- The last full read.
    const std::optional<BarLayoutRead>& lastRead() const { return lastRead_; }
    const std::optional<Instant>& lastReadAt() const { return lastReadAt_; }
    const std::optional<Instant>& barChangedAt() const { return barChangedAt_; }
    // A full read begun at `at` is the last one.
    void noteRead(const BarLayoutRead& read, Instant at);
    // The bar may have changed at `at`.
    void noteBarChanged(Instant at);
    // Whether a change was noted at or after the last read began (or with no read instant): the last
    // read is then not to be trusted.
    bool barChangedSinceRead() const;

    // ---- Pins.
    const std::set<std::string>& pinned() const { return pinned_; }
    const std::map<std::string, Instant>& pinCandidates() const { return pinCandidates_; }
    // The keys to mark as pinned: the pins and the candidates.
    std::set<std::string> pinsAndCandidates() const;
    // What an apply marks and leaves out, unchanged: for an apply that is no longer current.
    PinAnswer marks() const;
    // The bookkeeping of a fresh read: forgets the reach when the keys or displays changed; on a trusted
    // read also forgets stale pins, keeps the candidates seen in the expanded divider's span, confirms
    // those seen for `kPinConfirmAfter` while no button is down, and forgets the unreachable subjects the
    // layout shows reachable again.
    PinAnswer updatePins(const PinInputs& inputs);
    // After the expand's own watch: the confirmed keys become pins; the watched candidates are done.
    void confirmPins(const std::set<std::string>& confirmed, const std::set<std::string>& watched);
    // Removes the pins the layout shows to be stale (shown, or gone from the span); answers how many.
    int forgetStalePins(const SeparatorLayout& layout);
    // Forgets the pins, the candidates, the unreachable subjects and their reach.
    void forgetPins();

    // ---- Reach.
    const std::unordered_set<SeparatorMove::Subject>& unreachable() const { return unreachable_; }
    const std::optional<Reach>& reach() const { return reach_; }
    // Subjects the drags could not reach after a settled brief collapse, judged against these keys and
    // displays: left out of later plans until either changes.
    void noteUnreachable(const std::vector<SeparatorMove::Subject>& subjects,
                         const std::set<std::string>& keys, const std::vector<Rect>& displays);

    // ---- Postponement and its wait for a quiet bar.
    const std::optional<Postponed>& postponed() const { return postponed_; }
    void postpone(const std::set<std::string>& loweredKeys, bool movesNeeded);
    const std::optional<SeparatorWait>& wait() const { return wait_; }
    // An apply put off at `now` for `reason` keeps waiting (see `SeparatorWait::postpone`).
    SeparatorWait::Postponement waitOn(const std::string& reason, Instant now);
    // Any other ending but a superseded one: how long the wait had lasted when one was under way.
    std::optional<Duration> endWait(Instant now);
    // A release: neither the postponement nor its wait outlive it; pins, reach, back-off and narrowing do.
    void forgetPostponement();

    // ---- Back-off after the person took the mouse during moves.
    int interruptions() const { return interruptions_; }
    const std::optional<Instant>& interruptedAt() const { return interruptedAt_; }
    // Counts an interruption at `at` and puts the apply off with moves needed.
    void noteInterruption(Instant at, const std::set<std::string>& loweredKeys);
    // The moves went through: no postponement and no back-off any more (the wait ends at the log step).
    void clearPostponement();
    // The back-off after `interruptions` interruptions under the rule: none before the first; half a
    // second when requested; 2, 5, then 15 s when automatic.
    static Duration backOff(int interruptions, QuietRule rule);
    // When the back-off after the last interruption ends under the rule; none without an interruption.
    std::optional<Instant> backOffEnds(QuietRule rule) const;

    // ---- Narrowing.
    const std::optional<std::string>& narrowingOff() const { return narrowingOff_; }
    // Narrowing stays off until the program starts again.
    void turnNarrowingOff(const std::string& reason);

    // ---- The last apply, for the diagnostics.
    const std::optional<SeparatorApplyRecord>& lastApply() const { return lastApply_; }
    void noteApply(const SeparatorApplyRecord& record);

private:
    std::optional<BarLayoutRead> lastRead_;
    std::optional<Instant> lastReadAt_;
    std::optional<Instant> barChangedAt_;
    std::set<std::string> pinned_;
    std::map<std::string, Instant> pinCandidates_;
    std::unordered_set<SeparatorMove::Subject> unreachable_;
    std::optional<Reach> reach_;
    std::optional<Postponed> postponed_;
    std::optional<SeparatorWait> wait_;
    int interruptions_ = 0;
    std::optional<Instant> interruptedAt_;
    std::optional<std::string> narrowingOff_;
    std::optional<SeparatorApplyRecord> lastApply_;
};

}  // namespace ombrix
