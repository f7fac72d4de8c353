/*
 * Implements the divider's geometry rules as free functions over SeparatorLayout readings that
 * keep no state. The rect tests build on each other: isFinite rejects null, the platform's
 * infinite rect and non-finite edges; hasHeight and isUsable add size checks; and isExpandedFrame
 * adds the width threshold. Display tests rest on overlapsWithArea, which requires a positive
 * overlap in both directions. The window classifiers place a window by its top middle, against
 * displays grown upward by one point. The two-reading helpers combine these tests with the side
 * rule.
 */
#include "separator/moves/separator_policy.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "runtime/unicode.h"
#include "separator/moves/separator_layout_rules.h"

namespace ombrix::SeparatorPolicy {

namespace {

// The platform's infinite rectangle: the largest rectangle centred on the origin. Its edges are finite,
// so it has to be recognised by itself.
constexpr double kInfiniteHalf = std::numeric_limits<double>::max() / 2;
// Width and height are the maximum double, so the edges sit at minus and plus kInfiniteHalf;
// isFinite compares the whole rect against this value exactly.
constexpr Rect kInfiniteRect(-kInfiniteHalf, -kInfiniteHalf, std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::max());

// Slack above a display's top edge for a window whose top lies on it.
constexpr double kDisplayTopSlack = 1;
// Thresholds for the window classifiers: the width as a share of the display's width, the height
// as a share of its height, and, in points, the least height and how far a window's top may lie
// below the bar.
constexpr double kPopoverMaxWidthShare = 0.5;
constexpr double kPopoverMaxHeightShare = 0.75;
constexpr double kHangingMinHeight = 20;
constexpr double kHangingReachBelowBar = 40;
// Right edges within this distance are the same edge.
constexpr double kMaxXTolerance = 2;
// The expanded divider must be this much wider than before to count as grown.
constexpr double kMinGrowth = 1;

// The display grown upward by the slack, so a window starting just above it still counts.
Rect grownUpward(const Rect& display) {
    return Rect(display.minX(), display.minY() - kDisplayTopSlack, display.width(),
                display.height() + kDisplayTopSlack);
}

// Requires a strictly positive width and height of the intersection, so rects that only share an
// edge do not overlap: a frame spanning x 0 to 10 against a display spanning x 10 to 20 gives
// width 0.
bool overlapsWithArea(const Rect& a, const Rect& b) {
    const double width = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double height = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return width > 0 && height > 0;
}

}  // namespace

const std::set<std::string>& fixedMenuExtras() {
    static const std::set<std::string> identifiers{"com.apple.menuextra.controlcenter",
                                                   "com.apple.menuextra.clock"};
    return identifiers;
}

std::set<std::string> hiddenSet(const std::set<std::string>& hiddenIDs) {
    std::set<std::string> hidden;
    for (const std::string& id : hiddenIDs) {
        if (!id.empty()) {
            hidden.insert(unicode::lowercased(id));
        }
    }
    return hidden;
}

bool isFinite(const Rect& rect) {
    // The infinite rect has finite edges, so the isfinite checks below would let it pass.
    if (rect.isNull() || rect == kInfiniteRect) {
        return false;
    }
    return std::isfinite(rect.minX()) && std::isfinite(rect.maxX()) && std::isfinite(rect.minY()) &&
           std::isfinite(rect.maxY());
}

bool hasHeight(const Rect& rect) {
    return isFinite(rect) && rect.height() > 0;
}

bool isUsable(const Rect& rect) {
    return isFinite(rect) && rect.width() > 0 && rect.height() > 0;
}

bool isExpandedFrame(const Rect& rect) {
    // A divider exactly kExpandedWidth wide already counts as expanded.
    return hasHeight(rect) && rect.width() >= kExpandedWidth;
}

std::optional<Rect> firstOverlappedDisplay(const Rect& rect, const std::vector<Rect>& displays) {
    // A null rect is never on a display, whatever coordinates it stores.
    if (rect.isNull()) {
        return std::nullopt;
    }
    for (const Rect& display : displays) {
        if (overlapsWithArea(rect, display)) {
            return display;
        }
    }
    return std::nullopt;
}

bool isOnScreen(const Rect& rect, const std::vector<Rect>& displays) {
    return firstOverlappedDisplay(rect, displays).has_value();
}

bool anyDisplayContains(const std::vector<Rect>& displays, Point point) {
    for (const Rect& display : displays) {
        if (display.contains(point)) {
            return true;
        }
    }
    return false;
}

SeparatorSide sideOf(const Rect& frame, const Rect& separator) {
    // Ties go to the right: an icon whose midX is 500 against a divider maxX of 500 is on the
    // shown side.
    return frame.midX() < separator.maxX() ? SeparatorSide::left : SeparatorSide::right;
}

std::optional<bool> isOn(const SeparatorMove::Subject& subject, SeparatorSide side,
                         const SeparatorLayout& layout) {
    if (!hasHeight(layout.separator)) {
        return std::nullopt;
    }
    // Starts from the chevron's frame and replaces it for an item, so the single usability check
    // below serves both kinds of subject.
    Rect frame = layout.chevron;
    if (!subject.isChevron()) {
        const SeparatorLayout::Item* item = firstItem(layout, subject.key);
        if (item == nullptr) {
            return std::nullopt;
        }
        frame = item->frame;
    }
    if (!isUsable(frame)) {
        return std::nullopt;
    }
    return sideOf(frame, layout.separator) == side;
}

std::optional<std::string> ownChevronProblem(const std::optional<Rect>& chevron,
                                             const std::optional<Rect>& separator,
                                             const std::vector<Rect>& displays) {
    // The checks run in a fixed order and only the first that fails is reported; the hidden-side
    // check is skipped when no divider with a height is given.
    if (!chevron || !isUsable(*chevron)) {
        return "our chevron has no frame";
    }
    if (separator && hasHeight(*separator) && chevron->midX() < separator->maxX()) {
        return "our chevron is on the hidden side";
    }
    if (!isOnScreen(*chevron, displays)) {
        return "our chevron is on no display";
    }
    return std::nullopt;
}

bool isPopoverSized(const Rect& window, const std::vector<Rect>& displays) {
    if (!isFinite(window)) {
        return false;
    }
    // The window's top middle picks the display it belongs to; in top-left coordinates minY is the
    // top edge.
    const Point topMiddle{window.midX(), window.minY()};
    for (const Rect& display : displays) {
        if (!grownUpward(display).contains(topMiddle)) {
            continue;
        }
        if (window.width() <= kPopoverMaxWidthShare * display.width() &&
            window.height() <= kPopoverMaxHeightShare * display.height()) {
            return true;
        }
    }
    return false;
}

bool hangsFromBar(const Rect& window, const std::vector<Rect>& displays, double barHeight) {
    if (!isFinite(window) || !(window.height() >= kHangingMinHeight)) {
        return false;
    }
    const Point topMiddle{window.midX(), window.minY()};
    for (const Rect& display : displays) {
        if (!grownUpward(display).contains(topMiddle)) {
            continue;
        }
        // The bar's bottom is measured from the display's own top, not the grown one. For example,
        // a display at minY 0 with barHeight 24 accepts a window whose top lies between -1 and 64
        // and whose bottom is below 24.
        const double barBottom = display.minY() + barHeight;
        if (window.minY() <= barBottom + kHangingReachBelowBar && window.maxY() > barBottom &&
            window.width() <= kPopoverMaxWidthShare * display.width()) {
            return true;
        }
    }
    return false;
}

std::map<std::string, SeparatorSide> sidesByOwner(
    const std::vector<Crossing>& crossings,
    const std::function<std::optional<std::string>(const std::string& key)>& ownerOf) {
    std::map<std::string, SeparatorSide> sides;
    std::set<std::string> contested;
    for (const Crossing& crossing : crossings) {
        // An empty ownerOf is treated as mapping every key to no owner.
        std::optional<std::string> owner = ownerOf ? ownerOf(crossing.key) : std::nullopt;
        if (!owner) {
            continue;
        }
        auto found = sides.find(*owner);
        // Owners seen with two different sides are remembered and erased after the loop, so a
        // later crossing back cannot restore them: crossings left, right, left for one owner leave
        // that owner out.
        if (found != sides.end() && found->second != crossing.side) {
            contested.insert(*owner);
        }
        sides[*owner] = crossing.side;
    }
    for (const std::string& owner : contested) {
        sides.erase(owner);
    }
    return sides;
}

std::set<std::string> keysInSpan(const SeparatorLayout& now, const std::optional<SeparatorLayout>& before,
                                 const std::set<std::string>& leaveOut) {
    std::set<std::string> keys;
    if (!isExpandedFrame(now.separator)) {
        return keys;
    }
    std::set<std::string> earlierHidden;
    // Keys on the hidden side of before are judged only by usability, so fixed and pinned icons
    // count there too.
    if (before && hasHeight(before->separator)) {
        for (const SeparatorLayout::Item& item : before->items) {
            if (isUsable(item.frame) && item.frame.midX() < before->separator.maxX()) {
                earlierHidden.insert(item.key);
            }
        }
    }
    for (const SeparatorLayout::Item& item : now.items) {
        if (!isUsable(item.frame) || item.isFixed || leaveOut.contains(item.key)) {
            continue;
        }
        if (!isOnScreen(item.frame, now.displays)) {
            continue;
        }
        const double midX = item.frame.midX();
        // The icon must lie at or right of the expanded divider's left edge. Past its right edge
        // it is admitted only when it was on the hidden side in before.
        if (midX >= now.separator.minX() &&
            (midX < now.separator.maxX() || earlierHidden.contains(item.key))) {
            keys.insert(item.key);
        }
    }
    return keys;
}

bool isShown(const std::string& key, const std::map<std::string, Rect>& frames,
             const SeparatorLayout& layout) {
    auto found = frames.find(key);
    // A key absent from frames gives true.
    if (found == frames.end()) {
        return true;
    }
    const Rect& frame = found->second;
    if (isExpandedFrame(layout.separator)) {
        return !isOnScreen(frame, layout.displays);
    }
    if (hasHeight(layout.separator)) {
        return frame.midX() >= layout.separator.maxX();
    }
    // A divider with no height gives false for any key that has a frame.
    return false;
}

bool sameMaxX(const Rect& a, const Rect& b) {
    // With no reference edge to compare against, the check passes.
    if (!hasHeight(b)) {
        return true;
    }
    return std::abs(a.maxX() - b.maxX()) <= kMaxXTolerance;
}

bool sameSeparator(const Rect& now, const Rect& before) {
    if (!isExpandedFrame(now)) {
        return false;
    }
    // Growth is required only when before has a height: before width 20 and now 10000 passes,
    // while before 10000 and now 10000.5 fails.
    if (hasHeight(before) && !(now.width() > before.width() + kMinGrowth)) {
        return false;
    }
    return sameMaxX(now, before);
}

}  // namespace ombrix::SeparatorPolicy
