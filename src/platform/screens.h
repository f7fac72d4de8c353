// Screens as AppKit sees them: Cocoa frames (origin at the first screen's bottom-left, y up), the
// visible frame below the menu bar, the camera housing's auxiliary areas, the backing scale.
//
// Main thread. The first screen of `screens()` drives every flip between Cocoa and window-server
// coordinates.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/displays.h"
#include "runtime/geometry.h"

namespace ombrix {

struct ScreenInfo {
    DisplayID displayID = 0;  // "NSScreenNumber"
    // Whether the device description holds "NSScreenNumber" at all; without it `displayID` means nothing.
    bool hasScreenNumber = true;
    Rect frame;         // Cocoa
    Rect visibleFrame;  // Cocoa; ends below the menu bar when the screen has one
    double safeAreaTopInset = 0;
    // The areas left and right of a camera housing, Cocoa; both absent without one.
    std::optional<Rect> auxiliaryTopLeftArea;
    std::optional<Rect> auxiliaryTopRightArea;
    double backingScaleFactor = 1;

    bool operator==(const ScreenInfo&) const = default;
};

class Screens {
public:
    virtual ~Screens() = default;
    virtual std::vector<ScreenInfo> screens() const = 0;
    // The screen with the key window, else the first.
    virtual std::optional<ScreenInfo> mainScreen() const = 0;
    // "Displays have separate Spaces": every screen has its own menu bar when true.
    virtual bool screensHaveSeparateSpaces() const = 0;
};

}  // namespace ombrix
