// The last stage of the narrowing and brief-collapse tiers: the icon, now in view on the hidden side, is
// ⌘-dragged just right of the divider, the bar is watched until it took the drop in, and the divider
// expands again, pushing the other hidden icons back off the screen. A drop that did not hold is tried
// once more through a brief collapse.
#include <cmath>

#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"
#include "runtime/sleep_awaiter.h"
#include "runtime/task.h"
#include "separator/detail/mechanism_support.h"
#include "separator/moves/narrowing_plan.h"
#include "separator/moves/separator_drag.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/moves/separator_policy.h"
#include "separator/separator_peek.h"

namespace ombrix {

namespace {

using separator_detail::now;

// Compared with true, so any answer other than true counts as not right of the divider.
bool isRightOfSeparator(const std::string& key, const SeparatorLayout& layout) {
    return SeparatorPolicy::isOn(SeparatorMove::Subject::item(key), SeparatorSide::right, layout) == true;
}

}  // namespace

// Aims a ⌘-drag, checks the bar and the mouse, drags, and then polls until the bar has taken the
// drop in. It then expands the divider and checks the final layout. It returns no outcome only
// when it sets up a second drop through a brief collapse.
Task<std::optional<PeekOutcome>> SeparatorPeek::dragTier(Run& run) {
    const uint64_t generation = run.start.generation;
    auto end = [&](PeekOutcome outcome) {
        return finish(std::move(outcome), run.startedAt, generation, run.notes);
    };

    // Aim, and the checks before the drag.
    const std::optional<SeparatorMove> move = SeparatorPolicy::peekDrag(run.key, run.current.layout);
    if (!move) {
        // The icon counts as shown if the run already moved it or it already stands right of the
        // divider.
        co_return co_await reexpandAndRefuse(run, "no drag can be aimed at the item",
                                             run.moved || isRightOfSeparator(run.key, run.current.layout));
    }
    const QuietBarSample sample = co_await divider_.sample(run.read);
    if (MenuBarActivity::Verdict busy = changeVerdict(sample.activity)) {
        co_return co_await reexpandAndRefuse(run, *busy + " before the drag", false);
    }
    const std::optional<Point> home = services_.pointerLocation ? services_.pointerLocation() : std::nullopt;
    if (!home || divider_.isButtonDown()) {
        co_return co_await reexpandAndRefuse(run, "a mouse button went down", false);
    }

    // The drag.
    const Rect before = run.current.layout.separator;
    const bool hid = divider_.hidePointer();
    divider_.recordUnitMove(run.key, run.current.layout, run.target.hiddenUnitIDs);
    const SeparatorDrag::Result result =
        co_await services_.drag->commandDrag(*move, divider_.currency(), generation, *home);
    if (hid) {
        divider_.showPointer();
    }
    // The drop happened just before the drag put the pointer back.
    const Instant releasedAt = now() - kReleaseLead;
    switch (result) {
        // The failures that come before the drop report the icon as not shown; only a cut-short
        // drag reports it shown.
        case SeparatorDrag::Result::buttonDown:
            co_return co_await reexpandAndRefuse(run, "a mouse button went down before the drag pressed",
                                                 false);
        case SeparatorDrag::Result::cutShort:
            if (divider_.isCurrent(generation)) {
                co_return co_await reexpandAndRefuse(run, "the drag was cut short", true);
            }
            co_return stale(run, true);
        case SeparatorDrag::Result::failed:
            co_return co_await reexpandAndRefuse(run, "no drag could be made", false);
        case SeparatorDrag::Result::completed:
        case SeparatorDrag::Result::personMoved:
        case SeparatorDrag::Result::personClicked:
            break;
    }
    services_.program->ownChange().note();
    // Only noted here; later it rules out the second drop.
    if (result == SeparatorDrag::Result::personClicked) {
        run.notes.emplace_back("a mouse button went down or up during the drag");
    }

    // The landing poll: the icon right of the divider, which it pushed left by about its width, and both
    // holding still.
    const Duration minimum = run.secondDrop ? 2 * kLandingMinimum : kLandingMinimum;
    const Instant deadline = releasedAt + kLandingLimit;
    bool first = true;
    bool takenIn = false;
    double previousMaxX = 0;
    std::optional<double> previousMinX;
    Instant stableSince = releasedAt;
    // Polls only while the generation is current; a stale exit is caught after the loop.
    while (divider_.isCurrent(generation)) {
        SettleWait::Refresh reading = co_await divider_.refresh(run.read);
        const Instant at = now();
        const double maxX = reading.layout.separator.maxX();
        const SeparatorLayout::Item* item = firstItem(reading.layout, run.key);
        const std::optional<double> minX = item ? std::optional<double>(item->frame.minX()) : std::nullopt;
        // The stillness clock restarts on the first reading, when the divider edge or the icon's
        // left edge moves by more than kLandingSlack, or when the icon is missing now or was
        // missing before.
        if (first || std::abs(maxX - previousMaxX) > kLandingSlack || !minX || !previousMinX ||
            std::abs(*minX - *previousMinX) > kLandingSlack) {
            stableSince = at;
        }
        // Falls back to the remembered width when the icon is missing or its frame is not usable.
        const double width =
            item && SeparatorPolicy::isUsable(item->frame) ? item->frame.width() : run.itemWidth;
        // For example, with the edge at 900 before, 872 now and an icon 30 wide, the push is 28.
        // That holds only if 28 ≥ 30 − kPushSlack, and the minimum time, the still time and the
        // right side must all hold as well.
        takenIn = !(at - releasedAt < minimum) && !(at - stableSince < kLandingStill) &&
                  before.maxX() - maxX >= width - kPushSlack && isRightOfSeparator(run.key, reading.layout);
        // Kept on every reading, so the refusal and expand steps below see the latest layout.
        run.current = std::move(reading);
        // takenIn is computed before the deadline check, so a reading at or after the deadline is
        // still judged.
        if (takenIn || !(at < deadline)) {
            break;
        }
        previousMaxX = maxX;
        previousMinX = minX;
        first = false;
        if (!co_await sleepFor(kLandingPoll)) {
            // An interrupted sleep ends the poll; the currency check below then decides between
            // stale and not taken in.
            break;
        }
    }
    if (!divider_.isCurrent(generation)) {
        co_return stale(run, true);
    }
    if (!takenIn) {
        // The message names the limit, not the time actually waited.
        co_return co_await reexpandAndRefuse(
            run,
            "the drop was not taken in within " + std::to_string(roundedMilliseconds(kLandingLimit)) + " ms",
            true);
    }
    run.notes.push_back("landed " + std::to_string(roundedMilliseconds(now() - releasedAt)) +
                        " ms after the release");

    // Expand, and wait until the icon stands in place.
    const std::optional<Instant> expandedAt = divider_.expand(generation, *run.start.bar);
    // No instant from the expand ends the run as stale.
    if (!expandedAt) {
        co_return stale(run, true);
    }
    std::optional<int64_t> othersShown;
    // Set only in the collapse tier. It adds any shown time from a first drop to this
    // collapse-to-expand span; for example, 400 ms plus 350 ms gives 750.
    if (run.collapsedAt) {
        othersShown = run.othersShownSum + roundedMilliseconds(*expandedAt - *run.collapsedAt);
    }
    SettleWait::Request request;
    request.base = *expandedAt;
    request.firstDelay = kSettleFirstDelay;
    request.expectsExpanded = true;
    request.generation = generation;
    // No settle test is given, so SettleWait falls back to checking that the divider looks
    // expanded.
    request.quickTest = [key = run.key](const SeparatorLayout& layout) { return isPeekInPlace(layout, key); };
    SettleWait::Settling settling = co_await divider_.settle(run.read, request);
    if (!divider_.isCurrent(generation)) {
        co_return stale(run, true);
    }
    run.notes.push_back("expand settled " + SettleWait::text(settling));

    // The final check.
    const SeparatorLayout& layout = settling.last.layout;
    const SeparatorLayout::Item* item = firstItem(layout, run.key);
    if (item && isPeekInPlace(layout, run.key)) {
        if (run.secondDrop) {
            run.notes.emplace_back("in place at the second try");
        }
        PeekLanding landing;
        landing.frame = item->frame;
        // The window ID is filled in only when the read knows one for this key.
        if (auto window = run.read.windowIDs.find(run.key); window != run.read.windowIDs.end()) {
            landing.windowID = window->second;
        }
        landing.at = now();
        // After a second drop this reports the collapse tier, even for a run that began by
        // narrowing.
        landing.tier = run.tier;
        if (othersShown) {
            landing.othersShownMilliseconds = static_cast<int>(*othersShown);
        }
        co_return end(PeekOutcome::landedAt(landing));
    }
    // Right of the divider but not in place is refused with the icon shown and no retry.
    if (isRightOfSeparator(run.key, layout)) {
        co_return end(
            PeekOutcome::refused("not in place after the expand (the item or our chevron off the screen, or "
                                 "a hidden icon in view)",
                                 true));
    }
    // One more drop is made only when no mouse click happened during the drag, this is the first
    // drop, and the run is still within kRetryBefore of its start.
    if (result != SeparatorDrag::Result::personClicked && !run.secondDrop &&
        now() - run.startedAt < kRetryBefore) {
        run.othersShownSum += othersShown.value_or(0);
        run.notes.emplace_back("the drop did not hold; once more");
        run.tier = PeekTier::collapse;
        run.narrowed = false;
        run.secondDrop = true;
        // The next collapse checks its right edge against this re-expanded separator.
        run.rememberedSeparator = layout.separator;
        run.collapsedAt.reset();
        run.current = std::move(settling.last);
        co_return std::nullopt;
    }
    // leftShown is false because the icon is not right of the divider.
    co_return end(
        PeekOutcome::refused(std::string("the item is not right of the separator after the expand") +
                                 (run.secondDrop ? ", twice" : ""),
                             false));
}

}  // namespace ombrix
