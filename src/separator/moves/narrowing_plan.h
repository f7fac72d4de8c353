// SeparatorPolicy's narrowing and peek plans.
//
// To move icons to the hidden side while hiding is on, the divider can collapse for a moment (every
// hidden icon shows) or narrow to a computed length, which keeps the hidden icons beyond the screen edge
// but leaves room to drop icons on it, or to bring one hidden icon into view for a peek. Narrowing is
// tried first; a refused plan comes back as a short lower-case reason the mechanism logs before it
// collapses instead. Also here: whether a narrowing took effect and brought the peeked icon into view
// alone, and the points of the peek's ⌘-drag and direct move beside the chevron.
//
// The menus frame is the frontmost app's menus at the left of the bar (none when it could not be read);
// the notch areas are the displays' camera housings. Pure functions over values; any thread or task.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "menubar/separator_layout.h"
#include "separator/moves/move_planning.h"
#include "separator/moves/separator_move.h"

namespace ombrix::SeparatorPolicy {

// The divider's drawn width exceeds its length by this much; also the room kept beside the menus and
// beside the peeked icon, and the reach of the apply's drop span left of the display.
inline constexpr double kLengthInset = 16;

// The apply's plan: the length to give the divider, where ⌘-drags to the hidden side release while it
// is narrowed, and the divider's right edge when planned (the narrowed divider must keep it).
struct NarrowingPlan {
    double length = 0;
    double dropX = 0;
    double separatorMaxX = 0;

    bool operator==(const NarrowingPlan&) const = default;
};

// The peek's plan: the length and the right edge it must keep.
struct PeekNarrowingPlan {
    double length = 0;
    double separatorMaxX = 0;

    bool operator==(const PeekNarrowingPlan&) const = default;
};

// A plan, or the reason it was refused.
template <typename Plan>
using PlanOrRefusal = std::variant<Plan, std::string>;

// The display holding the divider's right end (probed 1 point inside it, at its middle height); none
// when the divider is not drawn, no display holds the probe, or another display starts left of it at
// the bar's height (narrowing would then leave the hidden icons on that display).
std::optional<Rect> narrowingDisplay(const SeparatorLayout& layout);

// The apply's plan for `moves`, or the first reason against it. A refusal for the menus reaching the
// drop point writes both x values as whole numbers truncated toward zero ("nan", "inf" or "-inf" for a
// value that is not finite).
PlanOrRefusal<NarrowingPlan> narrowing(const SeparatorLayout& layout, const std::vector<SeparatorMove>& moves,
                                       const std::optional<Rect>& menus, const std::vector<Rect>& notches);

// The peek's plan for the icon with `key`, or the first reason against it.
PlanOrRefusal<PeekNarrowingPlan> peekNarrowing(const SeparatorLayout& layout, const std::string& key,
                                               const std::optional<Rect>& menus,
                                               const std::vector<Rect>& notches);

// The narrowing took effect: the divider is drawn `length` + 16 wide and ends at `rightEdgeX`, each
// within 2 points.
bool isAtMaxX(const Rect& separator, double length, double rightEdgeX);

// During the ⌘-drags: a narrowed divider whose right end moved is narrowed anew only when the length it
// needs now differs from the one it was given by more than a point.
bool needsNarrowingAnew(double neededLength, double narrowedLength);

// After a peek's narrowing: it took effect, the icon with `key` shows on the hidden side right of the
// menus, and no other hidden icon shows.
bool cameIntoViewAlone(const std::string& key, const SeparatorLayout& layout, double length,
                       double rightEdgeX, const Rect& menus);

// The ⌘-drag that puts a hidden icon right of the divider, beside the chevron; none when it cannot be
// made or its press or release lies on no display.
std::optional<SeparatorMove> peekDrag(const std::string& key, const SeparatorLayout& layout);

// A direct move of a hidden icon to the chevron's left edge (or the divider's top right corner when the
// chevron is not right of the divider); none when the end lies on no display.
std::optional<Aim> peekDirectMove(const std::string& key, const SeparatorLayout& layout);

}  // namespace ombrix::SeparatorPolicy

namespace ombrix {

// The peeked icon stands where it can be opened: the divider is expanded, the icon and the chevron are
// right of it and in view, and no hidden icon shows.
bool isPeekInPlace(const SeparatorLayout& layout, const std::string& key);

}  // namespace ombrix
