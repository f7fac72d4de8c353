/*
 * Turns the model's displays into AppKit-style screen descriptions. Each frame is flipped against
 * the first display's height. The visible frame loses the menu bar's height where the display has
 * a menu bar. Notched displays also get a top inset and the two areas beside the notch. The main
 * screen is simply the first description, and every query reads the model under its lock.
 */
#include "sim/sim_screens.h"

#include "sim/sim_model.h"

namespace ombrix {

std::vector<ScreenInfo> SimScreens::screens() const {
    SimModel::Transaction tx(*model_);
    std::vector<ScreenInfo> screens;
    if (model_->displays.list.empty()) {
        return screens;
    }
    // Cocoa coordinates flip against the first screen's height.
    double firstHeight = model_->displays.list.front().bounds.height();
    for (size_t i = 0; i < model_->displays.list.size(); ++i) {
        const SimDisplaysModel::Display& d = model_->displays.list[i];
        ScreenInfo s;
        s.displayID = d.id;
        s.hasScreenNumber = d.hasScreenNumber;
        s.frame = flippedRect(d.bounds, firstHeight);
        s.backingScaleFactor = d.scale;
        // Displays without a menu bar get 0, so their visible frame equals their frame.
        double bar =
            model_->displays.displayHasMenuBarLocked(i) ? model_->displays.menuBarHeightLocked(d) : 0;
        // The visible frame ends below the menu bar.
        s.visibleFrame = Rect(s.frame.minX(), s.frame.minY(), s.frame.width(), s.frame.height() - bar);
        if (auto notch = model_->displays.notchLocked(d)) {
            // The areas beside the camera housing; the gap between them is the housing.
            double h = notch->height();
            s.safeAreaTopInset = h;
            // Widths are measured in unflipped display bounds. For a display at x 0 with width
            // 1512 and a notch from 660 to 852, the left area is 660 wide, and the right area
            // starts 852 in and is 660 wide.
            s.auxiliaryTopLeftArea =
                Rect(s.frame.minX(), s.frame.maxY() - h, notch->minX() - d.bounds.minX(), h);
            s.auxiliaryTopRightArea = Rect(s.frame.minX() + (notch->maxX() - d.bounds.minX()),
                                           s.frame.maxY() - h, d.bounds.maxX() - notch->maxX(), h);
        }
        screens.push_back(s);
    }
    return screens;
}

std::optional<ScreenInfo> SimScreens::mainScreen() const {
    // Builds every description to take the first; screens() takes the lock itself.
    std::vector<ScreenInfo> all = screens();
    if (all.empty()) {
        return std::nullopt;
    }
    return all.front();
}

bool SimScreens::screensHaveSeparateSpaces() const {
    SimModel::Transaction tx(*model_);
    return model_->displays.separateSpaces;
}

}  // namespace ombrix
