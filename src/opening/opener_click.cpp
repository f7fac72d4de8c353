#include "opening/opener_click.h"

#include <optional>
#include <utility>

#include "platform/hid_state.h"
#include "runtime/runtime.h"

namespace ombrix {

OpenerClick::OpenerClick(Services services, ScreenGeometry geometry)
    : services_(std::move(services)), geometry_(std::move(geometry)) {}

Task<bool> OpenerClick::waitForOwnChangesToSettle() {
    Clock& clock = Runtime::current().clock();
    while (true) {
        const std::optional<Instant> last = services_.program->ownChange().last();
        if (!last || clock.now() - *last >= kOwnChangeQuiet) {
            co_return !(co_await isCancelled());
        }
        co_await sleepUntil(*last + kOwnChangeQuiet);
        if (co_await isCancelled()) {
            co_return false;
        }
        // Another change may have been stamped meanwhile: look again.
    }
}

Task<bool> OpenerClick::waitForButtonsUp() {
    Clock& clock = Runtime::current().clock();
    const Instant deadline = clock.now() + kButtonsWithin;
    while (true) {
        if (!isButtonPressed()) {
            co_return !(co_await isCancelled());
        }
        if (co_await isCancelled() || clock.now() >= deadline) {
            co_return false;
        }
        co_await sleepFor(kButtonsPoll);
    }
}

bool OpenerClick::isButtonPressed() const {
    return services_.windows->pressedMouseButtons() != 0;
}

Task<bool> OpenerClick::postClick(int32_t button, Point at) {
    return postClickFor(weak_from_this(), services_.quartzEvents, button, at);
}

Task<bool> OpenerClick::postClickFor(std::weak_ptr<const OpenerClick> click,
                                     std::shared_ptr<QuartzEvents> events, int32_t button, Point at) {
    // A click whose owner went before it began is nobody's: it posts nothing.
    if (click.expired()) {
        co_return false;
    }
    const bool secondary = button == static_cast<int32_t>(HIDMouseButton::right);
    std::optional<QuartzEvent> down =
        events->makeMouseEvent(QuartzEventSource::hidSystemState,
                               secondary ? HIDEventType::rightMouseDown : HIDEventType::leftMouseDown, at);
    std::optional<QuartzEvent> up =
        events->makeMouseEvent(QuartzEventSource::hidSystemState,
                               secondary ? HIDEventType::rightMouseUp : HIDEventType::leftMouseUp, at);
    if (!down || !up) {
        co_return false;
    }
    // No modifier the person holds may turn the click into something else (a ⌘-click moves the icon). The
    // source-user-data field stays as made: the click is to pass for the person's.
    for (QuartzEvent* event : {&*down, &*up}) {
        event->flags = 0;
        event->setField(QuartzEventField::mouseEventClickState, 1);
    }
    const std::optional<QuartzEvent> pointer = events->makeEvent();
    // Once the press is down its release must follow, so a cancelled sleep only shortens the pause.
    events->post(QuartzEventTap::hid, *down);
    co_await sleepFor(kClickHold);
    events->post(QuartzEventTap::hid, *up);
    co_await sleepFor(kAfterClick);
    if (pointer) {
        events->warpPointer(pointer->location);
        events->associateMouseAndCursor(true);
    }
    co_return true;
}

Task<Duration> OpenerClick::waitForPointerToLeaveBar() {
    Clock& clock = Runtime::current().clock();
    const Instant start = clock.now();
    // Icons hiding again under a pointer that rests on the bar would move under it as it aims.
    while (geometry_.isInMenuBar(services_.windows->mouseLocation())) {
        if (co_await isCancelled() || clock.now() - start >= kPointerWaitLimit) {
            break;
        }
        co_await sleepFor(kPointerPoll);
    }
    co_return clock.now() - start;
}

}  // namespace ombrix
