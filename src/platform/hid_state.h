// The HID system's event state: what the hardware did last, whoever's events they were
// (CGEventSourceButtonState, CGEventSourceSecondsSinceLastEventType and CGEventSourceFlagsState with the
// HID system state), and the uptime clock that event timestamps use.
//
// Any thread. The state counts the person's input and the events posted at the HID tap alike; events
// posted at the session tap or to a process do not count.
#pragma once

#include <cstdint>

namespace ombrix {

// Quartz event types, as the HID state counts them (CGEventType).
namespace HIDEventType {
inline constexpr uint32_t leftMouseDown = 1;
inline constexpr uint32_t leftMouseUp = 2;
inline constexpr uint32_t rightMouseDown = 3;
inline constexpr uint32_t rightMouseUp = 4;
inline constexpr uint32_t mouseMoved = 5;
inline constexpr uint32_t leftMouseDragged = 6;
inline constexpr uint32_t rightMouseDragged = 7;
inline constexpr uint32_t keyDown = 10;
inline constexpr uint32_t keyUp = 11;
inline constexpr uint32_t flagsChanged = 12;
inline constexpr uint32_t scrollWheel = 22;
inline constexpr uint32_t otherMouseDown = 25;
inline constexpr uint32_t otherMouseUp = 26;
inline constexpr uint32_t otherMouseDragged = 27;
}  // namespace HIDEventType

// Mouse buttons (CGMouseButton).
enum class HIDMouseButton : uint32_t { left = 0, right = 1, center = 2 };

class HIDState {
public:
    virtual ~HIDState() = default;

    // Whether the button is down now.
    virtual bool buttonState(HIDMouseButton button) const = 0;
    // Seconds since the last event of the type. macOS may answer a negative number or one that is not a
    // number; callers must not trust either.
    virtual double secondsSinceLastEventType(uint32_t eventType) const = 0;
    // The modifier flags held now, every bit (Caps Lock and Fn included).
    virtual uint64_t flagsState() const = 0;
    // Nanoseconds of uptime (CLOCK_UPTIME_RAW), the clock of event timestamps; it stops while the Mac
    // sleeps.
    virtual uint64_t uptimeNanoseconds() const = 0;
};

}  // namespace ombrix
