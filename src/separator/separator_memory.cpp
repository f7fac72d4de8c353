/*
 * Keeps what the divider remembers between applies: the last read and when it was made, the last
 * bar change, pinned keys and candidates with their first-seen times, and unreachable subjects
 * along with the keys and displays they were noted for. It also holds the postponement and its
 * wait, the interruption count and time for back-off, the narrowing-off reason and the last apply.
 * updatePins turns candidates into pins and prunes unreachable subjects from each trusted layout.
 * forgetPins, forgetPostponement and clearPostponement each clear their own group.
 */
#include "separator/separator_memory.h"

#include <algorithm>

#include "runtime/unicode.h"
#include "separator/moves/move_planning.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/moves/separator_policy.h"

namespace ombrix {

void SeparatorMemory::noteRead(const BarLayoutRead& read, Instant at) {
    lastRead_ = read;
    lastReadAt_ = at;
}

void SeparatorMemory::noteBarChanged(Instant at) {
    barChangedAt_ = at;
}

// The bar counts as changed when a change time exists and either there is no read or the change is
// not before it. A change at the same instant as the read counts as changed.
bool SeparatorMemory::barChangedSinceRead() const {
    return barChangedAt_ && (!lastReadAt_ || !(*barChangedAt_ < *lastReadAt_));
}

// Gives the union of confirmed pins and the keys of pending candidates.
std::set<std::string> SeparatorMemory::pinsAndCandidates() const {
    std::set<std::string> pins = pinned_;
    for (const auto& [key, seen] : pinCandidates_) {
        pins.insert(key);
    }
    return pins;
}

SeparatorMemory::PinAnswer SeparatorMemory::marks() const {
    PinAnswer answer;
    answer.pins = pinned_;
    answer.unreachable = unreachable_;
    return answer;
}

SeparatorMemory::PinAnswer SeparatorMemory::updatePins(const PinInputs& inputs) {
    PinAnswer answer;
    // Unreachable marks hold only for the lowered keys and displays they were noted with. Any
    // change to either clears them.
    if (reach_ && (reach_->keys != inputs.loweredKeys || reach_->displays != inputs.displays)) {
        unreachable_.clear();
        reach_.reset();
    }
    const SeparatorLayout& layout = inputs.layout;
    // An untrusted layout changes nothing, but the answer still carries the current pins and
    // marks.
    if (inputs.trusted) {
        answer.forgotten = forgetStalePins(layout);
        // On an expanded divider, the span's keys that are not already pinned become candidates.
        // try_emplace keeps the time each was first seen, and candidates that left the span are
        // dropped.
        if (SeparatorPolicy::isExpandedFrame(layout.separator)) {
            std::set<std::string> span = SeparatorPolicy::keysInSpan(layout, std::nullopt, inputs.peekedKeys);
            for (const std::string& key : pinned_) {
                span.erase(key);
            }
            std::erase_if(pinCandidates_, [&](const auto& entry) { return !span.contains(entry.first); });
            for (const std::string& key : span) {
                pinCandidates_.try_emplace(key, inputs.now);
            }
            // Confirmation waits while a button is down. For example, a candidate first seen at t
            // is pinned on the first update where now minus t is at least kPinConfirmAfter.
            if (!inputs.buttonDown) {
                int confirmed = 0;
                for (auto it = pinCandidates_.begin(); it != pinCandidates_.end();) {
                    if (inputs.now - it->second >= kPinConfirmAfter) {
                        pinned_.insert(it->first);
                        it = pinCandidates_.erase(it);
                        ++confirmed;
                    } else {
                        ++it;
                    }
                }
                answer.confirmed = confirmed;
            }
            // A subject stops being unreachable once its movable frame is usable and on screen.
            std::erase_if(unreachable_, [&](const SeparatorMove::Subject& subject) {
                const std::optional<Rect> frame = movableFrame(layout, subject);
                return frame && SeparatorPolicy::isUsable(*frame) &&
                       SeparatorPolicy::isOnScreen(*frame, layout.displays);
            });
        } else {
            // On a collapsed divider, an item whose lowercased bundle ID is among the lowered keys
            // aims left; everything else aims right. The subject is dropped when its side is
            // unknown, when it already sits on that side, or when a crossing move can now be
            // planned.
            std::erase_if(unreachable_, [&](const SeparatorMove::Subject& subject) {
                SeparatorSide destination = SeparatorSide::right;
                if (!subject.isChevron()) {
                    const SeparatorLayout::Item* item = firstItem(layout, subject.key);
                    if (item && inputs.loweredKeys.contains(unicode::lowercased(item->bundleID))) {
                        destination = SeparatorSide::left;
                    }
                }
                const std::optional<bool> onSide = SeparatorPolicy::isOn(subject, destination, layout);
                if (!onSide) {
                    return true;
                }
                return *onSide ||
                       SeparatorPolicy::crossingMove(subject, destination, layout, std::nullopt).has_value();
            });
        }
    }
    answer.pins = pinsAndCandidates();
    answer.unreachable = unreachable_;
    return answer;
}

void SeparatorMemory::confirmPins(const std::set<std::string>& confirmed,
                                  const std::set<std::string>& watched) {
    pinned_.insert(confirmed.begin(), confirmed.end());
    for (const std::string& key : watched) {
        pinCandidates_.erase(key);
    }
}

// Drops the pins whose keys now show, and returns how many were dropped.
int SeparatorMemory::forgetStalePins(const SeparatorLayout& layout) {
    const std::map<std::string, Rect> frames = framesByKey(layout);
    return static_cast<int>(std::erase_if(
        pinned_, [&](const std::string& key) { return SeparatorPolicy::isShown(key, frames, layout); }));
}

void SeparatorMemory::forgetPins() {
    pinned_.clear();
    pinCandidates_.clear();
    unreachable_.clear();
    reach_.reset();
}

// Stores the keys and displays with the marks, so updatePins can clear them when either changes.
void SeparatorMemory::noteUnreachable(const std::vector<SeparatorMove::Subject>& subjects,
                                      const std::set<std::string>& keys, const std::vector<Rect>& displays) {
    unreachable_.insert(subjects.begin(), subjects.end());
    reach_ = Reach{keys, displays};
}

void SeparatorMemory::postpone(const std::set<std::string>& loweredKeys, bool movesNeeded) {
    postponed_ = Postponed{loweredKeys, movesNeeded};
}

SeparatorWait::Postponement SeparatorMemory::waitOn(const std::string& reason, Instant now) {
    return SeparatorWait::postpone(wait_, reason, now);
}

std::optional<Duration> SeparatorMemory::endWait(Instant now) {
    return SeparatorWait::end(wait_, now);
}

// Keeps the interruption count, so the back-off survives a release.
void SeparatorMemory::forgetPostponement() {
    postponed_.reset();
    wait_.reset();
}

// Each interruption also postpones, with moves needed, for the lowered keys.
void SeparatorMemory::noteInterruption(Instant at, const std::set<std::string>& loweredKeys) {
    ++interruptions_;
    interruptedAt_ = at;
    postpone(loweredKeys, true);
}

// Unlike forgetPostponement, this resets the interruption record but leaves the wait.
void SeparatorMemory::clearPostponement() {
    postponed_.reset();
    interruptions_ = 0;
    interruptedAt_.reset();
}

// There is no back-off before the first interruption. The requested rule always waits
// kRequestedBackOff. Otherwise the wait is 2 s after one interruption, 5 s after two, and 15 s
// after three or more.
Duration SeparatorMemory::backOff(int interruptions, QuietRule rule) {
    if (interruptions < 1) {
        return Duration(0);
    }
    if (rule == QuietRule::requested) {
        return kRequestedBackOff;
    }
    switch (interruptions) {
        case 1:
            return std::chrono::seconds(2);
        case 2:
            return std::chrono::seconds(5);
        default:
            return std::chrono::seconds(15);
    }
}

// For example, two interruptions with the last at t under another rule end at t plus 5 s. With no
// interruption time there is no end.
std::optional<Instant> SeparatorMemory::backOffEnds(QuietRule rule) const {
    if (!interruptedAt_) {
        return std::nullopt;
    }
    return *interruptedAt_ + backOff(interruptions_, rule);
}

void SeparatorMemory::turnNarrowingOff(const std::string& reason) {
    narrowingOff_ = reason;
}

void SeparatorMemory::noteApply(const SeparatorApplyRecord& record) {
    lastApply_ = record;
}

}  // namespace ombrix
