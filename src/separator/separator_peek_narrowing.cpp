// The peek's narrowing tier (below macOS 26): the divider is shortened so that the peeked icon, the
// hidden icon nearest it, comes into view right of the front app's menus while the others stay beyond
// the screen's edge. When it cannot be planned, or the icon does not come into view alone, the brief
// collapse follows; a narrowing that showed another hidden icon switches peek narrowing off until the
// program starts again.
#include <variant>

#include "runtime/task.h"
#include "separator/moves/narrowing_plan.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/separator_peek.h"

namespace ombrix {

Task<std::optional<PeekOutcome>> SeparatorPeek::narrowingTier(Run& run, bool& inView) {
    inView = false;
    const uint64_t generation = run.start.generation;

    // The plan.
    const MenusAndNotches owner = divider_.menusAndNotches();
    const std::optional<Rect> menus = owner.menus;
    const SeparatorPolicy::PlanOrRefusal<SeparatorPolicy::PeekNarrowingPlan> planned =
        SeparatorPolicy::peekNarrowing(run.current.layout, run.key, menus, owner.notches);
    if (const auto* refusal = std::get_if<std::string>(&planned)) {
        run.notes.push_back("not narrowing: " + *refusal);
        enterCollapse(run, false);
        co_return std::nullopt;
    }
    const SeparatorPolicy::PeekNarrowingPlan plan = std::get<SeparatorPolicy::PeekNarrowingPlan>(planned);

    // Narrow, while the bar is quiet.
    const QuietBarSample sample = co_await divider_.sample(run.read);
    if (MenuBarActivity::Verdict busy = changeVerdict(sample.activity)) {
        co_return finish(PeekOutcome::refused(*busy + " before the narrowing", false), run.startedAt,
                         generation, run.notes);
    }
    const std::optional<Instant> narrowedAt =
        co_await divider_.narrow(run.start.bar, plan.length, generation);
    if (!narrowedAt) {
        co_return stale(run, false);
    }
    const std::string key = run.key;
    const Rect menusFrame = *menus;  // a plan needs the menus
    auto alone = [key, plan, menusFrame](const SeparatorLayout& layout) {
        return SeparatorPolicy::cameIntoViewAlone(key, layout, plan.length, plan.separatorMaxX, menusFrame);
    };
    SettleWait::Request request;
    request.base = *narrowedAt;
    request.firstDelay = kSettleFirstDelay;
    request.expectsExpanded = true;
    request.generation = generation;
    request.settleTest = [plan](const SeparatorLayout& layout) {
        return SeparatorPolicy::isAtMaxX(layout.separator, plan.length, plan.separatorMaxX);
    };
    request.quickTest = alone;
    SettleWait::Settling settling = co_await divider_.settle(run.read, request);
    if (!divider_.isCurrent(generation)) {
        co_return stale(run, false);
    }

    // Judged on the last layout, settled or not.
    const SeparatorLayout& layout = settling.last.layout;
    if (alone(layout)) {
        run.notes.push_back("narrowed, settled " + SettleWait::text(settling));
        run.tier = PeekTier::narrowing;
        run.narrowed = true;
        run.secondDrop = false;
        run.collapsedAt.reset();
        run.othersShownSum = 0;
        run.current = std::move(settling.last);
        inView = true;
        co_return std::nullopt;
    }
    if (showsOtherHiddenItem(layout, key)) {
        bool current = false;
        bool latched = false;
        current = divider_.whileCurrent(generation, [&] {
            std::lock_guard lock(mutex_);
            if (!narrowingOff_) {
                narrowingOff_ = kNarrowingShowedOther;
                latched = true;
            }
        });
        if (!current) {
            co_return stale(run, false);
        }
        if (latched) {
            log_.notice("peeks collapse until Ombrix starts again: {}", kNarrowingShowedOther);
        }
        run.notes.push_back(std::string(kNarrowingShowedOther) + "; collapsing");
    } else {
        run.notes.push_back("the item did not come into view alone (" + SettleWait::text(settling) +
                            "); collapsing");
    }
    run.current = std::move(settling.last);
    enterCollapse(run, true);
    co_return std::nullopt;
}

}  // namespace ombrix
