// The last stage of an apply: expand the divider, wait for the bar to settle, learn the pins, verify
// and decide what the mechanism holds; and the pin bookkeeping and landing waits the phases share.
#include <algorithm>

#include "runtime/runtime.h"
#include "runtime/task.h"
#include "runtime/unicode.h"
#include "separator/moves/move_planning.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/moves/separator_policy.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

void SeparatorMechanism::clearPostponement(State& state) {
    state.postponed.reset();
    state.interruptions = 0;
    state.interruptedAt.reset();
}

void SeparatorMechanism::dropHeldAndPostpone(State& state, const std::set<std::string>& keys) {
    state.held.reset();
    setPostponed(state, keys, false);
}

void SeparatorMechanism::confirmPins(State& state, const std::set<std::string>& confirmed,
                                     const std::set<std::string>& candidates) {
    state.pinned.insert(confirmed.begin(), confirmed.end());
    for (const std::string& key : candidates) {
        state.pinCandidates.erase(key);
    }
}

std::set<std::string> SeparatorMechanism::stalePins(const std::set<std::string>& pinned,
                                                    const SeparatorLayout& layout) {
    const std::map<std::string, Rect> frames = framesByKey(layout);
    std::set<std::string> stale;
    for (const std::string& key : pinned) {
        if (SeparatorPolicy::isShown(key, frames, layout)) {
            stale.insert(key);
        }
    }
    return stale;
}

int SeparatorMechanism::forgetPins(State& state, const SeparatorLayout& layout) {
    const std::set<std::string> stale = stalePins(state.pinned, layout);
    for (const std::string& key : stale) {
        state.pinned.erase(key);
    }
    return static_cast<int>(stale.size());
}

SeparatorMechanism::AfterVerify SeparatorMechanism::holdAfterVerify(
    State& state, uint64_t generation, const SeparatorVerification& verification, const HidingTarget& target,
    const std::optional<HidingTarget>& previous) {
    if (state.generation != generation || state.stopLatched) {
        return AfterVerify::notCurrent;
    }
    const bool onlyStillShown = verification.notShown.empty() && !verification.chevronHidden;
    if (onlyStillShown && verification.stillShown.empty()) {
        state.held = target;
        return AfterVerify::holdTarget;
    }
    if (onlyStillShown && previous) {
        state.held = previous;
        return AfterVerify::keepPrevious;
    }
    state.held.reset();
    return AfterVerify::collapseAll;
}

SeparatorMechanism::PinAnswer SeparatorMechanism::updatePins(State& state, const PinInputs& inputs) {
    PinAnswer answer;
    if (state.generation != inputs.generation) {
        answer.pins = state.pinned;
        answer.unreachable = state.unreachable;
        return answer;
    }
    if (state.unreachableFor && (state.unreachableFor->keys != inputs.loweredKeys ||
                                 state.unreachableFor->displays != inputs.displays)) {
        state.unreachable.clear();
        state.unreachableFor.reset();
    }
    const SeparatorLayout& layout = inputs.layout;
    if (inputs.trusted) {
        answer.forgotten = forgetPins(state, layout);
        if (SeparatorPolicy::isExpandedFrame(layout.separator)) {
            std::set<std::string> span = SeparatorPolicy::keysInSpan(layout, std::nullopt, inputs.peekedKeys);
            for (const std::string& key : state.pinned) {
                span.erase(key);
            }
            std::erase_if(state.pinCandidates,
                          [&](const auto& entry) { return !span.contains(entry.first); });
            for (const std::string& key : span) {
                state.pinCandidates.try_emplace(key, inputs.now);
            }
            if (!inputs.buttonDown) {
                int confirmed = 0;
                for (auto it = state.pinCandidates.begin(); it != state.pinCandidates.end();) {
                    if (inputs.now - it->second >= kPinConfirmAfter) {
                        state.pinned.insert(it->first);
                        it = state.pinCandidates.erase(it);
                        ++confirmed;
                    } else {
                        ++it;
                    }
                }
                answer.confirmed = confirmed;
            }
            std::erase_if(state.unreachable, [&](const SeparatorMove::Subject& subject) {
                const std::optional<Rect> frame = movableFrame(layout, subject);
                return frame && SeparatorPolicy::isUsable(*frame) &&
                       SeparatorPolicy::isOnScreen(*frame, layout.displays);
            });
        } else {
            std::erase_if(state.unreachable, [&](const SeparatorMove::Subject& subject) {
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
    answer.pins = state.pinned;
    for (const auto& [key, seen] : state.pinCandidates) {
        answer.pins.insert(key);
    }
    answer.unreachable = state.unreachable;
    return answer;
}

void SeparatorMechanism::markPins(SeparatorLayout& layout, const std::set<std::string>& pins,
                                  const HidingTarget& target, const std::set<std::string>& loweredKeys,
                                  const BarLayoutRead& read) {
    std::set<std::string> undecided;
    for (const std::string& id : target.undecidedBundleIDs) {
        undecided.insert(unicode::lowercased(id));
    }
    for (SeparatorLayout::Item& item : layout.items) {
        const std::string owner = unicode::lowercased(item.bundleID);
        if (pins.contains(item.key) || (undecided.contains(owner) && !loweredKeys.contains(owner)) ||
            target.peekedKeys.contains(item.key) ||
            (item.pendingUnit && target.hiddenUnitIDs.contains(*item.pendingUnit)) ||
            read.staleKeys.contains(item.key)) {
            item.isPinned = true;
        }
    }
}

Task<ApplyOutcome> SeparatorMechanism::expandStage(ApplyRun& run) {
    co_return endApply(run, ApplyOutcome::superseded());
}

Task<ApplyOutcome> SeparatorMechanism::verifyInPlace(ApplyRun& run) {
    co_return endApply(run, ApplyOutcome::superseded());
}

Task<ApplyOutcome> SeparatorMechanism::quietCheckThenExpand(ApplyRun& run) {
    co_return endApply(run, ApplyOutcome::superseded());
}

Task<ApplyOutcome> SeparatorMechanism::expandSettleVerify(ApplyRun& run) {
    co_return endApply(run, ApplyOutcome::superseded());
}

Task<ApplyOutcome> SeparatorMechanism::verifyAndDecide(ApplyRun& run, const SeparatorLayout&) {
    co_return endApply(run, ApplyOutcome::superseded());
}

Task<void> SeparatorMechanism::waitForButtonsUp(ApplyRun&) {
    co_return;
}

Task<SeparatorMechanism::Landing> SeparatorMechanism::waitForWindowLanding(ApplyRun& run,
                                                                           const SeparatorMove&) {
    Landing landing;
    landing.last = co_await refresh(run.read);
    co_return landing;
}

Task<SeparatorMechanism::Landing> SeparatorMechanism::waitForSideLanding(ApplyRun& run,
                                                                         const SeparatorMove&) {
    Landing landing;
    landing.last = co_await refresh(run.read);
    co_return landing;
}

}  // namespace ombrix
