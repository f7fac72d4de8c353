// StatusWindow: a status-level window of the window list (every menu bar icon is drawn in one), and the
// geometric tests that decide whether such a window sits in a menu bar, whether two readings of the bar
// are the same, and which window draws a known rectangle.
//
// All rectangles are window-server coordinates (top-left origin, y down). `bars` is always the list of
// display rectangles; a display's menu bar is the row along its top edge. Everything here is a pure
// value or function, callable from any thread; reading the list asks the window list, which is
// thread-safe too.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/window_list.h"
#include "runtime/geometry.h"

namespace ombrix {

struct StatusWindow {
    uint32_t id = 0;          // "kCGWindowNumber"
    pid_t ownerPID = 0;       // "kCGWindowOwnerPID"
    Rect frame;               // "kCGWindowBounds"
    bool isOnScreen = false;  // "kCGWindowIsOnscreen"; false when missing

    // The window level of status items.
    static int level(const WindowList& windowList);
    // Every status window of the list, in the window server's order; empty when the list cannot be read.
    static std::vector<StatusWindow> all(const WindowList& windowList);
    // Every status window of the list; none when the list cannot be read.
    static std::optional<std::vector<StatusWindow>> read(const WindowList& windowList);
    // One entry of the list as a status window: none at another level or without a number, an owner or
    // bounds.
    static std::optional<StatusWindow> make(const WindowInfo& info, int statusLevel);

    // On screen, 1 to 50 points high, and in some bar's row (overlapping it horizontally, top within 2
    // points of the bar's top). False with no bars.
    bool isInMenuBar(const std::vector<Rect>& bars) const;
    // `isInMenuBar` and not under any of `outside` (the notch gaps) at its horizontal middle.
    bool isInMenuBar(const std::vector<Rect>& bars, const std::vector<Rect>& outside) const;
    // Whether the window can be a status item of some menu bar: item-sized and either in a bar's row
    // while on screen, pushed off every display, or level with a bar's top beside it.
    bool isItemCandidate(const std::vector<Rect>& bars) const;

    // No bar's row holds `rect`, but some bar's top is within 2 points of its top.
    static bool isBesideBars(const Rect& rect, const std::vector<Rect>& bars);
    // The ids of the candidates, left to right (equal left edges by id).
    static std::vector<uint32_t> inMenuBar(const std::vector<StatusWindow>& windows,
                                           const std::vector<Rect>& bars);
    // Same count, and every window of `a` has one of the same id and on-screen state in `b` whose
    // frame is within 1 point on each of x, y, width and height.
    static bool sameFrames(const std::vector<StatusWindow>& a, const std::vector<StatusWindow>& b);
    // The window that draws a known rectangle (within 2 points of its left edge and width), preferring
    // windows in a bar, then the least distance, then the lower id.
    static std::optional<StatusWindow> window(const std::optional<Rect>& at,
                                              const std::vector<StatusWindow>& in,
                                              const std::vector<Rect>& bars);

    bool operator==(const StatusWindow&) const = default;
};

}  // namespace ombrix
