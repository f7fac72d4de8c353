// An input event as AppKit hands it to the program's windows and monitors: mouse presses, moves and
// drags, entering and leaving, scroll wheel, keys and modifier changes.
//
// A value. Mouse locations are Cocoa points: `locationInWindow` from the bottom-left of the window the
// event belongs to (y up), `locationOnScreen` from the bottom-left of the first screen. A key event
// carries the key code, the characters it types with and without its modifiers, and whether it repeats;
// a scroll carries its deltas (in points when `hasPreciseScrollingDeltas`, else in lines) and its phases.
// An event that came through the window server also carries its Quartz event's fields (`quartz`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/window_list.h"
#include "runtime/geometry.h"

namespace ombrix {

enum class EventType : uint32_t {
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
    mouseEntered = 8,
    mouseExited = 9,
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    scrollWheel = 22,
    // A press or release of a mouse button other than the left and the right one.
    otherMouseDown = 25,
    otherMouseUp = 26,
};

// The event kinds a monitor asks for, one bit per `EventType` (1 << type).
using EventMask = uint64_t;
constexpr EventMask eventMask(EventType type) {
    return EventMask{1} << static_cast<uint32_t>(type);
}
constexpr EventMask kMouseDownEvents =
    eventMask(EventType::leftMouseDown) | eventMask(EventType::rightMouseDown);
constexpr EventMask kLeftMouseDownUpEvents =
    eventMask(EventType::leftMouseDown) | eventMask(EventType::leftMouseUp);

// What the Quartz event behind an event carries (CGEventRef): its location in global coordinates
// (origin at the first screen's top-left, y down), the source user data field (field 42), which the
// program's own synthetic events set to its tag, and the time it was posted in nanoseconds of uptime.
struct QuartzEventFields {
    Point location;
    int64_t sourceUserData = 0;
    uint64_t timestamp = 0;

    bool operator==(const QuartzEventFields&) const = default;
};

// The phase of a gesture's scroll events, and of the momentum after it.
enum class EventPhase : uint32_t {
    none = 0,
    began = 1,
    stationary = 2,
    changed = 4,
    ended = 8,
    cancelled = 16,
    mayBegin = 32,
};

struct Event {
    EventType type = EventType::mouseMoved;
    // Seconds on the event clock (the runtime's clock as the world reads it).
    double timestamp = 0;
    // The window the event belongs to; 0 for none.
    WindowNumber windowNumber = 0;
    Point locationInWindow;
    Point locationOnScreen;
    // `ModifierFlag` bits (application.h).
    uint64_t modifierFlags = 0;
    int clickCount = 0;
    // 0 left, 1 right, 2 and up the other buttons.
    int buttonNumber = 0;

    uint16_t keyCode = 0;
    std::string characters;
    std::string charactersIgnoringModifiers;
    bool isARepeat = false;

    double scrollingDeltaX = 0;
    double scrollingDeltaY = 0;
    bool hasPreciseScrollingDeltas = false;
    EventPhase phase = EventPhase::none;
    EventPhase momentumPhase = EventPhase::none;
    // A mouse-down that made its window key: AppKit delivers it only to views that accept the first mouse.
    bool isFirstMouse = false;

    // None for an event made inside the program that never passed through the window server.
    std::optional<QuartzEventFields> quartz;

    bool isMouseDown() const { return type == EventType::leftMouseDown || type == EventType::rightMouseDown; }
    bool isMouseUp() const { return type == EventType::leftMouseUp || type == EventType::rightMouseUp; }
    bool isKey() const { return type == EventType::keyDown || type == EventType::keyUp; }

    bool operator==(const Event&) const = default;
};

}  // namespace ombrix
