/*
 * Takes, on the main thread, the frames of the program's own chevron and divider items and each
 * screen's notch, packed into a value other threads can read.
 */
#include "menubar/bar_context.h"

#include "menubar/own_status_items.h"
#include "menubar/screen_geometry.h"
#include "runtime/main_thread.h"

namespace ombrix {

BarContext BarContext::current(const OwnStatusItems& own, const ScreenGeometry& geometry) {
    OMBRIX_ASSERT_MAIN_THREAD();
    BarContext context;
    context.chevron = OwnStatusItems::buttonWindowFrame(own.chevronItem(), geometry);
    context.separator = OwnStatusItems::buttonWindowFrame(own.separatorItem(), geometry);
    std::vector<ScreenInfo> screens = geometry.screens();
    // Each notch is flipped against the first screen's height; with no screens the loop adds
    // nothing.
    double firstHeight = screens.empty() ? 0 : screens.front().frame.height();
    for (const ScreenInfo& screen : screens) {
        if (std::optional<Rect> notch = ScreenGeometry::notchRect(screen)) {
            context.notches.push_back(flippedRect(*notch, firstHeight));
        }
    }
    return context;
}

// Missing frames are skipped, so the result holds zero, one or two rectangles.
std::vector<Rect> BarContext::ownFrames() const {
    std::vector<Rect> frames;
    if (chevron) {
        frames.push_back(*chevron);
    }
    if (separator) {
        frames.push_back(*separator);
    }
    return frames;
}

}  // namespace ombrix
