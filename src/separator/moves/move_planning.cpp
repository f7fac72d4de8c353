/*
 * Plans how to move menu bar items across the divider. `applying` predicts the layout after one
 * move, and `plannedMoves` chains it: the chevron first, then each owner with items on the wrong
 * side, nearest the divider first, with every move applied to the working layout before the next
 * is planned. `nextDrag` and `crossingMove` turn that plan into the single ⌘-drag to try now.
 * `directMoveAim`, `directMoveDrop` and `settledAfterDirectMoves` serve moves that place an item
 * without a drag and judge when those moves have taken.
 */
#include "separator/moves/move_planning.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/unicode.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/moves/separator_policy.h"

namespace ombrix {

namespace {

using SeparatorPolicy::hasHeight;
using SeparatorPolicy::isUsable;
using SeparatorPolicy::kDropOffset;
using SeparatorPolicy::sideOf;

// A drop to the right lands kDropOffset past the divider's right edge. A drop to the left uses
// leftDropX when given, otherwise kDropOffset before the left edge. Both are at the divider's mid
// height.
Point dropPoint(const Rect& separator, SeparatorSide destination, std::optional<double> leftDropX) {
    if (destination == SeparatorSide::right) {
        return {separator.maxX() + kDropOffset, separator.midY()};
    }
    return {leftDropX.value_or(separator.minX() - kDropOffset), separator.midY()};
}

// An open interval, in either order of bounds: a value sitting exactly on a bound is not between.
bool strictlyBetween(double value, double a, double b) {
    return value > std::min(a, b) && value < std::max(a, b);
}

}  // namespace

SeparatorLayout applying(const SeparatorLayout& layout, const SeparatorMove& move) {
    // A divider with no height, a subject with no movable frame, or a subject already on the
    // destination side leaves the layout unchanged.
    if (!hasHeight(layout.separator)) {
        return layout;
    }
    const std::optional<Rect> frame = movableFrame(layout, move.subject);
    if (!frame || sideOf(*frame, layout.separator) == move.destination) {
        return layout;
    }
    const double width = frame->width();
    const bool toRight = move.destination == SeparatorSide::right;
    // Crossing right, the subject takes the right end of the divider's old span, and the divider
    // moves left by the subject's width. Crossing left, the subject starts at the divider's old
    // left edge and the divider moves right. A 20-wide item crossing right past a divider at
    // 100–110 lands at 90–110, and the divider moves to 80–90.
    const double shift = toRight ? -width : width;
    const Rect& separator = layout.separator;
    const Rect moved(toRight ? separator.maxX() - width : separator.minX(), frame->minY(), width,
                     frame->height());
    const double spanEnd = separator.maxX();
    // Only items whose middle lies strictly between the subject's middle and the divider's right
    // edge shift; the subject is not among them and takes `moved` below.
    const double subjectMidX = frame->midX();

    SeparatorLayout result = layout;
    result.separator = separator.offsetBy(shift, 0);
    for (SeparatorLayout::Item& item : result.items) {
        if (isUsable(item.frame) && strictlyBetween(item.frame.midX(), subjectMidX, spanEnd)) {
            item.frame = item.frame.offsetBy(shift, 0);
        }
    }
    // When the chevron is the subject it takes the moved frame; otherwise it shifts like any item
    // in between.
    if (move.subject.isChevron()) {
        result.chevron = moved;
    } else {
        if (isUsable(result.chevron) && strictlyBetween(result.chevron.midX(), subjectMidX, spanEnd)) {
            result.chevron = result.chevron.offsetBy(shift, 0);
        }
        for (SeparatorLayout::Item& item : result.items) {
            if (item.key == move.subject.key) {
                item.frame = moved;
                // Only the first item carrying the subject's key takes the new frame.
                break;
            }
        }
    }
    return result;
}

namespace SeparatorPolicy {

// Nearer the divider's middle comes first; equal distances fall back to canonical key order, so
// the result does not depend on the order of the layout's items.
bool crossingOrder(const SeparatorLayout::Item& a, const SeparatorLayout::Item& b, const Rect& separator) {
    const double da = std::abs(a.frame.midX() - separator.midX());
    const double db = std::abs(b.frame.midX() - separator.midX());
    if (da != db) {
        return da < db;
    }
    return unicode::canonicalCompare(a.key, b.key) < 0;
}

std::vector<SeparatorLayout::Item> misplacedItems(const std::string& owner, SeparatorSide side,
                                                  const SeparatorLayout& layout) {
    std::vector<SeparatorLayout::Item> items;
    for (const SeparatorLayout::Item& item : layout.items) {
        // `owner` is compared with the lowercased bundle ID, so it must be passed in lowercased,
        // as plannedMoves does.
        if (isMovable(item) && unicode::lowercased(item.bundleID) == owner &&
            sideOf(item.frame, layout.separator) != side) {
            items.push_back(item);
        }
    }
    std::stable_sort(items.begin(), items.end(),
                     [&](const auto& a, const auto& b) { return crossingOrder(a, b, layout.separator); });
    return items;
}

std::optional<OwnerSide> nextOwner(const std::map<std::string, SeparatorSide>& wanted,
                                   const SeparatorLayout& layout) {
    std::optional<OwnerSide> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    // An owner's distance is that of its nearest misplaced item; ties go to the owner that comes
    // first in canonical order.
    for (const auto& [owner, side] : wanted) {
        const std::vector<SeparatorLayout::Item> misplaced = misplacedItems(owner, side, layout);
        if (misplaced.empty()) {
            continue;
        }
        const double distance = std::abs(misplaced.front().frame.midX() - layout.separator.midX());
        if (!best || distance < bestDistance ||
            (distance == bestDistance && unicode::canonicalCompare(owner, best->owner) < 0)) {
            best = OwnerSide{owner, side};
            bestDistance = distance;
        }
    }
    return best;
}

std::vector<SeparatorMove> plannedMoves(const SeparatorLayout& layout,
                                        const std::set<std::string>& hiddenIDs) {
    std::vector<SeparatorMove> moves;
    if (!hasHeight(layout.separator)) {
        return moves;
    }
    SeparatorLayout current = layout;
    // A chevron left of the divider is always planned first, moving right, and the working layout
    // is updated before the items are planned.
    if (isUsable(current.chevron) && sideOf(current.chevron, current.separator) == SeparatorSide::left) {
        SeparatorMove move{SeparatorMove::Subject::chevron(), SeparatorSide::right, current.chevron.center(),
                           dropPoint(current.separator, SeparatorSide::right, std::nullopt)};
        current = applying(current, move);
        moves.push_back(std::move(move));
    }

    const std::set<std::string> hidden = hiddenSet(hiddenIDs);
    std::map<std::string, SeparatorSide> wanted;
    // A movable item wants the left side when its lowercased owner is hidden, otherwise the right.
    // Only owners with an item on the wrong side enter `wanted`.
    for (const SeparatorLayout::Item& item : current.items) {
        if (!isMovable(item)) {
            continue;
        }
        std::string owner = unicode::lowercased(item.bundleID);
        const SeparatorSide side = hidden.contains(owner) ? SeparatorSide::left : SeparatorSide::right;
        if (sideOf(item.frame, current.separator) != side) {
            wanted[std::move(owner)] = side;
        }
    }

    // Each round picks the nearest owner in the current predicted layout, because earlier moves
    // shift the rest. Erasing that owner bounds the loop by the number of owners.
    while (std::optional<OwnerSide> next = nextOwner(wanted, current)) {
        wanted.erase(next->owner);
        std::vector<std::string> keys;
        for (const SeparatorLayout::Item& item : misplacedItems(next->owner, next->side, current)) {
            keys.push_back(item.key);
        }
        // Each key is looked up again because `applying` replaces `current`. An item already on
        // its side after earlier moves is skipped.
        for (const std::string& key : keys) {
            const SeparatorLayout::Item* item = firstItem(current, key);
            if (item == nullptr || !isMovable(*item)) {
                continue;
            }
            const SeparatorSide side = sideOf(item->frame, current.separator);
            if (side == next->side) {
                continue;
            }
            SeparatorMove move{SeparatorMove::Subject::item(key), next->side, item->frame.center(),
                               dropPoint(current.separator, next->side, std::nullopt)};
            current = applying(current, move);
            moves.push_back(std::move(move));
        }
    }
    return moves;
}

std::optional<SeparatorMove> crossingMove(const SeparatorMove::Subject& subject, SeparatorSide destination,
                                          const SeparatorLayout& layout, std::optional<double> leftDropX) {
    if (!hasHeight(layout.separator)) {
        return std::nullopt;
    }
    const std::optional<Rect> frame = movableFrame(layout, subject);
    if (!frame || sideOf(*frame, layout.separator) == destination) {
        return std::nullopt;
    }
    SeparatorMove move{subject, destination, frame->center(),
                       dropPoint(layout.separator, destination, leftDropX)};
    // A drag whose start or drop point lies outside every display gives none.
    if (!anyDisplayContains(layout.displays, move.start) || !anyDisplayContains(layout.displays, move.end)) {
        return std::nullopt;
    }
    return move;
}

NextDrag nextDrag(const SeparatorLayout& layout, const std::set<std::string>& hiddenIDs,
                  const SubjectSet& passOver, std::optional<double> leftDropX) {
    NextDrag next;
    // Planned moves are checked against the layout as it is now, not as predicted. The first one
    // not passed over that can be dragged is returned, and those before it that cannot be dragged
    // are listed as unreachable.
    for (const SeparatorMove& planned : plannedMoves(layout, hiddenIDs)) {
        if (passOver.contains(planned.subject)) {
            continue;
        }
        if (std::optional<SeparatorMove> drag =
                crossingMove(planned.subject, planned.destination, layout, leftDropX)) {
            next.drag = std::move(drag);
            return next;
        }
        next.unreachable.push_back(planned.subject);
    }
    return next;
}

std::optional<Aim> directMoveAim(const SeparatorMove::Subject& subject, SeparatorSide destination,
                                 const SeparatorLayout& layout) {
    // The chevron is never moved directly.
    if (subject.isChevron() || !hasHeight(layout.separator)) {
        return std::nullopt;
    }
    const SeparatorLayout::Item* item = firstItem(layout, subject.key);
    if (item == nullptr || !isMovable(*item)) {
        return std::nullopt;
    }
    const Rect& separator = layout.separator;
    const SeparatorSide side = sideOf(item->frame, separator);
    if (side == destination) {
        return std::nullopt;
    }
    // A move left aims at the divider's left edge at mid height. A move right aims at the
    // divider's top-right corner, which must lie on a display.
    if (destination == SeparatorSide::left) {
        return Aim{item->frame.center(), {separator.minX(), separator.midY()}};
    }
    const Point corner{separator.maxX(), separator.minY()};
    if (!anyDisplayContains(layout.displays, corner)) {
        return std::nullopt;
    }
    return Aim{item->frame.center(), corner};
}

std::optional<Point> directMoveDrop(const std::string& key, const SeparatorLayout& layout, double targetX) {
    const SeparatorLayout::Item* item = firstItem(layout, key);
    if (item == nullptr) {
        return std::nullopt;
    }
    // An item on screen drops at its own left edge; an item off screen is placed so its right edge
    // meets targetX. The drop point is at minY + 1 of the display whose horizontal span holds x,
    // left edge included, and none when no display holds it.
    const double x =
        isOnScreen(item->frame, layout.displays) ? item->frame.minX() : targetX - item->frame.width();
    for (const Rect& display : layout.displays) {
        if (display.minX() <= x && x < display.maxX()) {
            return Point{x, display.minY() + 1};
        }
    }
    return std::nullopt;
}

DirectSettle settledAfterDirectMoves(const SubjectSet& expected, const SubjectSet& remaining,
                                     std::optional<double> secondsElapsed, double minimumWait,
                                     const std::optional<SeparatorMove::Subject>& allowed) {
    // Without an elapsed time the moves count as settled.
    if (!secondsElapsed) {
        return DirectSettle::settled;
    }
    // The remaining set matches when it equals the expected set, or the expected set plus the one
    // allowed subject.
    bool asExpected = remaining == expected;
    if (!asExpected && allowed) {
        SubjectSet withAllowed = expected;
        withAllowed.insert(*allowed);
        asExpected = remaining == withAllowed;
    }
    // When it matches, the minimum wait applies only while something remains. Otherwise it keeps
    // waiting up to kDirectSettleLimit seconds and then reports not settled.
    if (asExpected) {
        return !remaining.empty() && *secondsElapsed < minimumWait ? DirectSettle::waitMore
                                                                   : DirectSettle::settled;
    }
    return *secondsElapsed < kDirectSettleLimit ? DirectSettle::waitMore : DirectSettle::notSettled;
}

}  // namespace SeparatorPolicy

}  // namespace ombrix
