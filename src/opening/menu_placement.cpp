#include "opening/menu_placement.h"

#include <algorithm>
#include <cmath>

namespace ombrix::MenuPlacement {

namespace {

// How much taller a display's frame or bar strip counts above and below, and how much a target or a
// status window grows on every side.
constexpr double kEdgeSlack = 1;
// How far a menu may start inside its bar, beyond the bar's height, and still count as below it.
constexpr double kInsideBarSlack = 1;
// Where the next frame of a run may start, from its neighbour's right edge: an anchor, a candidate.
constexpr double kRunOverlap = 4;
constexpr double kAnchorGap = 12;
constexpr double kCandidateGap = 24;

Rect grown(const Rect& r, double dx, double dy) {
    return Rect(r.minX() - dx, r.minY() - dy, r.width() + 2 * dx, r.height() + 2 * dy);
}

bool isUsable(const Rect& r) {
    return !r.isNull() && !r.isEmpty();
}

const Display* displayOf(const Rect& menu, const std::vector<Display>& displays) {
    const Point top{menu.midX(), menu.minY()};
    for (const Display& display : displays) {
        if (grown(display.frame, 0, kEdgeSlack).contains(top)) {
            return &display;
        }
    }
    // A menu that starts above a display's top and reaches below its bar still opened from that bar.
    for (const Display& display : displays) {
        if (display.frame.minX() <= menu.midX() && menu.midX() < display.frame.maxX() &&
            menu.minY() < display.frame.minY() && menu.maxY() > display.bar.maxY()) {
            return &display;
        }
    }
    return nullptr;
}

// The frame's right edge is followed, `reach` pt on at most, by `next`, at the height of its centre.
bool leadsTo(const Rect& frame, Point centre, const Rect& next, double reach) {
    const double step = next.minX() - frame.maxX();
    return -kRunOverlap <= step && step <= reach && next.minY() - kEdgeSlack <= centre.y &&
           centre.y <= next.maxY() + kEdgeSlack;
}

bool endsRun(const Rect& frame, const std::optional<Rect>& target, const std::vector<Rect>& anchors) {
    const Point centre = frame.center();
    if (target && !target->isNull() && grown(*target, kEdgeSlack, kEdgeSlack).contains(centre)) {
        return true;
    }
    return std::any_of(anchors.begin(), anchors.end(),
                       [&](const Rect& anchor) { return leadsTo(frame, centre, anchor, kAnchorGap); });
}

}  // namespace

Verdict verdict(const Rect& menu, const std::optional<Rect>& item, const std::vector<Display>& displays) {
    const Display* display = displayOf(menu, displays);
    if (!display) {
        return Verdict::offDisplay();
    }
    const double gap = std::max(menu.minY(), display->frame.minY()) - display->bar.maxY();
    if (gap < -kInsideBarSlack - display->bar.height() || gap > kBarReach || std::isnan(gap)) {
        return Verdict::awayFromBar(gap);
    }
    if (item && isUsable(*item) &&
        (menu.maxX() < item->minX() - kItemReach || menu.minX() > item->maxX() + kItemReach)) {
        return Verdict::awayFromItem();
    }
    return Verdict::atItem();
}

bool isLeftOfAllDisplays(const Rect& frame, const std::vector<Display>& displays) {
    if (frame.isNull() || displays.empty()) {
        return false;
    }
    const auto leftmost =
        std::min_element(displays.begin(), displays.end(),
                         [](const auto& a, const auto& b) { return a.frame.minX() < b.frame.minX(); });
    return frame.maxX() <= leftmost->frame.minX();
}

bool overlapsEnough(const std::optional<Rect>& a, const Rect& b) {
    if (!a || !isUsable(*a) || !isUsable(b)) {
        return false;
    }
    const double width = std::min(a->maxX(), b.maxX()) - std::max(a->minX(), b.minX());
    if (width <= 0 || width < std::min(a->width(), b.width()) / 2) {
        return false;
    }
    return std::min(a->maxY(), b.maxY()) > std::max(a->minY(), b.minY());
}

bool isInAnyBar(const Rect& frame, const std::vector<Display>& displays) {
    if (frame.isNull()) {
        return false;
    }
    const Point centre = frame.center();
    return std::any_of(displays.begin(), displays.end(), [&](const Display& display) {
        return grown(display.bar, 0, kEdgeSlack).contains(centre);
    });
}

bool isOnStatusWindow(Point point, const std::vector<StatusWindow>& windows, const std::vector<Rect>& bars) {
    return std::any_of(windows.begin(), windows.end(), [&](const StatusWindow& window) {
        return window.isInMenuBar(bars) && grown(window.frame, kEdgeSlack, kEdgeSlack).contains(point);
    });
}

bool isChainedToAnchor(const std::optional<Rect>& frame, const std::optional<Rect>& target,
                       const std::vector<Rect>& anchors, const std::vector<Rect>& candidates) {
    if (!frame || !isUsable(*frame)) {
        return false;
    }
    // A run through distinct candidates exists exactly when any run does (a run that comes back to a
    // candidate can skip the loop), so each candidate is entered once: the walk takes time quadratic in
    // the candidates rather than trying every order of them.
    std::vector<bool> entered(candidates.size(), false);
    std::vector<Rect> pending{*frame};
    while (!pending.empty()) {
        const Rect current = pending.back();
        pending.pop_back();
        if (endsRun(current, target, anchors)) {
            return true;
        }
        const Point centre = current.center();
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (!entered[i] && isUsable(candidates[i]) &&
                leadsTo(current, centre, candidates[i], kCandidateGap)) {
                entered[i] = true;
                pending.push_back(candidates[i]);
            }
        }
    }
    return false;
}

}  // namespace ombrix::MenuPlacement
