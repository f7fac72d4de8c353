// The peek's narrowing tier (below macOS 26): the divider is shortened so that the peeked icon, the
// hidden icon nearest it, comes into view right of the front app's menus while the others stay beyond
// the screen's edge. When it cannot be planned, or the icon does not come into view alone, the brief
// collapse follows; a narrowing that showed another hidden icon switches peek narrowing off until the
// program starts again.
#include <variant>

#include "runtime/task.h"
#include "separator/moves/narrowing_plan.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

Task<std::optional<PeekOutcome>> SeparatorMechanism::peekNarrowingTier(PeekRun& run, bool& inView) {
    inView = false;
    const uint64_t generation = run.start.generation;

    // The plan.
    const MenuBarOwner owner = menuBarOwnerAndNotches();
    std::optional<Rect> menus;
    if (owner.owner) {
        menus = readMenuBarOwnerMenus(ownerIdentity(*owner.owner).pid);
    }
    const SeparatorPolicy::PlanOrRefusal<SeparatorPolicy::PeekNarrowingPlan> planned =
        SeparatorPolicy::peekNarrowing(run.current.layout, run.key, menus, owner.notches);
    if (const auto* refusal = std::get_if<std::string>(&planned)) {
        run.notes.push_back("not narrowing: " + *refusal);
        enterPeekCollapse(run, false);
        co_return std::nullopt;
    }
    const SeparatorPolicy::PeekNarrowingPlan plan = std::get<SeparatorPolicy::PeekNarrowingPlan>(planned);

    // Narrow, while the bar is quiet.
    const Sample sample = co_await this->sample(run.read);
    if (MenuBarActivity::Verdict busy = peekChangeVerdict(sample.activity)) {
        co_return finishPeek(PeekOutcome::refused(*busy + " before the narrowing", false), run.startedAt,
                             generation, run.notes);
    }
    const std::optional<Instant> narrowedAt = co_await narrow(run.start.bar, plan.length, generation);
    if (!narrowedAt) {
        co_return peekStale(run, false);
    }
    const std::string key = run.key;
    const Rect menusFrame = *menus;  // a plan needs the menus
    auto alone = [key, plan, menusFrame](const SeparatorLayout& layout) {
        return SeparatorPolicy::cameIntoViewAlone(key, layout, plan.length, plan.separatorMaxX, menusFrame);
    };
    SettleRequest request;
    request.base = *narrowedAt;
    request.firstDelay = kPeekSettleFirstDelay;
    request.expectsExpanded = true;
    request.generation = generation;
    request.settleTest = [plan](const SeparatorLayout& layout) {
        return SeparatorPolicy::isAtMaxX(layout.separator, plan.length, plan.separatorMaxX);
    };
    request.quickTest = alone;
    Settling settling = co_await settle(run.read, request);
    if (!isCurrent(generation)) {
        co_return peekStale(run, false);
    }

    // Judged on the last layout, settled or not.
    const SeparatorLayout& layout = settling.last.layout;
    if (alone(layout)) {
        run.notes.push_back("narrowed, settled " + settleText(settling));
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
        {
            std::lock_guard lock(mutex_);
            current = generation == state_.generation && !state_.stopLatched;
            if (current && !state_.peekNarrowingOff) {
                state_.peekNarrowingOff = kPeekNarrowingShowedOther;
                latched = true;
            }
        }
        if (!current) {
            co_return peekStale(run, false);
        }
        if (latched) {
            log_.notice("peeks collapse until Ombrix starts again: {}", kPeekNarrowingShowedOther);
        }
        run.notes.push_back(std::string(kPeekNarrowingShowedOther) + "; collapsing");
    } else {
        run.notes.push_back("the item did not come into view alone (" + settleText(settling) +
                            "); collapsing");
    }
    run.current = std::move(settling.last);
    enterPeekCollapse(run, true);
    co_return std::nullopt;
}

}  // namespace ombrix
