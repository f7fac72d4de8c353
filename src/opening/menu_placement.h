// MenuPlacement: the geometry that judges where an opened menu or window landed.
//
// When the opener has pressed or clicked a hidden icon, what opens may land under the icon just below
// the menu bar, beyond a screen edge (the icon sat among the hidden ones), far along the bar (the app
// placed it itself) or on no display at all. The opener, the hold that keeps an icon revealed, the
// landing checks and the notification revealer judge such places with these rules.
//
// Every rectangle is in window-server coordinates (origin at the top-left corner of the first display,
// y down). A rectangle holds a point on its near edges and not on its far ones. "Null" is
// `Rect::null()`; "empty" is null or without positive width and height.
//
// Pure functions of their arguments; any thread.
#pragma once

#include <optional>
#include <vector>

#include "menubar/status_window.h"
#include "runtime/geometry.h"

namespace ombrix::MenuPlacement {

// One screen: its frame and the menu bar strip at its top.
struct Display {
    Rect frame;
    Rect bar;

    bool operator==(const Display&) const = default;
};

// Where a menu landed.
struct Verdict {
    enum class Kind {
        awayFromBar,   // its top is not just below its display's menu bar; `gap` says how far
        atItem,        // below the bar and near the icon, or no icon frame to compare
        offDisplay,    // no display holds it
        awayFromItem,  // below the bar, but more than `kItemReach` left or right of the icon
    };

    Kind kind = Kind::atItem;
    // awayFromBar: from the bar's bottom down to the menu's top; negative inside the bar.
    double gap = 0;

    static Verdict awayFromBar(double gap) { return {Kind::awayFromBar, gap}; }
    static Verdict atItem() { return {Kind::atItem, 0}; }
    static Verdict offDisplay() { return {Kind::offDisplay, 0}; }
    static Verdict awayFromItem() { return {Kind::awayFromItem, 0}; }

    // The gap counts only for `awayFromBar`.
    bool operator==(const Verdict& other) const {
        return kind == other.kind && (kind != Kind::awayFromBar || gap == other.gap);
    }
};

// A menu whose top lies further than this below its bar is away from the bar.
inline constexpr double kBarReach = 40;
// A menu further than this to the left or the right of its icon is away from the icon.
inline constexpr double kItemReach = 40;

// Where a menu with frame `menu` landed, against the icon's frame when one is known. Its display is the
// one whose frame (1 pt taller above and below) holds the middle of the menu's top edge, else one whose
// width holds that middle while the menu starts above the display's top and reaches below its bar.
Verdict verdict(const Rect& menu, const std::optional<Rect>& item, const std::vector<Display>& displays);

// The frame lies wholly left of every display, where icons the divider pushed off end up. False for a
// null frame and for no displays.
bool isLeftOfAllDisplays(const Rect& frame, const std::vector<Display>& displays);

// The two frames overlap horizontally by at least half the narrower width, and vertically at all.
// False when either is missing, null or empty.
bool overlapsEnough(const std::optional<Rect>& a, const Rect& b);

// The frame's centre lies in some display's menu bar strip, 1 pt taller above and below.
bool isInAnyBar(const Rect& frame, const std::vector<Display>& displays);

// The point lies on a status window that sits in a menu bar (on screen, 1 to 50 pt high, its top within
// 2 pt of a display's top), grown by 1 pt on every side. `bars` are the display bounds.
bool isOnStatusWindow(Point point, const std::vector<StatusWindow>& windows, const std::vector<Rect>& bars);

// The frame belongs to a run of adjacent frames that leads to the right to an anchor or to the target:
// its centre lies in the target (grown by 1 pt), or an anchor starts 4 pt before to 12 pt after its
// right edge at the height of its centre, or a candidate starts 4 pt before to 24 pt after it and is
// chained itself through the other candidates.
bool isChainedToAnchor(const std::optional<Rect>& frame, const std::optional<Rect>& target,
                       const std::vector<Rect>& anchors, const std::vector<Rect>& candidates);

}  // namespace ombrix::MenuPlacement
