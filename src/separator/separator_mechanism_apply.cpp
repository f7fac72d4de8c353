// The apply's frame: the start and its early endings, the placement gate, the fresh read, and the
// small state routines the phases share.
#include <algorithm>

#include "menubar/status_window.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"
#include "runtime/task.h"
#include "runtime/unicode.h"
#include "separator/detail/mechanism_support.h"
#include "separator/moves/move_planning.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

namespace {

constexpr const char* kNoSeparator = "no separator";
constexpr const char* kNotInBar = "the separator is not in the menu bar";
constexpr const char* kStillPlacing = "the separator is still being placed";

using separator_detail::now;

}  // namespace

// Starts an apply by gathering the target's keys and checking, in order, for a stop, a missing bar
// and an empty target. It then handles a repeat of a postponed apply, checks it is still current,
// and tests placement. Only after all that does it read the bar afresh and hand over to the direct
// move phase.
Task<ApplyOutcome> SeparatorMechanism::apply(HidingTarget target) {
    ApplyRun run;
    run.startedAt = now();
    // Bundle IDs and unit IDs fill one key set. For example, "Foo" and "foo" stay two entries in
    // hiddenKeys but collapse to one "foo" in loweredKeys.
    for (const auto* set : {&target.hiddenBundleIDs, &target.hiddenUnitIDs}) {
        for (const std::string& key : *set) {
            run.hiddenKeys.insert(key);
            run.loweredKeys.insert(unicode::lowercased(key));
        }
    }
    // The rule is copied out here because target is moved into the run just after and must not be
    // read again.
    run.rule = target.quietRule;
    run.report.rule = target.quietRule;
    run.target = std::move(target);
    std::optional<Start> start = beginApply();
    // A refused start returns straight away without going through endApply, so this ending is
    // never logged.
    if (!start) {
        co_return ApplyOutcome::failed(RestrictionError::stoppedByUser(), isExpanded());
    }
    run.start = std::move(*start);
    // The generation is taken before any await so that later checks can tell whether a release or
    // a newer apply has taken over.
    const uint64_t generation = run.generation();

    if (!run.start.bar) {
        co_return endApply(run, ApplyOutcome::failed(RestrictionError::unavailable(kNoSeparator), false));
    }
    // With nothing to hide, the divider is released rather than applied to an empty key set.
    if (run.hiddenKeys.empty()) {
        release(ReleaseReason::nothingToHide);
        co_return endApply(run, ApplyOutcome::released());
    }

    // A repeat of an apply put off for these very keys samples the bar before reading it.
    if (run.start.postponed && run.start.postponed->hiddenKeys == run.loweredKeys) {
        // The same movesNeeded flag steers the sampling, the busy verdict and the back-off.
        const bool needsMoves = run.start.postponed->movesNeeded;
        const Sample sample = co_await quietSample(needsMoves, run.start.lastRead, run.rule);
        if (const auto reason = busyVerdict(sample, needsMoves, run.rule, run.report)) {
            // A busy bar may still be tolerated. The evidence is then dropped so the report does
            // not show busy evidence for an apply that went ahead.
            if (toleratesHiddenBar(sample.activity, needsMoves, run.rule, run.start, now())) {
                run.report.evidence.reset();
            } else {
                run.report.waited = *reason;
                co_return endApply(run, ApplyOutcome::postponed());
            }
        } else if (needsMoves) {
            // A quiet bar still waits out the back-off after a recent interruption when moves are
            // needed.
            if (const auto backOffReason = moveBackOff(run.start, run.rule, now())) {
                run.report.waited = *backOffReason;
                co_return endApply(run, ApplyOutcome::postponed());
            }
        }
    }

    // A release or a newer apply that came while the bar was sampled owns the divider now. Were this one
    // to show a hidden divider again, the newer one would find it shown and never learn that it had
    // collapsed, and would read the bar still counting it as expanded.
    if (!isCurrent(generation)) {
        co_return endApply(run, ApplyOutcome::superseded());
    }
    const Placement placement = readPlacement();
    // The divider was hidden and is now shown, so any expansion this generation recorded no longer
    // holds.
    if (placement.reshown) {
        forgetExpansion(generation);
    }
    bool placed = placement.isPlaced;
    // When the bar does not report itself placed, the divider's frame is checked against the
    // window list and display bounds, and a match is recorded on the bar.
    if (!placed && isBarPlaced(placement.context.separator, StatusWindow::all(*env_.windowList),
                               env_.geometry->displayBounds())) {
        run.start.bar->markPlaced();
        placed = true;
    }
    if (!placed) {
        const Sample sample = co_await this->sample(run.start.lastRead);
        // A busy bar is the first reason to wait. A quiet bar fails only once the bar is at least
        // kPlacementGraceSeconds old; a younger one is still being placed.
        if (const auto reason = sample.activity.verdict(false, run.rule)) {
            run.report.waited = *reason;
            run.report.evidence = QuietBarSampler::evidence(sample);
        } else if (placement.age >= kPlacementGraceSeconds) {
            co_return endApply(run, ApplyOutcome::failed(RestrictionError::unavailable(kNotInBar), false));
        } else {
            run.report.waited = kStillPlacing;
        }
        {
            std::lock_guard lock(mutex_);
            // The postponement is stored only if no newer generation or latched stop has taken
            // over during the sample.
            if (state_.generation == generation && !state_.stopLatched) {
                state_.memory.postpone(run.loweredKeys, false);
            }
        }
        co_return endApply(run, ApplyOutcome::postponed());
    }

    // The fresh context and layout are read only after the wait. readAt is stamped before the read
    // is awaited.
    co_await waitAfterOwnChange();
    const BarContext context = BarContext::current(env_.program->ownStatusItems(), *env_.geometry);
    run.readAt = now();
    run.read = co_await env_.readBarLayout(context);
    co_return co_await directMovePhase(run);
}

