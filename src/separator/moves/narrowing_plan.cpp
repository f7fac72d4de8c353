/*
 * Builds the two narrowing plans from one layout reading, and afterwards checks them against a
 * later reading. Both planners find the display that holds the divider's right end with
 * narrowingDisplay, then run the shared displayRefusal checks. Each answers with a plan or the
 * first refusal text. isAtMaxX, cameIntoViewAlone and isPeekInPlace compare a fresh layout with
 * the plan's numbers. peekDrag and peekDirectMove give the points that move the peeked icon beside
 * the chevron. Nothing is kept between calls.
 */
#include "separator/moves/narrowing_plan.h"

#include <algorithm>
#include <cmath>

#include "separator/moves/detail/number_text.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/moves/separator_policy.h"

namespace ombrix {

namespace SeparatorPolicy {

namespace {

// The apply's drop point lies this far left of the middle of its span.
constexpr double kDropBack = 40;
// The least room between the menus' right edge and the drop point.
constexpr double kMenusRoom = 20;
// Slack of the reached-length test.
constexpr double kReachTolerance = 2;
// A narrowed divider is narrowed anew only when the length it needs differs by more than this.
constexpr double kRenarrowSlack = 1;
// Slack of the peeked icon against the menus' right edge.
constexpr double kMenusSlack = 1;
// The narrowing display is probed this far inside the divider's right edge.
constexpr double kProbeInset = 1;

// Both planners share this text, so a missing display and a display lying to its left give the
// same refusal.
constexpr const char* kNoDisplay = "no display to narrow on, or one lies left of it at the bar's height";

// The checks both plans share once a display is found: the menus' place and the notches. The first
// refusal, or none.
std::optional<std::string> displayRefusal(const Rect& display, const std::optional<Rect>& menus,
                                          const std::vector<Rect>& notches) {
    // This check comes first because narrowing and peekNarrowing later dereference `menus` without
    // checking it again.
    if (!menus) {
        return "the menus could not be read";
    }
    // The menus are judged by one point, their left edge at middle height, so a menus frame that
    // straddles two displays belongs to the display holding that point.
    if (!display.contains({menus->minX(), menus->midY()})) {
        return "the menus are on another display";
    }
    // Any notch that touches the display refuses the plan, even one far from the divider.
    for (const Rect& notch : notches) {
        if (notch.intersects(display)) {
            return "the display has a notch";
        }
    }
    return std::nullopt;
}

// An icon counts as right of the divider once its middle reaches the divider's right edge. For
// example, with a divider maxX of 500, an icon spanning 490 to 510 has midX 500 and counts as
// right.
bool isRightOf(const Rect& frame, const Rect& separator) {
    return frame.midX() >= separator.maxX();
}

}  // namespace

std::optional<Rect> narrowingDisplay(const SeparatorLayout& layout) {
    const Rect& separator = layout.separator;
    if (!hasHeight(separator)) {
        return std::nullopt;
    }
    // The probe sits just inside the right edge rather than on it, so it stays within the
    // divider's own span.
    const Point probe{separator.maxX() - kProbeInset, separator.midY()};
    auto found = std::find_if(layout.displays.begin(), layout.displays.end(),
                              [&](const Rect& display) { return display.contains(probe); });
    if (found == layout.displays.end()) {
        return std::nullopt;
    }
    const Rect display = *found;
    // Displays are compared by value against the found one. The height test is inclusive at both
    // ends, so a display whose edge just meets the bar's middle height still refuses.
    for (const Rect& other : layout.displays) {
        if (other != display && other.minX() < display.minX() && other.minY() <= separator.midY() &&
            separator.midY() <= other.maxY()) {
            return std::nullopt;
        }
    }
    return display;
}

PlanOrRefusal<NarrowingPlan> narrowing(const SeparatorLayout& layout, const std::vector<SeparatorMove>& moves,
                                       const std::optional<Rect>& menus, const std::vector<Rect>& notches) {
    if (moves.empty()) {
        return "no moves";
    }
    // Moves of the chevron are refused along with moves to the right, so a plan only ever serves
    // drags to the hidden side.
    if (std::any_of(moves.begin(), moves.end(), [](const SeparatorMove& move) {
            return move.destination == SeparatorSide::right || move.subject.isChevron();
        })) {
        return "a move goes right";
    }
    const Rect& separator = layout.separator;
    if (!hasHeight(separator)) {
        return "the separator is not drawn";
    }
    const std::optional<Rect> display = narrowingDisplay(layout);
    if (!display) {
        return kNoDisplay;
    }
    if (std::optional<std::string> refusal = displayRefusal(*display, menus, notches)) {
        return *refusal;
    }
    // The length runs from the display's left edge to the divider's right edge. For example, a
    // display minX of 0 and a divider maxX of 1200 give a length of 1200.
    const double length = separator.maxX() - display->minX();
    if (!(length > 0)) {
        return "no length to narrow to";
    }
    // The drop point is the middle of the span that starts kLengthInset left of the display and
    // ends at the divider's right edge, moved kDropBack to the left. In the example, (0 − 16 +
    // 1200) / 2 − 40 = 552.
    const double dropX = (display->minX() - kLengthInset + separator.maxX()) * 0.5 - kDropBack;
    // The drop point must stay on the display and leave kMenusRoom right of the menus. With menus
    // ending at 500, 520 ≤ 552, so the example is accepted.
    if (display->minX() < dropX && menus->maxX() + kMenusRoom <= dropX) {
        return NarrowingPlan{length, dropX, separator.maxX()};
    }
    return "the menus reach x " + detail::truncatedWholeText(menus->maxX()) +
           ", the drop point would be at " + detail::truncatedWholeText(dropX);
}

PlanOrRefusal<PeekNarrowingPlan> peekNarrowing(const SeparatorLayout& layout, const std::string& key,
                                               const std::optional<Rect>& menus,
                                               const std::vector<Rect>& notches) {
    const Rect& separator = layout.separator;
    // The peek needs an expanded divider, while the apply needs only a drawn one.
    if (!isExpandedFrame(separator)) {
        return "the separator is not expanded";
    }
    const std::optional<Rect> display = narrowingDisplay(layout);
    if (!display) {
        return kNoDisplay;
    }
    if (std::optional<std::string> refusal = displayRefusal(*display, menus, notches)) {
        return *refusal;
    }
    const SeparatorLayout::Item* item = firstItem(layout, key);
    if (item == nullptr || !isMovable(*item) || isRightOf(item->frame, separator)) {
        return "the item is not on the hidden side";
    }
    // The length below leaves room for this one icon's width only. Any other movable hidden icon
    // ending further right would take that room, so the plan is refused.
    for (const SeparatorLayout::Item& other : layout.items) {
        if (other.key != key && isMovable(other) && !isRightOf(other.frame, separator) &&
            other.frame.maxX() > item->frame.maxX()) {
            return "another hidden icon lies nearer the separator";
        }
    }
    // For example, with a divider maxX of 1200, menus ending at 500 and an icon 30 wide: 1200 −
    // (500 + 16 + 30) − 16 = 638. The drawn width is then 654, so the divider starts at 546,
    // leaving the icon the slot from 516 to 546.
    const double length =
        separator.maxX() - (menus->maxX() + kLengthInset + item->frame.width()) - kLengthInset;
    if (length > 0) {
        return PeekNarrowingPlan{length, separator.maxX()};
    }
    return "no room right of the menus";
}

bool isAtMaxX(const Rect& separator, double length, double rightEdgeX) {
    // With a length of 638 and a right edge of 1200, drawn widths from 652 to 656 and right edges
    // from 1198 to 1202 pass.
    return hasHeight(separator) && std::abs(separator.width() - (length + kLengthInset)) <= kReachTolerance &&
           std::abs(separator.maxX() - rightEdgeX) <= kReachTolerance;
}

bool needsNarrowingAnew(double neededLength, double narrowedLength) {
    // A needed length of zero or less never asks for a new narrowing, however far it lies from the
    // narrowed one.
    return neededLength > 0 && std::abs(neededLength - narrowedLength) > kRenarrowSlack;
}

bool cameIntoViewAlone(const std::string& key, const SeparatorLayout& layout, double length,
                       double rightEdgeX, const Rect& menus) {
    if (!isAtMaxX(layout.separator, length, rightEdgeX)) {
        return false;
    }
    const SeparatorLayout::Item* item = firstItem(layout, key);
    if (item == nullptr || !isMovable(*item) || isRightOf(item->frame, layout.separator) ||
        !isOnScreen(item->frame, layout.displays)) {
        return false;
    }
    // The icon may start up to kMenusSlack left of the menus' right edge and still count as clear
    // of them.
    return item->frame.minX() >= menus.maxX() - kMenusSlack && !showsOtherHiddenItem(layout, key);
}

std::optional<SeparatorMove> peekDrag(const std::string& key, const SeparatorLayout& layout) {
    const Rect& separator = layout.separator;
    if (!hasHeight(separator)) {
        return std::nullopt;
    }
    const SeparatorMove::Subject subject = SeparatorMove::Subject::item(key);
    const std::optional<Rect> frame = movableFrame(layout, subject);
    if (!frame || isRightOf(*frame, separator)) {
        return std::nullopt;
    }
    // The release aims just beyond whichever lies further right, the divider's right edge or the
    // chevron's left edge. Without a usable chevron right of the divider, it aims past the divider
    // alone.
    double referenceX = separator.maxX();
    if (isUsable(layout.chevron) && isRightOf(layout.chevron, separator)) {
        referenceX = std::max(separator.maxX(), layout.chevron.minX());
    }
    SeparatorMove move{
        subject, SeparatorSide::right, frame->center(), {referenceX + kDropOffset, separator.midY()}};
    // Both ends are checked because the press point is the middle of a hidden icon, and that point
    // may lie off every display.
    if (!anyDisplayContains(layout.displays, move.start) || !anyDisplayContains(layout.displays, move.end)) {
        return std::nullopt;
    }
    return move;
}

std::optional<Aim> peekDirectMove(const std::string& key, const SeparatorLayout& layout) {
    const Rect& separator = layout.separator;
    if (!hasHeight(separator)) {
        return std::nullopt;
    }
    const SeparatorLayout::Item* item = firstItem(layout, key);
    if (item == nullptr || !isMovable(*item) || isRightOf(item->frame, separator)) {
        return std::nullopt;
    }
    // The aim is the divider's top right corner. When a usable chevron lies right of the divider,
    // the aim is the chevron's top left corner instead, but never left of the divider's edge.
    Point end{separator.maxX(), separator.minY()};
    if (isUsable(layout.chevron) && isRightOf(layout.chevron, separator)) {
        end = {std::max(layout.chevron.minX(), separator.maxX()), layout.chevron.minY()};
    }
    if (!anyDisplayContains(layout.displays, end)) {
        return std::nullopt;
    }
    return Aim{item->frame.center(), end};
}

}  // namespace SeparatorPolicy

bool isPeekInPlace(const SeparatorLayout& layout, const std::string& key) {
    using namespace SeparatorPolicy;
    const Rect& separator = layout.separator;
    if (!isExpandedFrame(separator)) {
        return false;
    }
    const SeparatorLayout::Item* item = firstItem(layout, key);
    // The peeked icon needs only a usable frame here, not a movable item, unlike the planners.
    if (item == nullptr || !isUsable(item->frame) || !isRightOf(item->frame, separator) ||
        !isOnScreen(item->frame, layout.displays)) {
        return false;
    }
    if (!isUsable(layout.chevron) || !isRightOf(layout.chevron, separator) ||
        !isOnScreen(layout.chevron, layout.displays)) {
        return false;
    }
    return !showsHiddenItem(layout);
}

}  // namespace ombrix
