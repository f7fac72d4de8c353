// The last stage of an apply: expand the divider, wait for the bar to settle, learn the pins, verify
// and decide what the mechanism holds; and the pin bookkeeping and landing waits the phases share.
#include <algorithm>

#include "runtime/runtime.h"
#include "runtime/task.h"
#include "runtime/unicode.h"
#include "separator/moves/move_planning.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/moves/separator_policy.h"
#include "separator/moves/separator_verify.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

namespace {

// Report wait reason used when the own status windows are not found in the bar; both paths that
// check this set it while postponing.
constexpr const char* kMenuBarHidden = "the menu bar is hidden";

}  // namespace

// Leaves nothing held and postpones the given keys. The caller must hold the mutex and check the
// generation and stop latch first, as quietCheckThenExpand does.
void SeparatorMechanism::dropHeldAndPostpone(State& state, const std::set<std::string>& keys) {
    state.held.reset();
    state.memory.postpone(keys, false);
}

// Returns notCurrent without touching state when a newer generation began or a stop was latched.
// If nothing is unshown and the chevron is not hidden, an empty stillShown holds the target
// (holdTarget), and a non-empty stillShown holds the previous target if there is one
// (keepPrevious). Every other case clears the held target and answers collapseAll. Examples: one
// key in notShown collapses; still-shown items with no previous target collapse.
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

// Inputs from a stale generation teach nothing: only the current marks come back and the memory is
// left as it was.
SeparatorMechanism::PinAnswer SeparatorMechanism::updatePins(State& state, const PinInputs& inputs) {
    if (state.generation != inputs.generation) {
        return state.memory.marks();
    }
    return state.memory.updatePins(inputs);
}

