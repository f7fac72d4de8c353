// The peek's hand-over after the direct move, and its brief-collapse tier: the divider collapses so that
// every hidden icon shows for the moment the ⌘-drag beside the chevron needs.
#include "runtime/runtime.h"
#include "runtime/task.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/moves/separator_policy.h"
#include "separator/separator_peek.h"

namespace ombrix {

// Resets the run for a brief collapse. The separator frame is kept as it stands now so that
// collapseTier can require the collapsed divider to keep the same right edge. collapsedAt is
// cleared so the shown-time measurement starts at the coming collapse, and othersShownSum starts
// at zero. It is called here when narrowing is not used, and from narrowingTier when narrowing
// falls back to a collapse.
void SeparatorPeek::enterCollapse(Run& run, bool narrowed) {
    run.tier = PeekTier::collapse;
    run.narrowed = narrowed;
    run.secondDrop = false;
    run.rememberedSeparator = run.current.layout.separator;
    run.collapsedAt.reset();
    run.othersShownSum = 0;
}

// Runs narrowing first when the flag is on and no reason has switched it off. narrowingTier sets
// inView only when the icon came into view alone, and that skips the first collapse. After that
// the loop runs a collapse and then a drag. dragTier returns no outcome itself only after it has
// set secondDrop for one more try, and a second drop never sets it up again.
Task<std::optional<PeekOutcome>> SeparatorPeek::handOver(Run& run) {
    bool inView = false;
    if (services_.flags.narrowsDividerForPeek() && !run.start.narrowingOff) {
        if (std::optional<PeekOutcome> ended = co_await narrowingTier(run, inView)) {
            co_return ended;
        }
    } else {
        // With the flag on, reaching this branch means narrowingOff holds a reason, so the
        // dereference below has a value.
        if (services_.flags.narrowsDividerForPeek()) {
            run.notes.push_back("not narrowing: " + *run.start.narrowingOff);
        }
        enterCollapse(run, false);
    }
    while (true) {
        if (!inView) {
            if (std::optional<PeekOutcome> ended = co_await collapseTier(run)) {
                co_return ended;
            }
        }
        // Cleared so that every later pass collapses before it drags.
        inView = false;
        if (std::optional<PeekOutcome> ended = co_await dragTier(run)) {
            co_return ended;
        }
    }
}

// Takes a quiet-bar sample, collapses the divider and waits for the collapsed layout with the icon
// on screen. It returns no outcome only when the icon is in view and run.current holds that layout
// for dragTier.
Task<std::optional<PeekOutcome>> SeparatorPeek::collapseTier(Run& run) {
    const uint64_t generation = run.start.generation;
    const QuietBarSample sample = co_await divider_.sample(run.read);
    if (MenuBarActivity::Verdict busy = changeVerdict(sample.activity)) {
        std::string reason = *busy + " before the collapse";
        // A divider that was narrowed before, or a run on its second drop, is refused through
        // reexpandAndRefuse; otherwise the outcome is finished at once.
        if (run.narrowed || run.secondDrop) {
            co_return co_await reexpandAndRefuse(run, std::move(reason), run.moved);
        }
        co_return finish(PeekOutcome::refused(std::move(reason), run.moved), run.startedAt, generation,
                         run.notes);
    }
    // No instant from the collapse ends the run as stale.
    const std::optional<Instant> collapsedAt = divider_.collapse(generation, *run.start.bar);
    if (!collapsedAt) {
        co_return stale(run, false);
    }
    run.collapsedAt = *collapsedAt;

    // Copies, so that the tests captured below do not refer to run while the settle wait runs.
    const Rect remembered = run.rememberedSeparator;
    const std::string key = run.key;
    // Collapsed means the divider has height, is not an expanded frame, and keeps the right edge
    // it had before the collapse.
    auto collapsedTest = [remembered](const SeparatorLayout& layout) {
        return SeparatorPolicy::hasHeight(layout.separator) &&
               !SeparatorPolicy::isExpandedFrame(layout.separator) &&
               SeparatorPolicy::sameMaxX(layout.separator, remembered);
    };
    SettleWait::Request request;
    request.base = *collapsedAt;
    request.expectsExpanded = false;
    request.generation = generation;
    request.settleTest = collapsedTest;
    // The quick test also needs the icon's movable frame on screen, so SettleWait can end the wait
    // without waiting for the windows to stay still.
    request.quickTest = [collapsedTest, key](const SeparatorLayout& layout) {
        const std::optional<Rect> frame = movableFrame(layout, SeparatorMove::Subject::item(key));
        return collapsedTest(layout) && frame && SeparatorPolicy::isOnScreen(*frame, layout.displays);
    };
    SettleWait::Settling settling = co_await divider_.settle(run.read, request);

    const SeparatorLayout& layout = settling.last.layout;
    const std::optional<Rect> frame = movableFrame(layout, SeparatorMove::Subject::item(key));
    // Judged on the last reading whether or not the wait settled, so a timed-out wait with the
    // icon visible still goes on.
    if (!frame || !SeparatorPolicy::isUsable(*frame) ||
        !SeparatorPolicy::isOnScreen(*frame, layout.displays)) {
        co_return co_await reexpandAndRefuse(
            run, "the item did not come into view collapsed (" + SettleWait::text(settling) + ")", run.moved);
    }
    run.notes.push_back("collapsed, the item in view " + SettleWait::text(settling));
    // The drag that follows is aimed at this collapsed layout.
    run.current = std::move(settling.last);
    co_return std::nullopt;
}

}  // namespace ombrix
