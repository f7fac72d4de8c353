// The clock assist's replay runs and its posted click on the clock.
//
// A run takes a lease that shows every icon, waits until the mechanism lets go, lets the bar settle,
// presses the clock and watches the window list; a missed open is pressed again through Accessibility.
// Every duration is measured on the continuous clock; the time a run ends is stamped in uptime.
#include <cmath>

#include "hiding/controller/hiding_controller.h"
#include "hiding/window_owner_lookup.h"
#include "opening/clock_assist.h"
#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

Instant now() {
    return Runtime::current().clock().now();
}

// "not seen " joined with the state text when the watch did not see it.
std::string stateText(bool seen, bool opened) {
    return std::string(seen ? "" : "not seen ") + (opened ? "opened" : "closed");
}

}  // namespace

Task<void> ClockAssist::replay(Clock clock, ReplayMode mode) {
    isReplaying_ = true;
    const int64_t n = ++replays_;
    const Instant start = now();
    const UUID lease = hiding_->beginClockLease(kLeaseDuration);

    // The restriction lets go once the lease's pass has run; a cancelled sleep looks once more and stops.
    const std::shared_ptr<HidingMechanism> mechanism = hiding_->mechanism();
    const Instant releaseDeadline = start + kReleaseWait;
    bool released = false;
    bool stopped = false;
    for (;;) {
        if (!mechanism || !mechanism->isEngaged()) {
            released = true;
            break;
        }
        if (stopped || now() >= releaseDeadline) {
            break;
        }
        stopped = !co_await sleepFor(kPoll);
    }
    if (!released) {
        log_.notice("clock #{} ({}): the restriction was not released within {} ms; nothing replayed", n,
                    text(mode), roundedMilliseconds(kReleaseWait));
        finishRun(lease);
        co_return;
    }
    const Duration releaseDelay = now() - start;
    (void)co_await sleepFor(kSettle);
    const std::optional<pid_t> pid = notificationCenterPID();
    auto shownFor = [&] { return roundedMilliseconds(now() - start - releaseDelay); };
    const int64_t releasedIn = roundedMilliseconds(releaseDelay);

    if (mode == ReplayMode::toggle) {
        co_await pressClock(clock.frame);
        (void)co_await sleepFor(kToggleLook);
        openedCenter_ = co_await isShownOffMain(pid);
        log_.notice("clock #{}: Notification Center toggled by {}; released in {} ms, everything shown {} ms",
                    n, "a click", releasedIn, shownFor());
        finishRun(lease);
        co_return;
    }

    const bool wanted = mode == ReplayMode::open;
    if (co_await isShownOffMain(pid) == wanted) {
        log_.notice(
            "clock #{} ({}): Notification Center already was so {} ms after the release; nothing pressed", n,
            text(mode), shownFor());
        openedCenter_ = wanted;
        finishRun(lease);
        co_return;
    }
    co_await pressClock(clock.frame);
    if (co_await watch(pid, wanted)) {
        openedCenter_ = wanted;
        log_.notice("clock #{}: Notification Center {} by {}; released in {} ms, everything shown {} ms", n,
                    stateText(true, wanted), "a click", releasedIn, shownFor());
        finishRun(lease);
        co_return;
    }
    if (mode == ReplayMode::close) {
        log_.notice("clock #{}: Notification Center {} by {}; released in {} ms, everything shown {} ms", n,
                    stateText(false, false), "a click", releasedIn, shownFor());
        finishRun(lease);
        co_return;
    }
    // A missed open looks once more: the click may have opened it just after the watch ended.
    if (co_await isShownOffMain(pid)) {
        // The assist's own click opened it: pictures hold back while it covers the bar, and the next
        // shortcut press closes it.
        openedCenter_ = true;
        log_.notice("clock #{}: Notification Center {} by {}; released in {} ms, everything shown {} ms", n,
                    stateText(false, true), "a click", releasedIn, shownFor());
        finishRun(lease);
        co_return;
    }
    co_await pressThroughAccessibility(clock.element);
    const bool seen = co_await watch(pid, true);
    if (seen) {
        openedCenter_ = true;
    }
    log_.notice("clock #{}: Notification Center {} by {}; released in {} ms, everything shown {} ms", n,
                stateText(seen, true), "a click (missed), then AXPress", releasedIn, shownFor());
    finishRun(lease);
}

void ClockAssist::finishRun(const UUID& lease) {
    hiding_->endLease(lease);
    finishWithoutRun();
}

Task<bool> ClockAssist::isShownOffMain(std::optional<pid_t> pid) {
    std::weak_ptr<ClockAssist> weak = weak_from_this();
    co_return co_await queue_->run([weak, pid] {
        auto self = weak.lock();
        return self && self->isNotificationCenterShown(pid);
    });
}

Task<bool> ClockAssist::watch(std::optional<pid_t> pid, bool wanted) {
    const Instant deadline = now() + kWatch;
    for (;;) {
        if (co_await isShownOffMain(pid) == wanted) {
            co_return true;
        }
        // A cancelled sleep ends the watch rather than reading again at the same instant.
        if (now() >= deadline || !co_await sleepFor(kPoll)) {
            co_return false;
        }
    }
}

Task<void> ClockAssist::pressThroughAccessibility(AXElement element) {
    // Its answer is not looked at: the watch after it tells whether it worked.
    co_await queue_->run([element] {
        element.accessibility()->setMessagingTimeout(element.raw(), kPressTimeout);
        (void)element.accessibility()->performAction(element.raw(), AXAction::press);
    });
}

Task<void> ClockAssist::pressClock(Rect frame) {
    const Point target = frame.center();
    struct Prepared {
        std::optional<QuartzEvent> down;
        std::optional<QuartzEvent> up;
        std::optional<Point> pointer;
    };
    const std::shared_ptr<QuartzEvents> quartz = platform_.quartzEvents;
    Prepared prepared = co_await queue_->run([quartz, target] {
        Prepared p;
        p.down =
            quartz->makeMouseEvent(QuartzEventSource::hidSystemState, HIDEventType::leftMouseDown, target);
        p.up = quartz->makeMouseEvent(QuartzEventSource::hidSystemState, HIDEventType::leftMouseUp, target);
        // No other field is set: these clicks carry no tag, as the person's do not.
        for (std::optional<QuartzEvent>* event : {&p.down, &p.up}) {
            if (*event) {
                (*event)->flags = 0;
                (*event)->setField(QuartzEventField::mouseEventClickState, 1);
            }
        }
        if (std::optional<QuartzEvent> here = quartz->makeEvent()) {
            p.pointer = here->location;
        }
        return p;
    });
    if (!prepared.down || !prepared.up) {
        co_return;
    }
    const bool hidden = cursor_->setsCursorInBackground() && quartz->hideCursor();
    co_await queue_->run([quartz, down = *prepared.down] { quartz->post(QuartzEventTap::hid, down); });
    (void)co_await sleepFor(kClickHold);
    co_await queue_->run([quartz, up = *prepared.up, pointer = prepared.pointer, target] {
        quartz->post(QuartzEventTap::hid, up);
        // The person's pointer goes back where it was, unless the click left it there.
        if (pointer && std::hypot(pointer->x - target.x, pointer->y - target.y) > kPointerTolerance) {
            quartz->warpPointer(*pointer);
            quartz->associateMouseAndCursor(true);
        }
    });
    if (hidden) {
        quartz->showCursor();
    }
}

}  // namespace ombrix
