/*
 * Holds the pure decisions about the desktop picture: which file may be read and how it is laid
 * out, which windows to screenshot and in what order, and whether pixels are flat and how bright
 * they are. Paths are compared after standardising and after folding the data-volume prefix onto
 * the root. `source` tests a file against the allowed picture folders twice, once before and once
 * after its links are resolved. `placement`, `cropRect` and `thumbnailMaxPixelSize` together turn
 * a picture's pixel size and the screen into the rectangle drawn, the region kept and the decode
 * size. `rankCandidates` filters and orders the capture windows. `isBlank` and `meanLuminance`
 * read raw RGBA bytes, four per pixel, and ignore any trailing partial pixel.
 */
#include "settings/theme/theme_wallpaper_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "menubar/os_version_flags.h"
#include "platform/file_system.h"
#include "runtime/file_url.h"
#include "runtime/standardised_path.h"

namespace ombrix::ThemeWallpaperRules {

namespace {

// The firmlink under which the data volume shows the same files as the root.
constexpr std::string_view kDataVolume = "/System/Volumes/Data";
// The folder of the placeholder picture a fresh macOS shows before a wallpaper is chosen.
constexpr std::string_view kPlaceholderFolder = "/System/Library/Wallpapers/.default";
constexpr std::string_view kPhotosLibrarySuffix = ".photoslibrary";
// How far a desktop window's edges may lie from the display's and still cover it.
constexpr double kCoverTolerance = 1;
// How far a byte of a flat screenshot may stray from the first pixel's.
constexpr int kBlankTolerance = 2;

// Bundle identifiers of the processes that may own a desktop window; their position in
// `desktopOwners` is their rank.
constexpr std::string_view kDock = "com.apple.dock";
constexpr std::string_view kWallpaperAgent = "com.apple.wallpaper.agent";
constexpr std::string_view kWindowManager = "com.apple.WindowManager";

// True when `path` is the folder itself or lies under it at a component boundary; for example,
// with the folder /Library/Desktop Pictures, the path /Library/Desktop Pictures2/a.jpg does not
// match. The root is handled apart because it already ends in a slash.
bool startsWithFolder(std::string_view path, std::string_view folder) {
    if (path == folder) {
        return true;
    }
    if (folder == "/") {
        return path.starts_with("/");
    }
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

// Lowercases byte by byte; the cast to unsigned char keeps bytes above 127 from being passed to
// tolower as negative values.
std::string lowerASCII(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Any path component ending in the suffix, in any letter case, counts, so a folder named
// Album.PHOTOSLIBRARY anywhere in the path puts the file inside.
bool insidePhotosLibrary(std::string_view path) {
    for (const std::string& piece : pathPieces(path)) {
        if (lowerASCII(piece).ends_with(kPhotosLibrarySuffix)) {
            return true;
        }
    }
    return false;
}

std::string joined(std::string_view folder, std::string_view name) {
    return standardisedPath(std::string(folder) + "/" + std::string(name));
}

// Where the wallpaper agent draws the desktop, kWindowManager ranks first and kDock last.
// Otherwise kDock ranks ahead of kWallpaperAgent, and kWindowManager is not an owner.
std::vector<std::string_view> desktopOwners(const OSVersionFlags& osVersion) {
    if (osVersion.drawsDesktopByWallpaperAgent()) {
        return {kWindowManager, kWallpaperAgent, kDock};
    }
    return {kDock, kWallpaperAgent};
}

// Returns the owner's index, or owners.size() for a missing or unlisted bundle ID; callers treat
// that value as not an owner, and it sorts after every owner.
std::size_t ownerRank(const std::vector<std::string_view>& owners,
                      const std::optional<std::string>& bundleID) {
    if (!bundleID) {
        return owners.size();
    }
    return static_cast<std::size_t>(std::find(owners.begin(), owners.end(), *bundleID) - owners.begin());
}

// Each origin coordinate and each side may differ by at most one point; for example, a window
// frame of 0, 0, 1512 × 982 covers a display frame of 0, 0, 1512 × 982.5.
bool covers(const Rect& frame, const Rect& display) {
    return std::abs(frame.minX() - display.minX()) <= kCoverTolerance &&
           std::abs(frame.minY() - display.minY()) <= kCoverTolerance &&
           std::abs(frame.width() - display.width()) <= kCoverTolerance &&
           std::abs(frame.height() - display.height()) <= kCoverTolerance;
}

// The sRGB transfer curve from an encoded channel in 0–1 to linear light; for example, 0.5 gives
// about 0.214.
double linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

// Each case returns a distinct string, which `fallbackFromRawValue` relies on to read the value
// back.
std::string_view rawValue(Fallback fallback) {
    switch (fallback) {
        case Fallback::none:
            return "none";
        case Fallback::protected_:
            return "protected";
        case Fallback::unreadable:
            return "unreadable";
        case Fallback::slow:
            return "slow";
        case Fallback::placeholder:
            return "placeholder";
    }
    return "none";
}

// Inverts rawValue by trying each case in turn; an unknown string gives none rather than a
// default.
std::optional<Fallback> fallbackFromRawValue(std::string_view raw) {
    for (Fallback f : {Fallback::none, Fallback::protected_, Fallback::unreadable, Fallback::slow,
                       Fallback::placeholder}) {
        if (rawValue(f) == raw) {
            return f;
        }
    }
    return std::nullopt;
}

// Case 3 is fill unless clipping is explicitly disallowed, in which case it is fit; any number
// outside 0–3 is also fit.
Scaling scaling(uint64_t imageScaling, std::optional<bool> allowsClipping) {
    switch (imageScaling) {
        case 0:
            return Scaling::fit;
        case 1:
            return Scaling::stretch;
        case 2:
            return Scaling::center;
        case 3:
            return allowsClipping.value_or(true) ? Scaling::fill : Scaling::fit;
        default:
            return Scaling::fit;
    }
}

Placement placement(Size pixelSize, Size screenSize, double scale, Scaling scaling) {
    const double iw = pixelSize.width;
    const double ih = pixelSize.height;
    const double sw = screenSize.width;
    const double sh = screenSize.height;
    // Invalid sizes and stretch both draw the picture over the whole screen from the origin.
    if (!(iw > 0) || !(ih > 0) || !(sw > 0) || !(sh > 0) || scaling == Scaling::stretch) {
        return Placement{Size{sw, sh}, Point{0, 0}};
    }
    Size drawn;
    switch (scaling) {
        // Fill scales by the larger ratio, so the picture covers the screen and overflows on one
        // axis. For example, a 4000 × 3000 picture on a 1600 × 900 screen has ratios 0.4 and 0.3,
        // so r is 0.4, the picture is drawn at 1600 × 1200 and the origin is 0, -150.
        case Scaling::fill: {
            const double r = std::max(sw / iw, sh / ih);
            drawn = Size{iw * r, ih * r};
            break;
        }
        // Fit uses the smaller ratio: the same picture gets r = 0.3 and is drawn at 1200 × 900,
        // with its origin at 200, 0.
        case Scaling::fit: {
            const double r = std::min(sw / iw, sh / ih);
            drawn = Size{iw * r, ih * r};
            break;
        }
        case Scaling::center:
        case Scaling::stretch: {
            // One picture pixel per screen pixel.
            const double d = scale > 1 ? scale : 1;
            // For example, a picture 3000 pixels wide at scale 2 is drawn 1500 points wide,
            // centred by the origin below.
            drawn = Size{iw / d, ih / d};
            break;
        }
    }
    // The origin centres the drawn size on the screen; it is negative on any axis where the
    // picture overflows.
    return Placement{drawn, Point{(sw - drawn.width) / 2, (sh - drawn.height) / 2}};
}

// The crop sits at the right edge and starts just below the menu bar, unless that would push its
// bottom off screen; it is also cut to the screen's size. For example, a 1512 × 982 screen with a
// menu bar of 33 and an 800 × 300 crop gives x 712, y 33 and 800 × 300; a 600 × 200 screen gives
// 0, 0 and 600 × 200.
Rect cropRect(Size screenSize, double menuBar, Size cropSize) {
    const double width = std::min(screenSize.width, cropSize.width);
    const double x = screenSize.width - width;
    const double y = std::min(std::max(screenSize.height - cropSize.height, 0.0), std::max(menuBar, 0.0));
    const double height = std::min(screenSize.height - y, cropSize.height);
    return Rect(x, y, width, height);
}

// The side is the longer drawn side in pixels, capped by the picture's own longer side, rounded up
// and kept between 1 and INT_MAX, with NaN taken as 1. For example, drawn at 1600 × 1200 at scale
// 2 from a 4000 × 3000 picture, the side is min(4000, 3200) = 3200.
int thumbnailMaxPixelSize(Size drawnSize, double scale, Size pixelSize) {
    const double pictureSide = std::max(pixelSize.width, pixelSize.height);
    const double drawnSide = std::max(drawnSize.width, drawnSize.height) * (scale > 1 ? scale : 1);
    const double side = std::ceil(std::min(pictureSide, drawnSide));
    if (!(side >= 1)) {
        return 1;
    }
    return side >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                        : static_cast<int>(side);
}

// Empty stays empty. Otherwise the data-volume prefix is dropped, so a path seen through that
// volume compares equal to the same path from the root: /System/Volumes/Data/Users/a becomes
// /Users/a, and the volume itself becomes /.
std::string standardizedPath(std::string_view path) {
    if (path.empty()) {
        return std::string();
    }
    std::string p = standardisedPath(path);
    if (p == kDataVolume) {
        p = "/";
    } else if (p.starts_with(std::string(kDataVolume) + "/")) {
        p.erase(0, kDataVolume.size());
    }
    return standardisedPath(p);
}

// Fixed system folders plus three under the standardised home; `isPicturePath` accepts only paths
// inside one of these.
std::vector<std::string> pictureFolders(std::string_view home) {
    const std::string h = standardizedPath(home);
    return {
        "/System/Library/Desktop Pictures",
        "/System/Library/CoreServices",
        "/System/Library/Wallpapers",
        "/Library/Desktop Pictures",
        "/System/Library/AssetsV2/com_apple_MobileAsset_DesktopPicture",
        "/Library/Application Support/com.apple.idleassetsd",
        joined(h, "Library/Application Support/com.apple.mobileAssetDesktop"),
        joined(h, "Library/Application Support/com.apple.wallpaper"),
        joined(h, "Pictures"),
    };
}

// Both the path and the home are standardised before comparing, and a path inside a library
// package is refused even within an allowed folder.
bool isPicturePath(std::string_view path, std::string_view home) {
    const std::string p = standardizedPath(path);
    const std::vector<std::string> folders = pictureFolders(standardizedPath(home));
    const bool inside = std::any_of(folders.begin(), folders.end(),
                                    [&](const std::string& f) { return startsWithFolder(p, f); });
    return inside && !insidePhotosLibrary(p);
}

Source source(const std::optional<std::string>& url, const std::string& home, const OSVersionFlags& osVersion,
              const FileSystem& files) {
    // No URL gives the none fallback rather than protected.
    if (!url) {
        return Fallback::none;
    }
    const std::optional<std::string> path = filePathOfURL(*url);
    // A URL with no file path, or a file outside the picture folders, is protected.
    if (!path || !isPicturePath(*path, home)) {
        return Fallback::protected_;
    }
    // Tested again once its links are resolved: a link in a picture folder may point anywhere.
    const std::string resolved = files.resolvingSymbolicLinks(*path);
    const std::string resolvedHome = files.resolvingSymbolicLinks(home);
    // The resolved path passes if it is inside the folders of either the resolved or the given
    // home, so a home that is itself a link still matches.
    if (!isPicturePath(resolved, resolvedHome) && !isPicturePath(resolved, home)) {
        return Fallback::protected_;
    }
    // Where a placeholder exists, a picture from its folder is reported as the placeholder and not
    // loaded.
    if (osVersion.hasWallpaperPlaceholder() &&
        startsWithFolder(standardizedPath(resolved), kPlaceholderFolder)) {
        return Fallback::placeholder;
    }
    // The resolved path is returned, so the file read later is the one that passed the second
    // test.
    return Load{resolved};
}

std::vector<std::size_t> rankCandidates(const std::vector<WindowCandidate>& candidates, int64_t desktopLevel,
                                        const OSVersionFlags& osVersion, const Rect& displayFrame) {
    const std::vector<std::string_view> owners = desktopOwners(osVersion);
    std::vector<std::size_t> onScreen;
    std::vector<std::size_t> offScreenAgent;
    // A window is kept only if its layer is at or below the desktop level, it covers the display
    // and its owner is listed. Kept on-screen windows are ranked, and kept off-screen ones are set
    // aside only when the wallpaper agent owns them.
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const WindowCandidate& c = candidates[i];
        if (c.layer > desktopLevel || !covers(c.frame, displayFrame) ||
            ownerRank(owners, c.bundleID) >= owners.size()) {
            continue;
        }
        if (c.isOnScreen) {
            onScreen.push_back(i);
        } else if (c.bundleID == kWallpaperAgent) {
            offScreenAgent.push_back(i);
        }
    }
    // Orders by higher layer first, then lower owner rank, then original index, so no two
    // candidates tie.
    const auto before = [&](std::size_t a, std::size_t b) {
        if (candidates[a].layer != candidates[b].layer) {
            return candidates[a].layer > candidates[b].layer;
        }
        const std::size_t ra = ownerRank(owners, candidates[a].bundleID);
        const std::size_t rb = ownerRank(owners, candidates[b].bundleID);
        return ra != rb ? ra < rb : a < b;
    };
    std::sort(onScreen.begin(), onScreen.end(), before);
    if (osVersion.hasWallpaperPlaceholder() && !offScreenAgent.empty()) {
        // At most one window off screen is ever tried, and always last.
        onScreen.push_back(*std::min_element(offScreenAgent.begin(), offScreenAgent.end(), before));
    }
    return onScreen;
}

// A buffer is blank when it has no pixels, no pixel with non-zero alpha, or every byte within 2 of
// the same channel of the first pixel. For example, the bytes 10,20,30,255 followed by
// 12,19,31,255 are blank, but a later red of 13 is not.
bool isBlank(std::span<const uint8_t> rgba) {
    const std::size_t pixels = rgba.size() / 4;
    if (pixels == 0) {
        return true;
    }
    bool anyOpaque = false;
    for (std::size_t p = 0; p < pixels; ++p) {
        anyOpaque = anyOpaque || rgba[p * 4 + 3] != 0;
    }
    if (!anyOpaque) {
        return true;
    }
    for (std::size_t i = 4; i < pixels * 4; ++i) {
        if (std::abs(static_cast<int>(rgba[i]) - static_cast<int>(rgba[i % 4])) > kBlankTolerance) {
            return false;
        }
    }
    return true;
}

// Alpha turns each channel back into straight colour, which is linearised and weighted with the
// Rec. 709 coefficients. Pixels with zero alpha are skipped, and the result is the plain mean over
// the rest; for example, one opaque white and one opaque black pixel give 0.5.
std::optional<double> meanLuminance(std::span<const uint8_t> rgba) {
    double sum = 0;
    std::size_t used = 0;
    for (std::size_t p = 0; p + 4 <= rgba.size(); p += 4) {
        const double alpha = rgba[p + 3];
        if (alpha == 0) {
            continue;
        }
        // Premultiplied bytes above their alpha are malformed; they count as full.
        const auto channel = [&](std::size_t i) { return linear(std::min(rgba[p + i] / alpha, 1.0)); };
        sum += 0.2126 * channel(0) + 0.7152 * channel(1) + 0.0722 * channel(2);
        ++used;
    }
    // None when no pixel had any alpha, so a transparent strip is told apart from a black one.
    if (used == 0) {
        return std::nullopt;
    }
    return sum / static_cast<double>(used);
}

}  // namespace ombrix::ThemeWallpaperRules
