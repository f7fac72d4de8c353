// Where the window server puts status windows in one menu bar: the rules, as pure functions.
//
// Items lie right to left from the bar's right end, each window abutting the next; the caller passes
// them in that order (the fixed system items first, then the others by preferred position). An item is
// drawn only where it fits: right of the front app's menus, clear of the camera housing, and on the
// display. An item that is not drawn keeps the frame it would have, so it stays in the window list.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/geometry.h"

namespace ombrix::StatusBarLayout {

// Space on each side of a status item's content inside its window.
inline constexpr double kItemPadding = 8;
// The width of a built-in symbol picture.
inline constexpr double kSymbolWidth = 16;
// The advance of one character of a status item's title (the menu bar font, 14 pt).
inline constexpr double kTitleAdvance = 7.5;
// Between a picture and a title drawn beside it.
inline constexpr double kPictureTitleGap = 4;
// Between the last status item and the display's right edge.
inline constexpr double kRightInset = 6;

// Points taken by a title in the menu bar font.
double titleWidth(std::string_view title);

// A status window's width. A fixed length gives length + both paddings; a variable length is as wide
// as the content (picture, title or both) plus both paddings.
double windowWidth(double length, double pictureWidth, std::string_view title);

struct Bar {
    Rect display;               // the display's bounds, window-server coordinates
    double height = 24;         // the menu bar's height
    std::optional<Rect> notch;  // the camera housing's gap
    double menusMaxX = 0;       // the right end of the front app's menus
};

struct Entry {
    double width = 0;
    // Control Center and the clock: always drawn where they are.
    bool isFixed = false;
    // Kept beside the fixed items whenever its own place would leave it undrawn.
    bool isPinned = false;
};

struct Placement {
    Rect frame;
    bool isOnScreen = false;
};

// One placement per entry, in the entries' order (right to left). A pinned entry that its place would
// leave undrawn is drawn left of the fixed entries instead, and the others keep their order.
std::vector<Placement> layout(const Bar& bar, const std::vector<Entry>& rightToLeft);

}  // namespace ombrix::StatusBarLayout
