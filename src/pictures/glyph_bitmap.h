// GlyphBitmap: the pixels every glyph test works on.
//
// Four bytes per pixel in the order R, G, B, A, rows from the top down, each row left to right, exactly
// 4 × width bytes per row, sRGB with *premultiplied* alpha: every colour byte is at most its pixel's
// alpha. Pixel (x, y) starts at byte 4 × (y × width + x). The screen's pictures (`Image`) keep straight
// alpha; a bitmap is made from one by drawing it with copy blending, which premultiplies each pixel, and
// turned back into one by dividing the alpha out again.
//
// A value; copies are independent byte arrays. Pure functions only, so any thread may use them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/image.h"

namespace ombrix {

struct GlyphBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    bool operator==(const GlyphBitmap&) const = default;

    // The picture drawn into a zeroed premultiplied buffer with copy blending; none for an image
    // without pixels.
    static std::optional<GlyphBitmap> fromImage(const Image& image);
    // A straight-alpha picture of these pixels at `scale`; none when a side is not above zero or the
    // image cannot be made. A fully transparent pixel comes out as (0, 0, 0, 0).
    std::optional<Image> makeImage(double scale = 1.0) const;

    // The pixels inside `rect` (clipped to the bitmap); the empty bitmap when nothing of it lies inside.
    GlyphBitmap cropped(PixelRect rect) const;
    // The smallest rectangle holding every pixel whose alpha is strictly above `threshold`; none when
    // no pixel's is.
    std::optional<PixelRect> bounds(uint8_t alphaAbove) const;

    std::size_t offset(int x, int y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
               4;
    }
};

}  // namespace ombrix
