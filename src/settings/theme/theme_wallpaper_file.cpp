/*
 * Reads a desktop picture file and redraws the part the preview shows, placed as the desktop
 * places it. `fileStamp` reads the file's resource values and either keys the file by its
 * modification date or refuses it. `render` reads the file up to kMaxPictureBytes and decodes its
 * primary image. It then takes the placement and crop from the wallpaper rules, asks for a
 * thumbnail no larger than needed, and draws the fill and then the picture into a bitmap of the
 * crop's size. `stripLuminance` reduces the top rows of such an image to a small strip and returns
 * its mean luminance. Every failure in `render` is reported as the unreadable fallback.
 */
#include "settings/theme/theme_wallpaper_file.h"

#include <cmath>
#include <vector>

#include "platform/file_manager.h"
#include "platform/file_system.h"
#include "platform/image_sources.h"
#include "render/canvas.h"

namespace ombrix::ThemeWallpaperFile {

namespace {

using ThemeWallpaperRules::Fallback;

// The largest picture file read: more than any desktop picture holds, less than would exhaust memory.
constexpr std::size_t kMaxPictureBytes = std::size_t{256} << 20;
// The reduction the strip's luminance is measured on.
constexpr int kStripWidth = 32;
constexpr int kStripHeight = 2;

// Turns a pixel count into an int for a bitmap side, or 0 when the rounded value is NaN, infinite,
// not positive or above the image size limit; for example, 1600.4 gives 1600 and 0.4 gives 0.
int roundedPixels(double value) {
    const double rounded = std::round(value);
    return std::isfinite(rounded) && rounded > 0 && rounded <= ImageLimits::kMaxDimension
               ? static_cast<int>(rounded)
               : 0;
}

// The shared failure result: no image, the unreadable fallback and an empty size.
Rendered unreadable() {
    return Rendered{std::nullopt, Fallback::unreadable, Size{}};
}

}  // namespace

// A file whose resource values can't be read is unreadable; one on a volume that reports itself as
// not local or not internal is refused as protected without being read.
Stamp fileStamp(const FileSystem& files, const std::string& path) {
    const std::optional<FileResourceValues> values = files.resourceValues(path);
    if (!values) {
        return Stamp{std::nullopt, Fallback::unreadable};
    }
    // A volume that does not say counts as local and internal.
    if (!values->volumeIsLocal.value_or(true) || !values->volumeIsInternal.value_or(true)) {
        return Stamp{std::nullopt, Fallback::protected_};
    }
    // A file with no content date is keyed with kDistantPast, so its key still stays equal from
    // one reload to the next.
    return Stamp{values->contentModificationDate.value_or(kDistantPast), std::nullopt};
}

Rendered render(const Request& request, const FileManager& files, const ImageSources& images) {
    // The read is capped at kMaxPictureBytes, and any read error makes the picture unreadable.
    std::variant<std::string, FileError> bytes = files.readFile(request.path, kMaxPictureBytes);
    std::string* data = std::get_if<std::string>(&bytes);
    if (!data) {
        return unreadable();
    }
    std::unique_ptr<ImageSource> source = images.create(std::move(*data));
    if (!source) {
        return unreadable();
    }
    // Only the primary image is used; a missing or zero width or height means the picture can't be
    // placed.
    const std::size_t index = source->primaryImageIndex();
    const std::optional<ImageProperties> properties = source->properties(index);
    if (!properties || !properties->pixelWidth || !properties->pixelHeight) {
        return unreadable();
    }
    // The header's size is before orientation; a picture turned a quarter lies the other way round.
    const bool turned = properties->orientation && *properties->orientation >= 5;
    // For example, a 3000 × 4000 header with orientation 6 is placed as a 4000 × 3000 picture.
    const Size pixelSize = turned ? Size{static_cast<double>(*properties->pixelHeight),
                                         static_cast<double>(*properties->pixelWidth)}
                                  : Size{static_cast<double>(*properties->pixelWidth),
                                         static_cast<double>(*properties->pixelHeight)};
    const ThemeWallpaperRules::Placement placed =
        ThemeWallpaperRules::placement(pixelSize, request.screen, request.scale, request.scaling);
    // The crop depends only on the screen, the menu bar and the crop size, not on the picture; a
    // crop with zero or NaN width or height stops the render here.
    const Rect region = ThemeWallpaperRules::cropRect(request.screen, request.menuBar, request.cropSize);
    if (!(region.width() > 0) || !(region.height() > 0)) {
        return unreadable();
    }
    std::optional<Image> thumbnail = source->thumbnail(
        index, ThemeWallpaperRules::thumbnailMaxPixelSize(placed.drawnSize, request.scale, pixelSize));
    if (!thumbnail || thumbnail->isEmpty()) {
        return unreadable();
    }
    // A scale that is not positive or not finite falls back to 1, for both the bitmap's pixel size
    // and its stated scale. For example, an 800 × 300 crop at scale 2 makes a 1600 × 600 bitmap.
    const double scale = request.scale > 0 && std::isfinite(request.scale) ? request.scale : 1;
    ImageResult bitmap =
        Image::create(roundedPixels(scale * region.width()), roundedPixels(scale * region.height()), scale);
    if (!bitmap.ok() || bitmap.image->isEmpty()) {
        return unreadable();
    }
    render::Canvas canvas(*bitmap.image);
    // Shifting by the crop's origin lets the fill and the picture be drawn in whole-screen points
    // while only the crop lands in the bitmap. For example, with a crop starting at x 1120, screen
    // x 1120 maps to the bitmap's left edge.
    canvas.translate(-region.minX(), -region.minY());
    // The fill shows where the picture does not cover the screen, always opaque.
    const RGBAColor fill = request.fill.value_or(RGBAColor{0, 0, 0, 1});
    canvas.fillRect(region, render::Color{fill.red, fill.green, fill.blue, 1});
    canvas.drawImage(*thumbnail, Rect(placed.origin, placed.drawnSize));
    // The size returned is the crop's size in points, not the bitmap's size in pixels.
    return Rendered{canvas.image(), std::nullopt, region.size};
}

std::optional<double> stripLuminance(const Image& image, double rows) {
    if (image.isEmpty()) {
        return std::nullopt;
    }
    // The row count is rounded and clamped to between 1 and the image height, with NaN or infinity
    // taken as 1; for example, 24 rows on a 600-pixel-high image keep the top 24.
    const double rounded = std::round(rows);
    const int strip = static_cast<int>(
        std::clamp(std::isfinite(rounded) ? rounded : 1.0, 1.0, static_cast<double>(image.height())));
    const Image top = image.cropped(PixelRect{0, 0, image.width(), strip});
    ImageResult reduced = Image::create(kStripWidth, kStripHeight);
    if (top.isEmpty() || !reduced.ok()) {
        return std::nullopt;
    }
    render::Canvas canvas(*reduced.image);
    // The strip is drawn down to 32 × 2 pixels, so the luminance rule reads 64 pixels whatever the
    // image's width.
    canvas.drawImage(top, Rect(0, 0, kStripWidth, kStripHeight));
    // The rule reads premultiplied bytes; images here keep straight alpha.
    const Image drawn = canvas.image();
    std::vector<uint8_t> bytes(drawn.bytes().begin(), drawn.bytes().end());
    // Each colour byte is multiplied by alpha/255 and rounded, while alpha is left unchanged; for
    // example, a byte of 200 at alpha 128 becomes 100.
    for (std::size_t p = 0; p + 4 <= bytes.size(); p += 4) {
        for (std::size_t c = 0; c < 3; ++c) {
            bytes[p + c] = static_cast<uint8_t>(std::lround(bytes[p + c] * bytes[p + 3] / 255.0));
        }
    }
    // The rule skips pixels whose alpha is zero, so a fully transparent strip gives none.
    return ThemeWallpaperRules::meanLuminance(bytes);
}

}  // namespace ombrix::ThemeWallpaperFile
