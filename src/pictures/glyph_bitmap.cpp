/*
 * Converts straight-alpha images to premultiplied RGBA byte buffers and back, and cuts rectangles
 * out of them. fromImage multiplies each colour by its alpha and makeImage divides it out again,
 * with rounding both ways. cropped and bounds work on the premultiplied bytes, finding each pixel
 * through offset.
 */
#include "pictures/glyph_bitmap.h"

#include <algorithm>

namespace ombrix {

std::optional<GlyphBitmap> GlyphBitmap::fromImage(const Image& image) {
    if (image.width() <= 0 || image.height() <= 0) {
        return std::nullopt;
    }
    GlyphBitmap bitmap{image.width(), image.height(), {}};
    const auto source = image.bytes();
    bitmap.pixels.resize(source.size());
    // Walks whole 4-byte pixels. Adding 127 before dividing rounds to the nearest byte: colour 255
    // at alpha 128 gives (32640 + 127) / 255 = 128.
    for (std::size_t i = 0; i + 3 < source.size(); i += 4) {
        const unsigned a = source[i + 3];
        // Copy blending stores each colour scaled by its alpha, rounded to the nearest byte.
        for (std::size_t c = 0; c < 3; ++c) {
            bitmap.pixels[i + c] = static_cast<uint8_t>((source[i + c] * a + 127) / 255);
        }
        bitmap.pixels[i + 3] = static_cast<uint8_t>(a);
    }
    return bitmap;
}

std::optional<Image> GlyphBitmap::makeImage(double scale) const {
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height * 4) {
        return std::nullopt;
    }
    std::vector<uint8_t> straight(pixels.size());
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const unsigned a = pixels[i + 3];
        // A fully transparent pixel has no colour to recover, so it keeps the zeros the buffer was
        // made with.
        if (a == 0) {
            continue;
        }
        for (std::size_t c = 0; c < 3; ++c) {
            // Rounded division by alpha, capped at 255 for any byte that exceeds its alpha: 128 at
            // alpha 128 gives (32640 + 64) / 128 = 255.
            straight[i + c] = static_cast<uint8_t>(std::min(255u, (pixels[i + c] * 255u + a / 2) / a));
        }
        straight[i + 3] = static_cast<uint8_t>(a);
    }
    ImageResult made = Image::fromPixels(width, height, std::move(straight), scale);
    return made.image;
}

GlyphBitmap GlyphBitmap::cropped(PixelRect rect) const {
    const int x0 = std::max(rect.x, 0);
    const int y0 = std::max(rect.y, 0);
    const int x1 = std::min(rect.x + rect.width, width);
    const int y1 = std::min(rect.y + rect.height, height);
    // Clipping comes first, so a rectangle partly off the bitmap keeps its inside part and one
    // wholly outside yields the empty bitmap.
    if (rect.isEmpty() || x1 - x0 < 1 || y1 - y0 < 1) {
        return GlyphBitmap{};
    }
    GlyphBitmap result{x1 - x0, y1 - y0, {}};
    result.pixels.reserve(static_cast<std::size_t>(result.width) * result.height * 4);
    for (int y = y0; y < y1; ++y) {
        const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(offset(x0, y));
        result.pixels.insert(result.pixels.end(), row, row + static_cast<std::ptrdiff_t>(result.width) * 4);
    }
    return result;
}

std::optional<PixelRect> GlyphBitmap::bounds(uint8_t alphaAbove) const {
    // Starts inverted so that the first matching pixel sets all four values; maxX still -1 means
    // no pixel matched.
    int minX = width;
    int minY = height;
    int maxX = -1;
    int maxY = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixels[offset(x, y) + 3] > alphaAbove) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX < 0) {
        return std::nullopt;
    }
    // The maxima are inclusive, so matching pixels at x 3 to 5 give width 3.
    return PixelRect{minX, minY, maxX - minX + 1, maxY - minY + 1};
}

}  // namespace ombrix
