// How the simulated screen capture service misbehaves: the switches tests set through
// `SimWorld::setScreenCaptureSwitches`. The defaults are a service that answers every fetch and shot.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "platform/screen_capture.h"
#include "runtime/clock.h"

namespace ombrix {

struct SimScreenCaptureSwitches {
    // Every content fetch fails with this description; or is declined (-3801).
    std::optional<std::string> fetchFails;
    bool fetchDeclined = false;
    // Pictures of the "Menubar" windows come out fully transparent.
    bool menuBarPictureBlank = false;
    // The next this many pictures of a "Menubar" window fail.
    int menuBarPictureFailures = 0;
    // Pictures of whole displays fail, or come out fully transparent.
    bool displayPictureFails = false;
    bool displayPictureBlank = false;
    // Single-window shots of these windows are refused with -3811, on screen or not.
    std::set<uint32_t> refusedWindows;
    // Single-window shots of these windows come out fully transparent.
    std::set<uint32_t> blankWindows;
    // Every screenshot is declined (-3801).
    bool shotsDeclined = false;
    // The service does not know the point-to-pixel scale of any filter (it answers 0).
    bool pointPixelScaleUnknown = false;
    // How long each screenshot takes, the caller waiting (zero: at once). The picture shows the screen
    // as it is when the shot ends.
    Duration shotTime{0};
};

// One screenshot the program asked for.
struct SimScreenshotRecord {
    ContentFilter filter;
    ScreenshotConfiguration configuration;
};

}  // namespace ombrix
