// SeparatorPolicy: the divider's geometry rules, over one or two readings of the bar
// (`SeparatorLayout`, top-left screen coordinates, points as doubles).
//
// Every function is pure: it reads its arguments, keeps no state, logs nothing and never fails; any
// thread may call it. A rect "counts" only when it is finite, an icon only when its frame is usable
// (finite, width and height above 0). The side rule is the heart of it all: a frame lies on the left
// (hidden) side when its midX is below the divider's maxX, on the right (shown) side otherwise. It is
// the divider's right edge that decides, never its middle, because the divider grows leftward when it
// expands and its right edge is what stays put.
//
// The planning, narrowing, quiet and verification rules are in the headers beside this one; the rules
// read as members of a layout are in separator_layout_rules.h.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "menubar/separator_layout.h"
#include "runtime/geometry.h"
#include "separator/moves/separator_move.h"
#include "separator/moves/separator_side.h"

namespace ombrix::SeparatorPolicy {

// Control Center's owner identifier, lower-cased, and the Accessibility identifiers of its two icons
// that never move (its own icon and the clock); the bar reader marks those items fixed.
inline constexpr std::string_view controlCenterID = "com.apple.controlcenter";
const std::set<std::string>& fixedMenuExtras();

// The width from which the divider counts as expanded; expanded it is 10000 points long.
inline constexpr double kExpandedWidth = 1000;

// The identifiers that must hide as the rules compare them: lower-cased (the default case mapping, no
// locale), the empty identifier left out so that an item without an owner never hides.
std::set<std::string> hiddenSet(const std::set<std::string>& hiddenIDs);

// --- Rect tests -------------------------------------------------------------------------------------

// Not the null or the infinite rect, and all four edges finite.
bool isFinite(const Rect& rect);
bool hasHeight(const Rect& rect);
bool isUsable(const Rect& rect);
bool isExpandedFrame(const Rect& rect);

// The intersection of `rect` with some display has a positive width and height; false without
// displays. A rect that only touches a display's edge is not on it.
bool isOnScreen(const Rect& rect, const std::vector<Rect>& displays);
// The first display that `rect` overlaps with a positive width and height, or none.
std::optional<Rect> firstOverlappedDisplay(const Rect& rect, const std::vector<Rect>& displays);
// Some display contains the point (half-open on the far edges).
bool anyDisplayContains(const std::vector<Rect>& displays, Point point);

// The side rule for one frame against the divider's frame.
SeparatorSide sideOf(const Rect& frame, const Rect& separator);

// Whether the subject (the first item with its key, or the chevron) is on `side`; none when the divider
// is not finite or has no height, no item has the key, or the subject's frame is not usable. Fixed and
// pinned items are judged like any other.
std::optional<bool> isOn(const SeparatorMove::Subject& subject, SeparatorSide side,
                         const SeparatorLayout& layout);

// Why the program's own chevron cannot do its job, or none: "our chevron has no frame", "our chevron is
// on the hidden side", "our chevron is on no display", the first that applies.
std::optional<std::string> ownChevronProblem(const std::optional<Rect>& chevron,
                                             const std::optional<Rect>& separator,
                                             const std::vector<Rect>& displays);

// A window no wider than half and no taller than three quarters of the display its top middle lies on
// (1 point of slack above the display): a menu or popover of an app.
bool isPopoverSized(const Rect& window, const std::vector<Rect>& displays);
// A window at least 20 points tall, at most half a display wide, whose top lies on a display between the
// bar's bottom and 40 points below it, reaching below the bar: an open popover hanging from an icon.
bool hangsFromBar(const Rect& window, const std::vector<Rect>& displays, double barHeight);

// --- Between two readings ---------------------------------------------------------------------------

// An icon that changed sides between two readings, with the side it is on in the later one.
struct Crossing {
    std::string key;
    SeparatorSide side = SeparatorSide::left;

    bool operator==(const Crossing&) const = default;
};

// The side each owner's icons crossed to; an owner whose icons crossed both ways is left out, and so is a
// crossing whose key maps to no owner. A later crossing of the same owner to the same side overwrites.
std::map<std::string, SeparatorSide> sidesByOwner(
    const std::vector<Crossing>& crossings,
    const std::function<std::optional<std::string>(const std::string& key)>& ownerOf);

// The keys of icons in view inside the expanded divider's span, or right of it after lying on the
// hidden side in `before`; empty unless the divider in `now` is expanded. Pinned icons count; fixed
// ones and those in `leaveOut` do not.
std::set<std::string> keysInSpan(const SeparatorLayout& now, const std::optional<SeparatorLayout>& before,
                                 const std::set<std::string>& leaveOut);

// Whether the pin of `key` has gone stale against a fresh reading, so the mechanism drops it: true
// without a frame for the key, off every display while the divider is expanded, or right of a drawn
// divider that is not expanded; false while the pinned icon still shows on the hidden side.
bool isShown(const std::string& key, const std::map<std::string, Rect>& frames,
             const SeparatorLayout& layout);

// The right edges agree within 2 points; true when `b` is not finite or has no height.
bool sameMaxX(const Rect& a, const Rect& b);
// The divider is expanded now, grew by more than 1 point since `before` (when that had a height) and
// kept its right edge.
bool sameSeparator(const Rect& now, const Rect& before);

}  // namespace ombrix::SeparatorPolicy