// Every ending after a successful start passes through here, so logStep sees the start time,
// generation, report, keys and target.
ApplyOutcome SeparatorMechanism::endApply(ApplyRun& run, ApplyOutcome outcome) {
    return logStep(std::move(outcome), run.startedAt, run.generation(), run.report, run.hiddenKeys,
                   run.target);
}

SeparatorMechanism::Placement SeparatorMechanism::readPlacement() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // The bar is copied under the lock and used outside it. With no bar, placement keeps its
    // defaults and only the context is filled.
    std::shared_ptr<SeparatorBar> bar;
    {
        std::lock_guard lock(mutex_);
        bar = state_.bar;
    }
    Placement placement;
    if (bar) {
        // Shown again first: the context read after it holds the divider's frame for the placed test.
        placement.reshown = bar->reshowIfHidden();
        placement.isPlaced = bar->isPlaced();
        // Age is the runtime clock's current date minus the bar's creation date, in seconds.
        placement.age = toSeconds(Runtime::current().clock().date() - bar->createdAt());
    }
    placement.context = BarContext::current(env_.program->ownStatusItems(), *env_.geometry);
    return placement;
}

void SeparatorMechanism::forgetExpansion(uint64_t generation) {
    std::optional<ProcessActivityToken> token;
    {
        std::lock_guard lock(mutex_);
        // A newer generation owns the state, so this one leaves it untouched.
        if (state_.generation != generation) {
            return;
        }
        state_.isExpanded = false;
        state_.expandedAt.reset();
        state_.held.reset();
        // The activity token is taken out under the lock but ended after it is released.
        token = std::exchange(state_.activity, std::nullopt);
    }
    if (token) {
        env_.activities->endActivity(*token);
    }
}

void SeparatorMechanism::storeLayout(const SeparatorLayout& layout) {
    std::lock_guard lock(mutex_);
    state_.lastLayout = layout;
}

std::optional<std::string> SeparatorMechanism::moveBackOff(const Start& start, QuietRule rule, Instant at) {
    if (!start.interruptedAt) {
        return std::nullopt;
    }
    // Example: interrupted at 100 with a back-off of 30 gives the reason at 129 but nothing at
    // 130, because the comparison is strict.
    if (at < *start.interruptedAt + SeparatorMemory::backOff(start.interruptions, rule)) {
        return std::string(kBackOffReason);
    }
    return std::nullopt;
}

std::vector<SeparatorMove> SeparatorMechanism::reachableMoves(
    const SeparatorLayout& layout, const std::set<std::string>& hiddenKeys,
    const std::unordered_set<SeparatorMove::Subject>& skipping) {
    // Planned moves whose subject is listed in skipping are dropped, and the order of the rest is
    // kept.
    std::vector<SeparatorMove> moves = SeparatorPolicy::plannedMoves(layout, hiddenKeys);
    std::erase_if(moves, [&](const SeparatorMove& move) { return skipping.contains(move.subject); });
    return moves;
}

void SeparatorMechanism::noteInterruption(State& state, Instant at, const std::set<std::string>& loweredKeys,
                                          const Start& start) {
    state.memory.noteInterruption(at, loweredKeys);
    // Alongside the interruption, held is set back to the value recorded at the start.
    state.held = start.previous;
}

bool SeparatorMechanism::isButtonDown() const {
    // Without a HID state source, no button counts as down.
    if (!env_.hidState) {
        return false;
    }
    for (HIDMouseButton button : {HIDMouseButton::left, HIDMouseButton::right, HIDMouseButton::center}) {
        if (env_.hidState->buttonState(button)) {
            return true;
        }
    }
    return false;
}

bool SeparatorMechanism::hidePointer() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // A missing hook reports that the pointer was not hidden.
    return env_.hidePointer && env_.hidePointer();
}

void SeparatorMechanism::showPointer() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (env_.showPointer) {
        env_.showPointer();
    }
}

// The drag's result is written into the shared box, so the caller can read it from the box after
// the task ends.
Task<void> SeparatorMechanism::commandDragTask(std::shared_ptr<SeparatorDrag> drag, SeparatorMove move,
                                               std::shared_ptr<const SeparatorCurrency> mechanism,
                                               uint64_t generation, Point home,
                                               std::shared_ptr<std::optional<SeparatorDrag::Result>> box) {
    *box = co_await drag->commandDrag(std::move(move), std::move(mechanism), generation, home);
}

}  // namespace ombrix
