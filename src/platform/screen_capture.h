// Screen capture: the shareable content of the screen and single screenshots of a window or a display.
//
// Shaped after ScreenCaptureKit's one-shot interface: a content fetch lists windows, displays and running
// applications; a content filter names one window (independent of the desktop) or one display less some
// applications' windows; a screenshot of a filter comes back as an image at the configured pixel size,
// or as an error with its domain, code and description. Screen Recording permission is read through
// `Permissions`; without it every call here fails.
//
// Thread-safe. Every call blocks until its answer and may be made from any thread.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/displays.h"
#include "runtime/geometry.h"
#include "runtime/image.h"

namespace ombrix {

struct ShareableApplication {
    std::string bundleIdentifier;  // empty when it has none
    std::string applicationName;
    pid_t processID = 0;

    bool operator==(const ShareableApplication&) const = default;
};

struct ShareableWindow {
    uint32_t windowID = 0;
    std::optional<std::string> title;
    std::optional<ShareableApplication> owningApplication;  // none for the window server's own windows
    bool isOnScreen = false;
    Rect frame;  // global top-left points
    int windowLayer = 0;

    bool operator==(const ShareableWindow&) const = default;
};

struct ShareableDisplay {
    DisplayID displayID = 0;
    Rect frame;  // global top-left points

    bool operator==(const ShareableDisplay&) const = default;
};

struct ShareableContent {
    std::vector<ShareableWindow> windows;
    std::vector<ShareableDisplay> displays;
    std::vector<ShareableApplication> applications;
};

// An error of the capture service.
struct ScreenCaptureError {
    std::string domain;
    int code = 0;
    std::string localizedDescription;

    bool operator==(const ScreenCaptureError&) const = default;
};

// The capture service's own error domain and the codes the system tells apart.
inline constexpr std::string_view kStreamErrorDomain = "SCStreamErrorDomain";
// The person (or the system on their behalf) declined the capture.
inline constexpr int kStreamErrorUserDeclined = -3801;
// A window that is not on screen cannot be pictured on this system.
inline constexpr int kStreamErrorWindowRefused = -3811;

// What a screenshot shows.
struct ContentFilter {
    enum class Kind { window, display };
    Kind kind = Kind::window;
    // For `window`: the one window, without the desktop around it.
    uint32_t windowID = 0;
    // For `display`: the display, less every window of these applications' processes.
    DisplayID displayID = 0;
    std::vector<pid_t> excludedProcesses;
    bool includesMenuBar = true;

    static ContentFilter desktopIndependentWindow(uint32_t windowID) {
        ContentFilter filter;
        filter.kind = Kind::window;
        filter.windowID = windowID;
        return filter;
    }
    static ContentFilter display(DisplayID displayID, std::vector<pid_t> excludedProcesses) {
        ContentFilter filter;
        filter.kind = Kind::display;
        filter.displayID = displayID;
        filter.excludedProcesses = std::move(excludedProcesses);
        return filter;
    }
};

struct ScreenshotConfiguration {
    int width = 1;  // pixels
    int height = 1;
    bool showsCursor = false;
    bool ignoresShadowsSingleWindow = false;
    // The area of the display to picture, in points from the display's top-left; none: all of it.
    std::optional<Rect> sourceRect;
    bool bestResolution = true;
};

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    // The windows (only those on screen when asked), displays and running applications.
    virtual std::variant<ShareableContent, ScreenCaptureError> shareableContent(bool excludingDesktopWindows,
                                                                                bool onScreenWindowsOnly) = 0;
    // Pixels per point of what the filter shows; 0 when the service does not know.
    virtual double pointPixelScale(const ContentFilter& filter) const = 0;
    virtual std::variant<Image, ScreenCaptureError> captureImage(
        const ContentFilter& filter, const ScreenshotConfiguration& configuration) = 0;
};

}  // namespace ombrix
