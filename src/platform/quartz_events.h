// Quartz Event Services: making synthetic mouse and keyboard events, setting their fields, and posting
// them at the HID event tap, the session event tap or to one process; reading the pointer from a fresh
// event; warping the pointer and associating mouse and cursor again; hiding and showing the cursor on
// the main display.
//
// An event is a value here (`QuartzEvent`), made by the service and changed by the caller before it is
// posted: its type, location (global coordinates, origin at the first screen's top-left, y down),
// flags (the bits of `ModifierFlag`, application.h), timestamp (uptime nanoseconds) and integer fields by
// number.
//
// Posting at the HID tap acts as hardware would: the pointer moves, the HID state (hid_state.h) counts
// the event, and a Command flag on a press stays set in the flags state until a flags-changed event
// clears it. Events posted at the session tap reach the top-most window at their point; events posted
// to a process reach that process only. Neither counts in the HID state.
//
// Any thread, except `hideCursor` and `showCursor`, which belong to the main thread. Making an event can
// fail (the answer is then none); posting a made event cannot.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <map>
#include <optional>

#include "runtime/geometry.h"

namespace ombrix {

// Event field numbers (CGEventField). 51, 52, 102 and 103 have no public name.
namespace QuartzEventField {
inline constexpr uint32_t mouseEventNumber = 0;
inline constexpr uint32_t mouseEventClickState = 1;
inline constexpr uint32_t sourceUserData = 42;
inline constexpr uint32_t windowUnderPointer = 51;
inline constexpr uint32_t windowOwnerConnection = 52;
inline constexpr uint32_t windowUnderMousePointer = 91;
inline constexpr uint32_t windowUnderMousePointerThatCanHandle = 92;
inline constexpr uint32_t field102 = 102;
inline constexpr uint32_t field103 = 103;
}  // namespace QuartzEventField

enum class QuartzEventTap { hid, session };

// Where an event is made from: no source, or a source with the HID system state.
enum class QuartzEventSource { none, hidSystemState };

struct QuartzEvent {
    uint32_t type = 0;  // CGEventType (hid_state.h names them)
    Point location;
    uint64_t flags = 0;
    uint64_t timestamp = 0;
    QuartzEventSource source = QuartzEventSource::none;
    // Keyboard events: the virtual key code and whether the key went down.
    uint16_t keyCode = 0;
    bool keyDown = false;
    std::map<uint32_t, int64_t> fields;

    int64_t field(uint32_t number) const {
        auto it = fields.find(number);
        return it == fields.end() ? 0 : it->second;
    }
    void setField(uint32_t number, int64_t value) { fields[number] = value; }

    bool operator==(const QuartzEvent&) const = default;
};

class QuartzEvents {
public:
    virtual ~QuartzEvents() = default;

    // CGEventCreateMouseEvent for the left button.
    virtual std::optional<QuartzEvent> makeMouseEvent(QuartzEventSource source, uint32_t type, Point at) = 0;
    // CGEventCreateKeyboardEvent.
    virtual std::optional<QuartzEvent> makeKeyboardEvent(QuartzEventSource source, uint16_t keyCode,
                                                         bool keyDown) = 0;
    // CGEventCreate(NULL): an empty event carrying the pointer's location.
    virtual std::optional<QuartzEvent> makeEvent() = 0;
    virtual void post(QuartzEventTap tap, const QuartzEvent& event) = 0;
    // CGEventPostToPid.
    virtual void postToPid(pid_t pid, const QuartzEvent& event) = 0;
    // CGWarpMouseCursorPosition: moves the pointer without events.
    virtual void warpPointer(Point to) = 0;
    // CGAssociateMouseAndMouseCursorPosition.
    virtual void associateMouseAndCursor(bool associated) = 0;
    // CGDisplayHideCursor and CGDisplayShowCursor on the main display: true when the call succeeded.
    virtual bool hideCursor() = 0;
    virtual bool showCursor() = 0;
};

}  // namespace ombrix
