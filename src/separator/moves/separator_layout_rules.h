// The rules read as members of one reading of the bar (`SeparatorLayout`): which icons may move, their
// frames by key, whether hidden icons show, what crossed the divider between two readings, whether the
// bar settled after the divider changed, and the layout's one-line text for diagnostics.
//
// The layout itself is a value of the menu bar reading, which knows nothing of sides and moves; these
// rules build on the divider's geometry (separator_policy.h), so they live here as free functions over
// it. All pure, any thread. Wherever a key repeats, the first item with that key is the one that counts.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "menubar/separator_layout.h"
#include "separator/moves/separator_move.h"
#include "separator/moves/separator_policy.h"

namespace ombrix {

// A usable frame, neither fixed nor pinned.
bool isMovable(const SeparatorLayout::Item& item);

// The first item with `key`, or null.
const SeparatorLayout::Item* firstItem(const SeparatorLayout& layout, const std::string& key);

// For an icon: the frame of the first item with its key when that item is movable (a later item with the
// same key is not consulted); for the chevron: its frame when usable. None otherwise.
std::optional<Rect> movableFrame(const SeparatorLayout& layout, const SeparatorMove::Subject& subject);

// Key to frame of every item with a usable frame, fixed and pinned ones included; the first item of a
// repeated key wins.
std::map<std::string, Rect> framesByKey(const SeparatorLayout& layout);

// Some movable icon left of the drawn divider's right edge is on a display.
bool showsHiddenItem(const SeparatorLayout& layout);
// The same, not counting the items with `key`.
bool showsOtherHiddenItem(const SeparatorLayout& layout, const std::string& key);

// The movable icons that changed sides from `before` to `after`, in `after`'s order, each with its
// side in `after`. Empty unless both readings have a drawn divider.
std::vector<SeparatorPolicy::Crossing> crossings(const SeparatorLayout& before, const SeparatorLayout& after);

// Whether something crossed to the wrong side since `before`: the chevron went to the hidden side, or a
// movable icon now on the wrong side (by `hiddenIDs`, compared lower-cased; "" never hides) was not in
// `before` or lay on its wanted side there.
bool hasCrossing(const SeparatorLayout& before, const SeparatorLayout& after,
                 const std::set<std::string>& hiddenIDs);

// The settle test after expanding: the divider is expanded, grew and kept its right edge, and no icon
// that was on the hidden side in `before` still shows where it was (1 point of slack).
bool hiddenSideSettled(const SeparatorLayout& now, const SeparatorLayout& before);
// The settle test after collapsing or narrowing: the divider is drawn and not expanded, kept its right
// edge, and every icon that was off every display in `before` came into view or moved.
bool shownItemsSettled(const SeparatorLayout& now, const SeparatorLayout& before);

// One line for diagnostics, for example "separator x -9812 w 10000, chevron right, 5 items on the hidden
// side, 7 on the shown side, 2 fixed, 0 pinned, 1 not drawn". The divider's x and width are rounded
// half away from zero.
std::string summary(const SeparatorLayout& layout);

}  // namespace ombrix
