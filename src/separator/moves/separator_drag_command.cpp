// SeparatorDrag's ⌘-drag: a press at the icon, six drag steps along the bar, a release at the drop
// point, all at the HID tap, with the pointer put back home afterwards.
#include <array>
#include <cmath>

#include "separator/moves/detail/drag_support.h"
#include "separator/moves/separator_drag.h"

namespace ombrix {

namespace {

// The distance from `location` to the posted part of the path, from `start` to `previous`.
double gapFromPath(Point location, Point start, Point previous) {
    const double vx = previous.x - start.x;
    const double vy = previous.y - start.y;
    const double length2 = vx * vx + vy * vy;
    Point nearest = start;
    if (length2 > 0) {
        double t = ((location.x - start.x) * vx + (location.y - start.y) * vy) / length2;
        if (!(t > 0)) {
            t = 0;
        }
        t = std::min(t, 1.0);
        nearest = Point{start.x + t * vx, start.y + t * vy};
    }
    return std::hypot(location.x - nearest.x, location.y - nearest.y);
}

}  // namespace

Task<SeparatorDrag::Result> SeparatorDrag::commandDrag(SeparatorMove move,
                                                       std::shared_ptr<const SeparatorCurrency> mechanism,
                                                       uint64_t generation, Point home) {
    // The task keeps the instance for as long as it runs.
    const std::shared_ptr<SeparatorDrag> keep = shared_from_this();
    const Services& services = services_;
    if (!services.events || !services.hidState || !mechanism) {
        co_return Result::failed;
    }
    QuartzEvents& events = *services.events;
    const HIDState& hid = *services.hidState;
    const Point start = move.start;
    const Point end = move.end;

    // 1-2. The six drag points at the start's height, and every event made before anything is posted.
    const double dx = end.x - start.x;
    std::array<Point, kDragSteps> points;
    std::array<std::optional<QuartzEvent>, kDragSteps> dragged;
    for (int k = 1; k <= kDragSteps; ++k) {
        points[k - 1] = Point{start.x + dx * k / kDragSteps, start.y};
        dragged[k - 1] =
            detail::taggedMouseEvent(events, QuartzEventSource::none, HIDEventType::leftMouseDragged,
                                     points[k - 1], ModifierFlag::command);
    }
    const auto moved =
        detail::taggedMouseEvent(events, QuartzEventSource::none, HIDEventType::mouseMoved, start, 0);
    const auto down = detail::taggedMouseEvent(events, QuartzEventSource::none, HIDEventType::leftMouseDown,
                                               start, ModifierFlag::command);
    const auto up = detail::taggedMouseEvent(events, QuartzEventSource::none, HIDEventType::leftMouseUp, end,
                                             ModifierFlag::command);
    if (!moved || !down || !up) {
        co_return Result::failed;
    }
    for (const auto& event : dragged) {
        if (!event) {
            co_return Result::failed;
        }
    }

    // 3-4. To the start, and nothing pressed while a button is down.
    events.post(QuartzEventTap::hid, *moved);
    const bool settled = co_await sleepFor(kSettleBeforePress);
    if (detail::anyButtonDown(hid)) {
        detail::warpHome(events, home);
        co_return Result::buttonDown;
    }
    // 5-6. The press, recorded in the slot in the same hold.
    const uint64_t modifiers = hid.flagsState();
    std::optional<detail::Press> press;
    if (settled) {
        press = detail::recordPress(*this, *mechanism, generation,
                                    Pending{0, end, home, std::nullopt, modifiers, std::nullopt}, start,
                                    [&] { events.post(QuartzEventTap::hid, *down); });
    }
    if (!press) {
        detail::warpHome(events, home);
        co_return Result::cutShort;
    }
    const uint64_t id = press->id;
    const Instant pressAt = press->at;

    // 7. Hold.
    const detail::Hold hold = co_await detail::holdPress(*this, pressAt, kDragHold);
    bool clicked = hold.clicked;
    bool cancelled = hold.cancelled;

    // 8. The drag steps.
    double maxGap = 0;
    Point previous = start;
    bool lastSlept = false;
    for (int i = 0; i < kDragSteps; ++i) {
        if (cancelled || !mechanism->isCurrent(generation)) {
            detail::letGo(*this, id);
            co_return Result::cutShort;
        }
        const bool stepClicked = clicked || buttonChanged(pressAt, kButtonSlack);
        if (!stepClicked) {
            if (auto here = events.makeEvent()) {
                maxGap = std::max(maxGap, gapFromPath(here->location, start, previous));
            }
        }
        {
            SlotHold slot = holdSlot();
            if (!detail::holds(*slot, id)) {
                co_return Result::cutShort;
            }
            events.post(QuartzEventTap::hid, *dragged[i]);
        }
        previous = points[i];
        if (stepClicked) {
            clicked = true;
            lastSlept = false;
            continue;
        }
        lastSlept = true;
        if (!co_await sleepFor(kNap)) {
            cancelled = true;
        }
    }
    if (cancelled) {
        detail::letGo(*this, id);
        co_return Result::cutShort;
    }
    // 9. A last step that slept may have missed a button of the person's: look once more.
    if (lastSlept) {
        clicked = buttonChanged(pressAt, kButtonSlack);
    }
    // 10. The release, clearing the slot in the same hold.
    {
        SlotHold slot = holdSlot();
        if (!detail::holds(*slot, id)) {
            co_return Result::cutShort;
        }
        slot->pending.reset();
        events.post(QuartzEventTap::hid, *up);
        detail::restoreModifiers(services, modifiers);
    }
    // 11-12. The press is let go: a cancelled sleep here only ends the pause early.
    co_await sleepFor(kAfterRelease);
    detail::warpHome(events, home);
    const long rounded = std::lround(maxGap);
    detail::dragLog().info(
        "drag: largest pointer gap {} pt (slack {} pt){}", rounded, static_cast<long>(kPointerSlack),
        clicked ? "; a mouse button of the person's went down or up: the drag finished at once" : "");
    // 13. A button of the person's wins over the pointer's gap.
    if (clicked) {
        co_return Result::personClicked;
    }
    co_return maxGap > kPointerSlack ? Result::personMoved : Result::completed;
}

}  // namespace ombrix
