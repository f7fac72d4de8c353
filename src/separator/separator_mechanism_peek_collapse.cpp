// The peek's hand-over after the direct move, and its brief-collapse tier: the divider collapses so that
// every hidden icon shows for the moment the ⌘-drag beside the chevron needs.
#include "runtime/runtime.h"
#include "runtime/task.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/moves/separator_policy.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

// Resets the run's collapse fields and remembers the separator's current frame. The collapse tier
// later checks that the collapsed divider keeps this frame's max x.
void SeparatorMechanism::enterPeekCollapse(PeekRun& run, bool narrowed) {
    run.tier = PeekTier::collapse;
    run.narrowed = narrowed;
    run.secondDrop = false;
    run.rememberedSeparator = run.current.layout.separator;
    run.collapsedAt.reset();
    run.othersShownSum = 0;
}

// Narrowing is tried only on majors up to kPeekNarrowingLastMajor, and only when the start carries
// no narrowingOff reason. Otherwise the run goes straight to collapse. After that it loops through
// the collapse tier and then the drag tier, until one returns an outcome. A nullopt from a tier
// means go on to the next step.
Task<std::optional<PeekOutcome>> SeparatorMechanism::peekHandOver(PeekRun& run) {
    bool inView = false;
    if (env_.flags.major() <= kPeekNarrowingLastMajor && !run.start.narrowingOff) {
        if (std::optional<PeekOutcome> ended = co_await peekNarrowingTier(run, inView)) {
            co_return ended;
        }
    } else {
        if (env_.flags.major() <= kPeekNarrowingLastMajor) {
            // The reason is noted only on majors that could narrow; later majors skip narrowing
            // without a note.
            run.notes.push_back("not narrowing: " + *run.start.narrowingOff);
        }
        enterPeekCollapse(run, false);
    }
    while (true) {
        if (!inView) {
            if (std::optional<PeekOutcome> ended = co_await peekCollapseTier(run)) {
                co_return ended;
            }
        }
        // inView skips only the first collapse. Each later time the drag tier hands back nullopt,
        // the loop collapses again.
        inView = false;
        if (std::optional<PeekOutcome> ended = co_await peekDragTier(run)) {
            co_return ended;
        }
    }
}

// A busy bar refuses before collapsing. If the divider was already narrowed or had a second drop,
// it is expanded again first. A failed collapse counts as stale.
Task<std::optional<PeekOutcome>> SeparatorMechanism::peekCollapseTier(PeekRun& run) {
    const uint64_t generation = run.start.generation;
    const Sample sample = co_await this->sample(run.read);
    if (MenuBarActivity::Verdict busy = peekChangeVerdict(sample.activity)) {
        std::string reason = *busy + " before the collapse";
        if (run.narrowed || run.secondDrop) {
            co_return co_await reexpandAndRefuse(run, std::move(reason), run.moved);
        }
        co_return finishPeek(PeekOutcome::refused(std::move(reason), run.moved), run.startedAt, generation,
                             run.notes);
    }
    const std::optional<Instant> collapsedAt = collapse(generation, *run.start.bar);
    if (!collapsedAt) {
        co_return peekStale(run, false);
    }
    run.collapsedAt = *collapsedAt;

    const Rect remembered = run.rememberedSeparator;
    const std::string key = run.key;
    // Collapsed means the separator has height, is not the expanded frame, and ends at the
    // remembered max x. The quick test also needs the item's movable frame on screen.
    auto collapsedTest = [remembered](const SeparatorLayout& layout) {
        return SeparatorPolicy::hasHeight(layout.separator) &&
               !SeparatorPolicy::isExpandedFrame(layout.separator) &&
               SeparatorPolicy::sameMaxX(layout.separator, remembered);
    };
    SettleRequest request;
    request.base = *collapsedAt;
    request.expectsExpanded = false;
    request.generation = generation;
    request.settleTest = collapsedTest;
    request.quickTest = [collapsedTest, key](const SeparatorLayout& layout) {
        const std::optional<Rect> frame = movableFrame(layout, SeparatorMove::Subject::item(key));
        return collapsedTest(layout) && frame && SeparatorPolicy::isOnScreen(*frame, layout.displays);
    };
    Settling settling = co_await settle(run.read, request);

    const SeparatorLayout& layout = settling.last.layout;
    const std::optional<Rect> frame = movableFrame(layout, SeparatorMove::Subject::item(key));
    // Judged on the last layout, whether it settled or not. An item still out of view refuses
    // after expanding again.
    if (!frame || !SeparatorPolicy::isUsable(*frame) ||
        !SeparatorPolicy::isOnScreen(*frame, layout.displays)) {
        co_return co_await reexpandAndRefuse(
            run, "the item did not come into view collapsed (" + settleText(settling) + ")", run.moved);
    }
    run.notes.push_back("collapsed, the item in view " + settleText(settling));
    // The collapsed layout becomes the run's current one, so the drag tier aims from it.
    run.current = std::move(settling.last);
    co_return std::nullopt;
}

}  // namespace ombrix
