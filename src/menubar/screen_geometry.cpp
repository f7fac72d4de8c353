/*
 * Answers screen and menu bar questions from the displays, screens and status bar services, and
 * keeps nothing between calls. Every flip uses the first screen's height as its axis, so `toAX`
 * and `screen` apply the same formula. `menuBarHeight` supplies the strip height that
 * `isInMenuBar` tests.
 */
#include "menubar/screen_geometry.h"

#include <algorithm>

#include "runtime/main_thread.h"

namespace ombrix {

namespace {

// A gap narrower or lower than this is no camera housing.
constexpr double kMinimumNotchExtent = 1;
// Differences under a point are rounding, not a menu bar or a safe area.
constexpr double kMinimumInset = 1;

// Null and non-finite rectangles are returned or tested without being flipped.
bool isFlippable(const Rect& r) {
    return !r.isNull() && r.isFinite();
}

}  // namespace

ScreenGeometry::ScreenGeometry(std::shared_ptr<Displays> displays, std::shared_ptr<Screens> screens,
                               std::shared_ptr<StatusBar> statusBar)
    : displays_(std::move(displays)), screens_(std::move(screens)), statusBar_(std::move(statusBar)) {}

std::vector<Rect> ScreenGeometry::displayBounds() const {
    std::optional<std::vector<DisplayID>> list = displays_->activeDisplayList();
    if (!list) {
        return {};
    }
    std::vector<Rect> bounds;
    bounds.reserve(list->size());
    for (DisplayID id : *list) {
        bounds.push_back(displays_->displayBounds(id));
    }
    return bounds;
}

double ScreenGeometry::primaryHeight() const {
    std::vector<ScreenInfo> screens = screens_->screens();
    return screens.empty() ? 0 : screens.front().frame.height();
}

Rect ScreenGeometry::toAX(const Rect& rect) const {
    if (!isFlippable(rect)) {
        return rect;
    }
    return flippedRect(rect, primaryHeight());
}

std::optional<ScreenInfo> ScreenGeometry::screen(Point containing) const {
    OMBRIX_ASSERT_MAIN_THREAD();
    std::vector<ScreenInfo> screens = screens_->screens();
    // The axis comes from the same screen list as the loop, so the screens are read only once.
    double h = screens.empty() ? 0 : screens.front().frame.height();
    for (const ScreenInfo& s : screens) {
        Rect flipped = isFlippable(s.frame) ? flippedRect(s.frame, h) : s.frame;
        if (flipped.contains(containing)) {
            return s;
        }
    }
    return std::nullopt;
}

double ScreenGeometry::menuBarHeight(const ScreenInfo& screen) const {
    double d = screen.frame.maxY() - screen.visibleFrame.maxY();
    // Prefers the gap between the tops of the frame and the visible frame, then the safe-area top
    // inset, then the status bar thickness. For example, a frame top of 900 over a visible top of
    // 863 gives 37, while a gap of 0.5 is rounding and falls through.
    double h = d >= kMinimumInset                         ? d
               : screen.safeAreaTopInset >= kMinimumInset ? screen.safeAreaTopInset
                                                          : statusBar_->thickness();
    // A result of 24 or less, such as a thickness of 22, becomes 24.
    return h <= kMinimumMenuBarHeight ? kMinimumMenuBarHeight : h;
}

bool ScreenGeometry::isInMenuBar(Point cocoaPoint) const {
    OMBRIX_ASSERT_MAIN_THREAD();
    bool separate = screens_->screensHaveSeparateSpaces();
    for (const ScreenInfo& s : screens_->screens()) {
        // Without separate spaces, only the screen whose origin is at 0,0 carries a menu bar.
        bool hasMenuBar = separate || (s.frame.origin.x == 0 && s.frame.origin.y == 0);
        if (!hasMenuBar) {
            continue;
        }
        double h = menuBarHeight(s);
        // The strip spans the screen's width at the top of its frame, where the Cocoa y is
        // largest.
        Rect strip = Rect(s.frame.minX(), s.frame.maxY() - h, s.frame.width(), h).insetBy(0, -1);
        if (strip.contains(cocoaPoint)) {
            return true;
        }
    }
    return false;
}

std::optional<Rect> ScreenGeometry::notchRect(const ScreenInfo& screen) {
    const std::optional<Rect>& l = screen.auxiliaryTopLeftArea;
    const std::optional<Rect>& r = screen.auxiliaryTopRightArea;
    if (!l || !r || l->isEmpty() || r->isEmpty()) {
        return std::nullopt;
    }
    // The gap lies between the two auxiliary areas. A frame from 0 to 1512 with two areas 660 wide
    // gives left 660, right 852 and width 192; its height is the tallest of the two areas and the
    // safe-area inset.
    double left = screen.frame.minX() + l->width();
    double right = screen.frame.maxX() - r->width();
    double w = right - left;
    double h = std::max(std::max(l->height(), r->height()), screen.safeAreaTopInset);
    if (w >= kMinimumNotchExtent && h >= kMinimumNotchExtent) {
        return Rect(left, screen.frame.maxY() - h, w, h);
    }
    return std::nullopt;
}

}  // namespace ombrix