// Only ever sets isPinned and never clears it. An item is pinned if its key is pinned, peeked or
// stale in the read, or if its pending unit is hidden. It is also pinned if its lowercased owner
// is undecided and that owner is not itself among the lowered keys.
void SeparatorMechanism::markPins(SeparatorLayout& layout, const std::set<std::string>& pins,
                                  const HidingTarget& target, const std::set<std::string>& loweredKeys,
                                  const BarLayoutRead& read) {
    // Lowercased so that they compare against the lowercased owner below, whatever the case of
    // either side.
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

// Clears any postponement while this run is still current, and snapshots isExpanded under the same
// lock. It then takes one of three paths. A narrowed run expands at once. An already expanded
// divider is verified where it stands. Otherwise a quiet check comes before expanding.
Task<ApplyOutcome> SeparatorMechanism::expandStage(ApplyRun& run) {
    bool expanded = false;
    {
        std::lock_guard lock(mutex_);
        if (state_.generation == run.generation() && !state_.stopLatched) {
            state_.memory.clearPostponement();
        }
        expanded = state_.isExpanded;
    }
    if (run.narrowed) {
        // A narrowed divider is never verified in place: it goes to its hiding length at once, once the
        // person's buttons are up.
        co_await waitForButtonsUp(run);
        co_return co_await expandSettleVerify(run);
    }
    if (expanded) {
        co_return co_await verifyInPlace(run);
    }
    co_return co_await quietCheckThenExpand(run);
}

// Returns the pinned set by value, taken under the mutex, so callers can use it after the lock is
// released.
std::set<std::string> SeparatorMechanism::pinnedKeys() const {
    std::lock_guard lock(mutex_);
    return state_.memory.pinned();
}

// Verifies a divider that is already expanded, against a fresh reading with pins marked. If the
// own windows are out of the bar, it only postpones, and only while current. It does not collapse,
// because this path never expanded anything.
Task<ApplyOutcome> SeparatorMechanism::verifyInPlace(ApplyRun& run) {
    const Refresh reading = co_await refresh(run.read);
    SeparatorLayout layout = reading.layout;
    markPins(layout, pinnedKeys(), run.target, run.loweredKeys, run.read);
    // Only a definite false postpones; any other answer goes on to verification.
    if (ownWindowsInBar(run.read, reading.windows, layout.displays) == false) {
        run.report.evidence = barOutOfViewText(run.read, reading.windows);
        run.report.waited = kMenuBarHidden;
        {
            std::lock_guard lock(mutex_);
            if (state_.generation == run.generation() && !state_.stopLatched) {
                state_.memory.postpone(run.loweredKeys, false);
            }
        }
        co_return endApply(run, ApplyOutcome::postponed());
    }
    co_return co_await verifyAndDecide(run, layout);
}

// Samples bar activity before changing anything. A busy verdict drops the held target and
// postpones without expanding; a quiet bar goes on to expand.
Task<ApplyOutcome> SeparatorMechanism::quietCheckThenExpand(ApplyRun& run) {
    const Sample sample = co_await this->sample(run.read);
    if (const auto reason = busyVerdict(sample, false, run.rule, run.report)) {
        run.report.waited = *reason;
        {
            std::lock_guard lock(mutex_);
            if (state_.generation == run.generation() && !state_.stopLatched) {
                dropHeldAndPostpone(state_, run.loweredKeys);
            }
        }
        co_return endApply(run, ApplyOutcome::postponed());
    }
    co_return co_await expandSettleVerify(run);
}

// Expands, waits for the bar to settle, and learns pins from the settled reading. It then checks
// that the own windows are in the bar and goes on to verification. If they are not, it collapses
// back and postpones.
Task<ApplyOutcome> SeparatorMechanism::expandSettleVerify(ApplyRun& run) {
    const uint64_t generation = run.generation();
    SeparatorBar& bar = *run.start.bar;
    const std::optional<Instant> expandedAt = expand(generation, bar);
    // An empty instant means the expand did not act for this generation, so the run ends
    // superseded.
    if (!expandedAt) {
        co_return endApply(run, ApplyOutcome::superseded());
    }
    // The layout the settle tests compare against: the latest reading if there is one, else the
    // run's first layout.
    const SeparatorLayout before = run.latestLayout.value_or(run.layout);
    SettleRequest request;
    request.base = *expandedAt;
    request.firstDelay = kExpandFirstDelay;
    request.expectsExpanded = true;
    request.generation = generation;
    request.settleTest = [divider = before.separator](const SeparatorLayout& now) {
        return SeparatorPolicy::sameSeparator(now.separator, divider);
    };
    request.quickTest = [before](const SeparatorLayout& now) { return hiddenSideSettled(now, before); };
    const Settling settling = co_await settle(run.read, request);
    run.report.expandSettle = settleText(settling);
    Refresh last = settling.last;

    if (settling.settled) {
        // Pins are learned against the layout before this expand; a first read that was expanded already
        // tells nothing of what lay on the hidden side.
        std::optional<SeparatorLayout> pinBefore = run.latestLayout;
        if (!pinBefore && !SeparatorPolicy::isExpandedFrame(run.layout.separator)) {
            pinBefore = run.layout;
        }
        // Candidates are the keys in the span against pinBefore that are not already pinned. They
        // are then watched every kPinLookInterval until kPinConfirmAfter has passed, and any key
        // that leaves the span drops out.
        std::set<std::string> candidates = SeparatorPolicy::keysInSpan(last.layout, pinBefore, {});
        for (const std::string& key : pinnedKeys()) {
            candidates.erase(key);
        }
        if (!candidates.empty()) {
            const std::set<std::string> initial = candidates;
            bool buttonSeen = isButtonDown();
            const Instant deadline = Runtime::current().clock().now() + kPinConfirmAfter;
            while (!candidates.empty() && Runtime::current().clock().now() < deadline) {
                const bool slept = co_await sleepFor(kPinLookInterval);
                // A failed sleep or a newer generation ends the run superseded before any pin is
                // recorded.
                if (!slept || !isCurrent(generation)) {
                    co_return endApply(run, ApplyOutcome::superseded());
                }
                last = co_await refresh(run.read);
                const std::set<std::string> span = SeparatorPolicy::keysInSpan(last.layout, pinBefore, {});
                std::erase_if(candidates, [&](const std::string& key) { return !span.contains(key); });
                buttonSeen = buttonSeen || isButtonDown();
            }
            // A mouse button seen down at any look, or before the first one, voids the batch.
            // confirmed is then empty while initial still lists every candidate. Example: three
            // candidates, one leaves the span, no button seen, so two are confirmed and
            // pinsConfirmed grows by 2.
            const std::set<std::string> confirmed = buttonSeen ? std::set<std::string>{} : candidates;
            run.report.pinsConfirmed += static_cast<int>(confirmed.size());
            std::lock_guard lock(mutex_);
            if (state_.generation == generation && !state_.stopLatched) {
                state_.memory.confirmPins(confirmed, initial);
            }
        }
        // Stale pins are forgotten after every settled expand, even with no candidates, but only
        // while the generation is current.
        std::lock_guard lock(mutex_);
        if (state_.generation == generation && !state_.stopLatched) {
            run.report.pinsForgotten += state_.memory.forgetStalePins(last.layout);
        }
    }

    // If the wait did not settle, the last reading is used as it is and no pins were learned or
    // forgotten.
    SeparatorLayout layout = last.layout;
    markPins(layout, pinnedKeys(), run.target, run.loweredKeys, run.read);
    // This path expanded the divider itself, so it collapses it back before postponing. A collapse
    // that fails ends the run superseded instead.
    if (ownWindowsInBar(run.read, last.windows, layout.displays) == false) {
        run.report.evidence = barOutOfViewText(run.read, last.windows);
        run.report.waited = kMenuBarHidden;
        if (!collapse(generation, bar)) {
            co_return endApply(run, ApplyOutcome::superseded());
        }
        {
            std::lock_guard lock(mutex_);
            if (state_.generation == generation && !state_.stopLatched) {
                state_.held.reset();
                state_.memory.postpone(run.loweredKeys, false);
            }
        }
        co_return endApply(run, ApplyOutcome::postponed());
    }
    co_return co_await verifyAndDecide(run, layout);
}

// Verifies the layout against the run's hidden keys and records the result. It then lets
// holdAfterVerify choose under the lock. notCurrent gives superseded. keepPrevious gives failed
// with true. collapseAll collapses and gives failed with false, or stays superseded if the
// collapse fails.
Task<ApplyOutcome> SeparatorMechanism::verifyAndDecide(ApplyRun& run, const SeparatorLayout& layout) {
    const SeparatorVerification verification = SeparatorPolicy::verify(layout, run.hiddenKeys);
    run.report.verification = verification;
    AfterVerify decision = AfterVerify::notCurrent;
    {
        std::lock_guard lock(mutex_);
        decision = holdAfterVerify(state_, run.generation(), verification, run.target, run.start.previous);
    }
    // The outcome is chosen first and returned once: clang 14 destroys the temporaries of every
    // `co_return` in a switch at its end, also those of the cases not taken.
    ApplyOutcome outcome = ApplyOutcome::superseded();
    switch (decision) {
        case AfterVerify::notCurrent:
            break;
        case AfterVerify::holdTarget: {
            const Start& start = run.start;
            // Unchanged only if the divider was already expanded at the start, a previous target
            // existed, no direct moves ran, and that target's lowercased keys equal this run's.
            // Example: previous {a,b} and lowered {a,b} give unchanged; a previous {a} gives
            // applied, with the time since startedAt.
            if (start.wasExpanded && start.previous && !run.directMoved &&
                lowercasedKeys(*start.previous) == run.loweredKeys) {
                outcome = ApplyOutcome::unchanged();
            } else {
                outcome = ApplyOutcome::applied(Runtime::current().clock().now() - run.startedAt);
            }
            break;
        }
        case AfterVerify::keepPrevious:
            outcome = ApplyOutcome::failed(RestrictionError::misplaced(verification), true);
            break;
        case AfterVerify::collapseAll:
            if (collapse(run.generation(), *run.start.bar)) {
                outcome = ApplyOutcome::failed(RestrictionError::misplaced(verification), false);
            }
            break;
    }
    co_return endApply(run, std::move(outcome));
}

// Polls every kButtonsUpPoll until neither a mouse button is down nor a bar drag is pending. The
// deadline, a newer generation or a failed sleep all return silently. The caller goes on either
// way and finds supersession when it expands.
Task<void> SeparatorMechanism::waitForButtonsUp(ApplyRun& run) {
    const Instant deadline = Runtime::current().clock().now() + kButtonsUpDeadline;
    while (Runtime::current().clock().now() < deadline && isCurrent(run.generation())) {
        const Sample sample = co_await this->sample(run.read);
        if (!sample.activity.isMouseButtonDown && !sample.activity.isBarDragPending) {
            co_return;
        }
        if (!co_await sleepFor(kButtonsUpPoll)) {
            co_return;
        }
    }
}

// Takes readings until landed accepts one, the deadline passes, a sleep fails or the generation
// moves on. The test runs before the deadline check, so a reading taken just past the deadline is
// still tested once. If the run is not current on entry, no reading is taken and last stays
// default.
Task<SeparatorMechanism::Landing> SeparatorMechanism::waitForLanding(
    ApplyRun& run, std::function<bool(const Refresh&)> landed) {
    const Instant deadline = Runtime::current().clock().now() + kLandingDeadline;
    Landing landing;
    while (isCurrent(run.generation())) {
        landing.last = co_await refresh(run.read);
        if (landed(landing.last)) {
            landing.landed = true;
            co_return landing;
        }
        if (!(Runtime::current().clock().now() < deadline) || !co_await sleepFor(kLandingPoll)) {
            break;
        }
    }
    landing.landed = false;
    co_return landing;
}

// Watches the subject's own window when read.windowIDs has one; the chevron never does. Otherwise
// it falls back to the side test. Landed means the divider is usable and the window's right edge
// lies at most kPlacedTolerance past the divider's left edge.
Task<SeparatorMechanism::Landing> SeparatorMechanism::waitForWindowLanding(ApplyRun& run,
                                                                           const SeparatorMove& move) {
    std::optional<uint32_t> window;
    if (!move.subject.isChevron()) {
        if (auto found = run.read.windowIDs.find(move.subject.key); found != run.read.windowIDs.end()) {
            window = found->second;
        }
    }
    if (!window) {
        co_return co_await waitForSideLanding(run, move);
    }
    // The test is a named local: a temporary handed to an awaited call is destroyed twice here.
    std::function<bool(const Refresh&)> landed = [window = *window](const Refresh& reading) {
        const Rect& divider = reading.layout.separator;
        if (!SeparatorPolicy::isUsable(divider)) {
            return false;
        }
        auto found = std::find_if(reading.windows.begin(), reading.windows.end(),
                                  [&](const StatusWindow& candidate) { return candidate.id == window; });
        return found != reading.windows.end() && found->frame.maxX() <= divider.minX() + kPlacedTolerance;
    };
    co_return co_await waitForLanding(run, landed);
}

Task<SeparatorMechanism::Landing> SeparatorMechanism::waitForSideLanding(ApplyRun& run,
                                                                         const SeparatorMove& move) {
    // Only a definite true from isOn counts as landed.
    std::function<bool(const Refresh&)> landed = [move](const Refresh& reading) {
        return SeparatorPolicy::isOn(move.subject, move.destination, reading.layout) == true;
    };
    co_return co_await waitForLanding(run, landed);
}

}  // namespace ombrix
