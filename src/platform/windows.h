// The program's windows: making them, the key window, and the state of the pointer and the event being
// handled.
//
// Main thread only, except `mouseLocation` and `pressedMouseButtons`, which any thread may read. The
// current event is the event whose handling is under way (`NSApp.currentEvent`): set while a window's
// event handler or a monitor runs, none between events.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/event.h"
#include "platform/popover.h"
#include "platform/window.h"
#include "runtime/geometry.h"

namespace ombrix {

// What the program can ask about one of its own windows by number (an event names its window so).
struct OwnWindowInfo {
    uint64_t styleMask = 0;
    // Its parent windows, nearest first.
    std::vector<WindowNumber> parents;

    bool operator==(const OwnWindowInfo&) const = default;
};

class Windows {
public:
    virtual ~Windows() = default;

    // A new window, not shown, with its content at `contentRect` (Cocoa).
    virtual std::shared_ptr<Window> makeWindow(const Rect& contentRect, uint64_t styleMask) = 0;
    // A new popover, not shown (see popover.h).
    virtual std::shared_ptr<Popover> makePopover() = 0;
    // One of the program's shown windows by number; none for another app's window or an unknown number.
    virtual std::optional<OwnWindowInfo> ownWindow(WindowNumber number) const = 0;
    // The program's key window, when it has one.
    virtual std::shared_ptr<Window> keyWindow() const = 0;
    virtual std::optional<Event> currentEvent() const = 0;
    // The pointer, Cocoa (`NSEvent.mouseLocation`).
    virtual Point mouseLocation() const = 0;
    // Bit 0 left, bit 1 right (`NSEvent.pressedMouseButtons`).
    virtual uint64_t pressedMouseButtons() const = 0;
};

}  // namespace ombrix
