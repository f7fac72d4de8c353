// The decisions behind the desktop picture of the theme preview, as pure functions: how the desktop
// draws its picture, where the picture lies on the screen, which region of it the preview shows, how
// large a thumbnail the decoder must make, which files may be read at all and what stands in otherwise,
// which window server window draws the desktop picture, when a screenshot is blank, and the mean
// luminance of a strip of pixels.
//
// Every function is deterministic and touches no state, except `source`, which resolves symbolic links
// through the file system it is handed. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "menubar/os_version_flags.h"
#include "runtime/geometry.h"

namespace ombrix {

class FileSystem;

namespace ThemeWallpaperRules {

// How the desktop fits its picture to the screen.
enum class Scaling { fill, fit, stretch, center };

// Why the preview shows its painted landscape instead of the desktop picture.
enum class Fallback {
    none,         // the screen has no desktop picture file
    protected_,   // the system does not read that file ("protected")
    unreadable,   // its attributes or its image cannot be read
    slow,         // drawing it took too long
    placeholder,  // the desktop shows the system's placeholder picture
};
std::string_view rawValue(Fallback fallback);
std::optional<Fallback> fallbackFromRawValue(std::string_view raw);

// The file to read.
struct Load {
    std::string path;
    bool operator==(const Load&) const = default;
};
using Source = std::variant<Load, Fallback>;

// One window of the window server, as the capture ranks it.
struct WindowCandidate {
    std::optional<std::string> bundleID;
    int64_t layer = 0;
    Rect frame;  // global display coordinates
    bool isOnScreen = false;

    bool operator==(const WindowCandidate&) const = default;
};

// Where the whole picture lies on the screen, in points from the screen's top-left corner.
struct Placement {
    Size drawnSize;
    Point origin;

    bool operator==(const Placement&) const = default;
};

// The desktop's scaling from its options: the scaling number (3 when the option is absent or not a
// number) and the clipping option (none when absent or not a Bool).
Scaling scaling(uint64_t imageScaling, std::optional<bool> allowsClipping);

Placement placement(Size pixelSize, Size screenSize, double scale, Scaling scaling);

// The region the preview shows: the top-right corner just below the menu bar, at most `cropSize`.
Rect cropRect(Size screenSize, double menuBar, Size cropSize);

// The longer side the decoder's thumbnail needs, in pixels: never more than the picture has, nor more
// than the screen shows of it. At least 1.
int thumbnailMaxPixelSize(Size drawnSize, double scale, Size pixelSize);

// The path standardised, the data volume's firmlink prefix "/System/Volumes/Data" taken off.
std::string standardizedPath(std::string_view path);

// The nine folders the desktop's own pictures come from, in order.
std::vector<std::string> pictureFolders(std::string_view home);

// Whether the path lies in one of the picture folders and not inside a Photos library.
bool isPicturePath(std::string_view path, std::string_view home);

// Which file to read for the desktop image URL the workspace reported, or why none.
Source source(const std::optional<std::string>& url, const std::string& home, const OSVersionFlags& osVersion,
              const FileSystem& files);

// The order in which to try the windows that may draw the desktop picture of the display, as indices
// into `candidates`; empty when none qualifies.
std::vector<std::size_t> rankCandidates(const std::vector<WindowCandidate>& candidates, int64_t desktopLevel,
                                        const OSVersionFlags& osVersion, const Rect& displayFrame);

// Whether 8-bit RGBA pixels are one flat colour (within 2 per byte) or fully transparent.
bool isBlank(std::span<const uint8_t> rgba);

// The mean relative luminance of the opaque pixels of premultiplied 8-bit RGBA bytes; none without one.
std::optional<double> meanLuminance(std::span<const uint8_t> rgba);

}  // namespace ThemeWallpaperRules

}  // namespace ombrix
