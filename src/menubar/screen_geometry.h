// ScreenGeometry: the display bounds, the flip between Cocoa coordinates (origin at the first screen's
// bottom-left, y up) and top-left coordinates (origin at the first display's top-left, y down), which
// screen holds a point, whether a point is in a menu bar, a screen's menu bar height and its camera
// housing's gap.
//
// `displayBounds` may run on any thread; the rest read the screens and are confined to the main thread.
// Holds no state of its own beyond the platform services it reads.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/displays.h"
#include "platform/screens.h"
#include "platform/status_bar.h"
#include "runtime/geometry.h"

namespace ombrix {

class ScreenGeometry {
public:
    // The menu bar is never taken as lower than this.
    static constexpr double kMinimumMenuBarHeight = 24;

    ScreenGeometry(std::shared_ptr<Displays> displays, std::shared_ptr<Screens> screens,
                   std::shared_ptr<StatusBar> statusBar);

    // The bounds of every active display in the display list's order, top-left coordinates; empty when
    // the list cannot be read. Any thread.
    std::vector<Rect> displayBounds() const;
    // Flips between Cocoa and top-left coordinates against the first screen's height (0 without screens);
    // the same formula serves both directions. A null or infinite rectangle comes back unchanged.
    Rect toAX(const Rect& rect) const;
    // The first screen whose flipped frame contains the point (top-left coordinates).
    std::optional<ScreenInfo> screen(Point containing) const;
    // Whether a Cocoa point lies in the menu bar strip (grown by 1 point up and down) of a screen that
    // has a menu bar.
    bool isInMenuBar(Point cocoaPoint) const;
    // The height of the screen's menu bar, at least 24 points.
    double menuBarHeight(const ScreenInfo& screen) const;
    // The camera housing's gap, Cocoa coordinates; none without one.
    static std::optional<Rect> notchRect(const ScreenInfo& screen);

    // The first screen's height, against which every flip is made.
    double primaryHeight() const;
    // The screens in the system's order (main thread).
    std::vector<ScreenInfo> screens() const { return screens_->screens(); }

private:
    std::shared_ptr<Displays> displays_;
    std::shared_ptr<Screens> screens_;
    std::shared_ptr<StatusBar> statusBar_;
};

}  // namespace ombrix
