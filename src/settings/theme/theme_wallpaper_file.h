// The desktop picture read from its file for the theme preview: the file's stamp (its date, or why it is
// not read), the region drawn as the desktop draws the whole picture, and the luminance of the region's
// top strip.
//
// Blocking work for a background queue: every function reads or decodes and may take time. Any one
// thread at a time; nothing is kept between calls.
#pragma once

#include <optional>
#include <string>

#include "config/rgba_color.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/image.h"
#include "settings/theme/theme_wallpaper_rules.h"

namespace ombrix {

class FileManager;
class FileSystem;
class ImageSources;

namespace ThemeWallpaperFile {

// The date a file without one is keyed with: the earliest date there is.
inline constexpr Date kDistantPast = Date::fromTimeIntervalSinceReferenceDate(-63'114'076'800.0);

// Everything the file's drawing needs.
struct Request {
    std::string path;  // links resolved
    ThemeWallpaperRules::Scaling scaling = ThemeWallpaperRules::Scaling::fill;
    std::optional<RGBAColor> fill;
    Size screen;         // points
    double menuBar = 0;  // points
    double scale = 1;    // the screen's pixels per point
    Size cropSize{800, 300};

    bool operator==(const Request&) const = default;
};

// The file's content date, or why it is not read.
struct Stamp {
    std::optional<Date> modified;
    std::optional<ThemeWallpaperRules::Fallback> fallback;
};
Stamp fileStamp(const FileSystem& files, const std::string& path);

// The region drawn, or why not; `size` is the region's size in points.
struct Rendered {
    std::optional<Image> image;
    std::optional<ThemeWallpaperRules::Fallback> fallback;
    Size size;
};
Rendered render(const Request& request, const FileManager& files, const ImageSources& images);

// The mean luminance of the top `rows` pixel rows of `image`, drawn down to a strip of 32 × 2 pixels;
// none when no pixel there is opaque.
std::optional<double> stripLuminance(const Image& image, double rows);

}  // namespace ThemeWallpaperFile

}  // namespace ombrix
