// SeparatorPolicy's move planning: which icons an apply must move across the divider, in which order,
// and where each ⌘-drag or direct move presses and releases; and whether the bar settled after the
// direct moves.
//
// Before expanding, the divider needs every icon that must hide on its left and every other icon, and
// the program's own chevron, on its right. The planner walks the layout greedily and imitates on it what
// each move will do to the bar (`applying`), so later moves are planned where the icons will be, not
// where they were. The chevron goes first, then owner by owner, nearest the divider's middle first.
// Identifiers that must hide are bundle identifiers and "system:" unit identifiers, compared with each
// item's `bundleID` lower-cased; "" never hides.
//
// Pure functions over values: no state, no logging, no failure; any thread or task.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "menubar/separator_layout.h"
#include "separator/moves/separator_move.h"
#include "separator/moves/separator_side.h"

namespace ombrix::SeparatorPolicy {

// A drag across the divider releases this far beyond its edge, at its middle height.
inline constexpr double kDropOffset = 6;
// The time after a mismatch in which the bar may still be catching up with the direct moves.
inline constexpr double kDirectSettleLimit = 0.3;

using SubjectSet = std::unordered_set<SeparatorMove::Subject>;

// The next ⌘-drag to make, and the planned subjects before it that cannot be dragged now (all of them
// when there is no drag), in plan order, leaving out those passed over.
struct NextDrag {
    std::optional<SeparatorMove> drag;
    std::vector<SeparatorMove::Subject> unreachable;

    bool operator==(const NextDrag&) const = default;
};

// Where a direct move presses and where it aims.
struct Aim {
    Point start;
    Point end;

    bool operator==(const Aim&) const = default;
};

enum class DirectSettle { settled, waitMore, notSettled };

// An owner (a lower-cased `bundleID`) and the side its misplaced icons must reach.
struct OwnerSide {
    std::string owner;
    SeparatorSide side = SeparatorSide::left;

    bool operator==(const OwnerSide&) const = default;
};

// The moves an apply needs, in the order to make them. Nothing when the divider is not drawn. The
// points are taken on the changing layout, with no display check.
std::vector<SeparatorMove> plannedMoves(const SeparatorLayout& layout,
                                        const std::set<std::string>& hiddenIDs);

// Of the owners in `wanted` (lower-cased `bundleID` to the side it must reach), the one whose nearest
// misplaced icon lies nearest the divider's middle; on a tie the identifier that sorts first. None when no
// owner has a misplaced icon.
std::optional<OwnerSide> nextOwner(const std::map<std::string, SeparatorSide>& wanted,
                                   const SeparatorLayout& layout);

// The owner's movable items not on `side`, in crossing order.
std::vector<SeparatorLayout::Item> misplacedItems(const std::string& owner, SeparatorSide side,
                                                  const SeparatorLayout& layout);

// Item a moves before item b: nearer the divider's middle, then by key.
bool crossingOrder(const SeparatorLayout::Item& a, const SeparatorLayout::Item& b, const Rect& separator);

// The next ⌘-drag, made from this very reading by `crossingMove` for each planned move in turn; a planned
// subject that cannot be dragged is listed unreachable and the next one tried. `leftDropX` is where a
// drag to the hidden side releases while the divider is narrowed; none otherwise.
NextDrag nextDrag(const SeparatorLayout& layout, const std::set<std::string>& hiddenIDs,
                  const SubjectSet& passOver, std::optional<double> leftDropX);

// A ⌘-drag of the subject to `destination`: from its middle to 6 points beyond the divider's edge (or to
// `leftDropX` toward the hidden side), at the divider's middle height. None when the divider is not
// drawn, the subject cannot move or is on that side already, or the press or the release lies on no
// display.
std::optional<SeparatorMove> crossingMove(const SeparatorMove::Subject& subject, SeparatorSide destination,
                                          const SeparatorLayout& layout, std::optional<double> leftDropX);

// Where a direct move of an icon aims: to the divider's left edge at its middle height toward the hidden
// side (no display check), or to its top right corner toward the shown side when a display holds it.
std::optional<Aim> directMoveAim(const SeparatorMove::Subject& subject, SeparatorSide destination,
                                 const SeparatorLayout& layout);

// The press point of a direct move of the first item with `key`: its left edge when it is in view, else
// `targetX` less its width, 1 point below the top of the display under that x.
std::optional<Point> directMoveDrop(const std::string& key, const SeparatorLayout& layout, double targetX);

// Whether the bar has caught up with the direct moves: the subjects still to move (`remaining`) must be
// those meant for ⌘-drags (`expected`), or those and the one whose direct move was stopped (`allowed`).
// Without a time to measure from the answer is settled.
DirectSettle settledAfterDirectMoves(const SubjectSet& expected, const SubjectSet& remaining,
                                     std::optional<double> secondsElapsed, double minimumWait,
                                     const std::optional<SeparatorMove::Subject>& allowed);

}  // namespace ombrix::SeparatorPolicy

namespace ombrix {

// The layout expected after `move`: the subject lands just beyond the divider, the divider shifts by the
// subject's width, and so does everything strictly between the subject and the divider's right edge
// (the chevron too, when an icon moves). Unchanged when the subject cannot move or is on the destination
// side already.
SeparatorLayout applying(const SeparatorLayout& layout, const SeparatorMove& move);

}  // namespace ombrix
