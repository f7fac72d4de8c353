// The ⌘-drags that move the icons the direct moves left behind, one at a time, while the divider is
// narrowed or briefly collapsed.
//
// Every subject gets at most one drag per apply. Between drags the bar is read again, a narrowed divider
// whose right end moved is narrowed anew, and the person is checked for; subjects the rules cannot reach
// are counted, skipped and, only after a settled brief collapse, remembered for later applies.
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "runtime/runtime.h"
#include "runtime/sleep_awaiter.h"
#include "separator/detail/mechanism_support.h"
#include "separator/moves/move_planning.h"
#include "separator/moves/narrowing_plan.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/moves/separator_policy.h"
#include "separator/separator_apply_marks.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

namespace {

// Re-reads when nothing could be dragged while some subjects were out of reach: this far apart, at
// most this many per apply.
constexpr Duration kRetryPause = std::chrono::milliseconds(150);
constexpr int kMaxRetries = 3;
// The drop point keeps this far left of the divider's middle, and this far right of the menus.
constexpr double kDropInsetFromMiddle = 40;
constexpr double kDropClearOfMenus = 20;
using separator_detail::kSettleFirstLook;

}  // namespace

Task<ApplyOutcome> SeparatorMechanism::commandDragPhase(ApplyRun& run, DragHandOff handOff) {
    const uint64_t generation = run.generation();
    SeparatorLayout layout = handOff.current.layout;
    auto interrupt = [&](std::string reason) -> Task<ApplyOutcome> {
        Interruption interruption{
            std::move(reason), generation,   run.hiddenKeys, run.loweredKeys, run.target,
            run.start,         run.narrowed, run.read,       layout,          run.startedAt};
        co_return co_await recoverFromInterruption(std::move(interruption), run.report);
    };
    auto supersede = [&] { return endApply(run, ApplyOutcome::superseded()); };

    if (MenuBarActivity::Verdict reason = busyVerdict(handOff.sample, true, run.rule, run.report)) {
        co_return co_await interrupt(
            "the person started using the menu bar while it collapsed or narrowed (" + *reason + ")");
    }
    const std::optional<Point> pointer = env_.pointerLocation ? env_.pointerLocation() : std::nullopt;
    if (!pointer) {
        co_return co_await interrupt("the pointer could not be read");
    }
    Point home = *pointer;
    const Instant phaseStart = Runtime::current().clock().now();
    if (!isCurrent(generation)) {
        co_return supersede();
    }

    SeparatorPolicy::SubjectSet tried;
    {
        std::lock_guard lock(mutex_);
        tried = state_.memory.unreachable();
    }
    int retries = 0;
    double narrowedLength = handOff.narrowedLength;
    double dropX = handOff.dropX;
    bool collapsed = handOff.collapsed;
    auto leftDropX = [&]() -> std::optional<double> {
        return collapsed ? std::nullopt : std::optional<double>(dropX);
    };

    while (true) {
        Refresh current = co_await refresh(run.read);
        markForApply(*this, run, current.layout);
        layout = current.layout;
        run.latestLayout = layout;
        if (ownWindowsInBar(run.read, current.windows, layout.displays) == false) {
            run.report.evidence = barOutOfViewText(run.read, current.windows);
            co_return co_await interrupt("the menu bar is hidden");
        }
        SeparatorPolicy::NextDrag next =
            SeparatorPolicy::nextDrag(layout, run.hiddenKeys, tried, leftDropX());

        // The divider's right end moved (an icon left its right side): narrow it anew so that its left
        // end stays at the display's edge.
        std::optional<Rect> display = SeparatorPolicy::narrowingDisplay(layout);
        if (run.narrowed && next.drag && display) {
            const double oldMaxX = layout.separator.maxX();
            const double length = oldMaxX - display->minX();
            if (SeparatorPolicy::needsNarrowingAnew(length, narrowedLength)) {
                const std::optional<Instant> at = co_await narrow(run.start.bar, length, generation);
                if (!at) {
                    co_return supersede();
                }
                SettleRequest request;
                request.base = *at;
                request.firstDelay = kSettleFirstLook;
                request.expectsExpanded = true;
                request.generation = generation;
                request.settleTest = [length, oldMaxX](const SeparatorLayout& l) {
                    return SeparatorPolicy::isAtMaxX(l.separator, length, oldMaxX);
                };
                request.quickTest = [length, oldMaxX](const SeparatorLayout& l) {
                    return SeparatorPolicy::isAtMaxX(l.separator, length, oldMaxX) && !showsHiddenItem(l);
                };
                Settling settling = co_await settle(run.read, std::move(request));
                markForApply(*this, run, settling.last.layout);
                layout = settling.last.layout;
                run.latestLayout = layout;
                const double newDropX = std::min(layout.separator.midX() - kDropInsetFromMiddle, dropX);
                const std::optional<Rect> underRightEnd =
                    displayUnderRightEnd(layout.separator, layout.displays);
                const bool holds = SeparatorPolicy::isAtMaxX(layout.separator, length, oldMaxX) &&
                                   handOff.menus && !collapsed && underRightEnd &&
                                   underRightEnd->minX() < newDropX &&
                                   handOff.menus->maxX() + kDropClearOfMenus <= newDropX;
                if (!holds) {
                    co_return co_await interrupt("the separator did not narrow anew");
                }
                narrowedLength = length;
                dropX = newDropX;
                collapsed = false;
                next = SeparatorPolicy::nextDrag(layout, run.hiddenKeys, tried, leftDropX());
            }
        }

        if (!next.unreachable.empty()) {
            log_.info("unreachable after the {}: {}", phaseText(run.narrowed),
                      run.target.quietNotes ? std::to_string(next.unreachable.size()) + " subjects"
                                            : unreachableText(next.unreachable, layout));
        }
        if (!next.drag && !next.unreachable.empty() && retries < kMaxRetries) {
            // The bar may still be catching up with the last drag: look again before giving up on them.
            co_await sleepFor(kRetryPause);
            if (!isCurrent(generation)) {
                co_return supersede();
            }
            ++retries;
            continue;
        }
        run.report.unreachable += static_cast<int>(next.unreachable.size());
        tried.insert(next.unreachable.begin(), next.unreachable.end());
        if (handOff.collapseSettled && !next.unreachable.empty()) {
            whileCurrent(generation, [&] {
                state_.memory.noteUnreachable(next.unreachable, run.loweredKeys, layout.displays);
            });
        }
        if (!next.drag) {
            break;
        }

        const SeparatorMove move = *next.drag;
        tried.insert(move.subject);
        if (run.rule == QuietRule::automatic) {
            if (std::optional<std::string> reason = sampler_.betweenDrags(phaseStart, home)) {
                co_return co_await interrupt(*reason);
            }
        } else {
            const Sample sample = co_await this->sample(run.read);
            if (MenuBarActivity::Verdict reason = sample.activity.betweenDragsVerdict()) {
                run.report.evidence = QuietBarSampler::evidence(sample);
                co_return co_await interrupt(*reason);
            }
            if (std::optional<Point> now = env_.pointerLocation ? env_.pointerLocation() : std::nullopt) {
                home = *now;
            }
        }
        const bool hidden = run.target.hidesPointerForMoves && hidePointer();
        if (!move.subject.isChevron()) {
            recordUnitMove(move.subject.key, layout, run.target.hiddenUnitIDs);
        }
        auto box = std::make_shared<std::optional<SeparatorDrag::Result>>();
        co_await commandDragTask(env_.drag, move, shared_from_this(), generation, home, box);
        if (hidden) {
            showPointer();
        }
        const SeparatorDrag::Result result = box->value_or(SeparatorDrag::Result::failed);
        switch (result) {
            case SeparatorDrag::Result::buttonDown:
                co_return co_await interrupt("a mouse button went down before a drag pressed");
            case SeparatorDrag::Result::cutShort:
                if (!isCurrent(generation)) {
                    co_return supersede();
                }
                co_return co_await interrupt("a drag was cut short");
            case SeparatorDrag::Result::failed:
                co_return co_await interrupt("no drag could be made");
            case SeparatorDrag::Result::completed:
            case SeparatorDrag::Result::personMoved:
            case SeparatorDrag::Result::personClicked:
                break;
        }
        env_.program->ownChange().note();
        ++run.report.dragged;
        // A narrowed divider hides the icon at once, so its window tells the landing; otherwise its side.
        const bool byWindow =
            run.narrowed && !move.subject.isChevron() && run.read.windowIDs.contains(move.subject.key);
        // One await per statement: a co_await inside a conditional expression miscompiles here.
        Landing landing;
        if (byWindow) {
            landing = co_await waitForWindowLanding(run, move);
        } else {
            landing = co_await waitForSideLanding(run, move);
        }
        layout = landing.last.layout;
        if (!landing.landed) {
            ++run.report.notLanded;
        }
        if (result == SeparatorDrag::Result::personClicked) {
            co_return co_await interrupt("a mouse button went down or up during a drag");
        }
        if (result == SeparatorDrag::Result::personMoved && run.rule == QuietRule::automatic) {
            co_return co_await interrupt("the mouse moved during a drag");
        }
        if (!isCurrent(generation)) {
            co_return supersede();
        }
    }

    run.directMoved = run.report.dragged != 0;
    co_return co_await expandStage(run);
}

}  // namespace ombrix
