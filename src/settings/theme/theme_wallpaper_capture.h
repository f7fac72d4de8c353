// The screen capture of the desktop picture behind the theme preview: one screenshot of the window that
// draws the desktop picture of a display, cut to a region.
//
// `capture` is a task on the main thread; every call of the capture service runs on the queue it is
// handed, and the task checks for cancellation before each window it tries. The windows are tried in
// the order the wallpaper rules rank them; a window whose shot fails or comes out blank hands over to
// the next, and the failure of the last one is the capture's.
#pragma once

#include <memory>
#include <string_view>
#include <variant>

#include "menubar/os_version_flags.h"
#include "platform/displays.h"
#include "runtime/geometry.h"
#include "runtime/image.h"
#include "runtime/task.h"

namespace ombrix {

class Permissions;
class ScreenCapture;
class SerialQueue;

namespace ThemeWallpaperCapture {

// Why a capture failed; each reason has its text for the log.
enum class Failure {
    notPermitted,
    contentUnavailable,
    displayNotFound,
    windowNotFound,
    captureFailed,
    blank,
};

constexpr std::string_view logText(Failure failure) {
    switch (failure) {
        case Failure::notPermitted:
            return "not permitted";
        case Failure::contentUnavailable:
            return "no content";
        case Failure::displayNotFound:
            return "no display";
        case Failure::windowNotFound:
            return "no candidate";
        case Failure::captureFailed:
            return "error";
        case Failure::blank:
            return "blank";
    }
    return "error";
}

// The screenshot and its pixels per point.
struct Shot {
    Image image;
    double scale = 2;
};
// The task was cancelled before it was done.
struct Cancelled {};
using Result = std::variant<Shot, Failure, Cancelled>;

struct Services {
    std::shared_ptr<ScreenCapture> screenCapture;
    std::shared_ptr<Permissions> permissions;
    std::shared_ptr<SerialQueue> queue;
    // The window level of the desktop, and the running macOS the ranking depends on.
    int64_t desktopLevel = 0;
    OSVersionFlags osVersion;
};

// The region `sourceRect` (points from the display's top-left corner) of the desktop picture of
// `displayID`.
Task<Result> capture(Services services, DisplayID displayID, Rect sourceRect);

}  // namespace ThemeWallpaperCapture

}  // namespace ombrix
