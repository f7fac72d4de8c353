// A real click at an icon, and the two waits before it: for the program's own status items to hold
// still, and for the person to let go of the mouse.
#include "opening/item_opener.h"
#include "platform/hid_state.h"

namespace ombrix {

Task<bool> ItemOpener::waitForOwnChangesToSettle() {
    Clock& clock = Runtime::current().clock();
    while (true) {
        const std::optional<Instant> last = env_.program->ownChange().last();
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

Task<bool> ItemOpener::waitForButtonsUp() {
    Clock& clock = Runtime::current().clock();
    const Instant deadline = clock.now() + kButtonsWithin;
    while (true) {
        if (env_.windows->pressedMouseButtons() == 0) {
            co_return !(co_await isCancelled());
        }
        if (co_await isCancelled() || clock.now() >= deadline) {
            co_return false;
        }
        co_await sleepFor(kButtonsPoll);
    }
}

Task<bool> ItemOpener::postClick(int32_t button, Point at) {
    return postClickFor(weak_from_this(), env_.quartzEvents, button, at);
}

Task<bool> ItemOpener::postClickFor(std::weak_ptr<const ItemOpener> opener,
                                    std::shared_ptr<QuartzEvents> events, int32_t button, Point at) {
    // A click whose opener went before it began is nobody's: it posts nothing.
    if (opener.expired()) {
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

}  // namespace ombrix
