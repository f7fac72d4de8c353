/*
 * Decides whether a menu bar item's slice of a captured picture holds a glyph that can be drawn,
 * and cuts that glyph out. extract maps the item's frame into pixel coordinates, clips it to the
 * picture and converts only that tile to a premultiplied GlyphBitmap. It then runs the tests and
 * cleanups in a fixed order: uniformity, backdrop removal when the border is opaque, haze removal
 * and the fringe test under glass, coverage, tight bounds with a minimum size, and finally the
 * template test. That test chooses between a zero-colour mask with no tone and the coloured glyph
 * with its bar tone. The pixel tests share factsOf, which unpremultiplies one visible pixel and
 * measures its channel spread and weighted luminance.
 */
#include "pictures/glyph_extractor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace ombrix::GlyphExtractor {

namespace {

// A pixel's colour differs from its backdrop when some channel is this far from it.
constexpr int kBackgroundDistance = 25;
// A uniform tile keeps every channel within this of its border colour.
constexpr int kUniformTolerance = 24;
// Saturated: the unpremultiplied channels spread at least this far.
constexpr int kSaturatedSpread = 40;
// The glass haze around a glyph's strong pixels that is left alone, in pixels.
constexpr int kProtectedReach = 2;
// The smallest glyph, in points (pixels at scale 1 or less).
constexpr double kMinimumGlyphSide = 4;
// The weights of the luminance L = 2126 r' + 7152 g' + 722 b'.
constexpr int kRedWeight = 2126;
constexpr int kGreenWeight = 7152;
constexpr int kBlueWeight = 722;

// Saturation and luminance come from one unpremultiplying pass. Because the weights sum to 10000,
// luminance runs from 0 to 2,550,000.
struct PixelFacts {
    bool saturated = false;
    int luminance = 0;
};

// The unpremultiplied colour of a visible pixel, its saturation and luminance.
PixelFacts factsOf(const uint8_t* p) {
    // Divides by alpha, so callers pass only visible pixels (alpha at least 96): (48, 48, 48, 96)
    // unpremultiplies to (12240 + 48) / 96 = 128 in each channel.
    const int a = p[3];
    int channel[3];
    for (int c = 0; c < 3; ++c) {
        channel[c] = std::min(255, (p[c] * 255 + a / 2) / a);
    }
    const int high = std::max({channel[0], channel[1], channel[2]});
    const int low = std::min({channel[0], channel[1], channel[2]});
    return PixelFacts{high - low >= kSaturatedSpread,
                      kRedWeight * channel[0] + kGreenWeight * channel[1] + kBlueWeight * channel[2]};
}

bool isVisible(const uint8_t* p) {
    return p[3] >= kVisibleAlpha;
}

// Index n div 2 of the sorted values.
int median(std::vector<int>& values) {
    // nth_element reorders the vector in place. For an even count it takes the upper of the two
    // middle values, so of 4 values it returns the third smallest.
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The smallest rectangle of whole pixels holding `r` (CGRectIntegral), in doubles so that no size
// overflows before it is clipped.
Rect integral(const Rect& r) {
    // Floors the minimum and ceils the maximum: x 10.4 with width 19.2 ends at 29.6, so the result
    // starts at 10 with width 20.
    const double x0 = std::floor(r.minX());
    const double y0 = std::floor(r.minY());
    return Rect(x0, y0, std::ceil(r.maxX()) - x0, std::ceil(r.maxY()) - y0);
}

}  // namespace

// Any tone other than dark maps to "light".
std::string_view rawValue(BarTone tone) {
    return tone == BarTone::dark ? "dark" : "light";
}

// Exact, case-sensitive match; the inverse of rawValue.
std::optional<BarTone> parseBarTone(std::string_view raw) {
    if (raw == "dark")
        return BarTone::dark;
    if (raw == "light")
        return BarTone::light;
    return std::nullopt;
}

std::array<int, 4> borderColor(const GlyphBitmap& bitmap) {
    // A w × h bitmap gives 2w + 2h samples per channel, and each corner is counted twice. The
    // median of each channel is not moved by a few glyph pixels on the edge.
    std::array<std::vector<int>, 4> samples;
    auto add = [&](int x, int y) {
        const uint8_t* p = &bitmap.pixels[bitmap.offset(x, y)];
        for (int c = 0; c < 4; ++c) {
            samples[c].push_back(p[c]);
        }
    };
    for (int x = 0; x < bitmap.width; ++x) {
        add(x, 0);
        add(x, bitmap.height - 1);
    }
    for (int y = 0; y < bitmap.height; ++y) {
        add(0, y);
        add(bitmap.width - 1, y);
    }
    std::array<int, 4> color{0, 0, 0, 0};
    for (int c = 0; c < 4; ++c) {
        // A bitmap with no samples yields transparent black.
        if (!samples[c].empty()) {
            color[c] = median(samples[c]);
        }
    }
    return color;
}

bool isUniform(const GlyphBitmap& bitmap) {
    if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.pixels.empty()) {
        return true;
    }
    const std::array<int, 4> border = borderColor(bitmap);
    // Compares premultiplied bytes, alpha included, against the border median. It stops at the
    // first pixel that is more than 24 off in any channel.
    for (std::size_t i = 0; i + 3 < bitmap.pixels.size(); i += 4) {
        for (int c = 0; c < 4; ++c) {
            if (std::abs(bitmap.pixels[i + c] - border[c]) > kUniformTolerance) {
                return false;
            }
        }
    }
    return true;
}

GlyphBitmap removingBackground(const GlyphBitmap& bitmap) {
    const int w = bitmap.width;
    const int h = bitmap.height;
    if (w < 1 || h < 1) {
        return bitmap;
    }
    // Two columns per edge, or one for a bitmap one pixel wide.
    const int strip = std::min(w, 2);
    // The backdrop at each row's two ends: medians over a strip of columns and the rows around it.
    auto edgeColor = [&](int firstColumn, int y) {
        std::array<int, 4> color{};
        std::vector<int> values;
        for (int c = 0; c < 4; ++c) {
            values.clear();
            // Rows y − 1 to y + 1, clipped to the bitmap, across the strip's columns, so each
            // median takes at most six values.
            for (int row = std::max(0, y - 1); row <= std::min(h - 1, y + 1); ++row) {
                for (int x = firstColumn; x < firstColumn + strip; ++x) {
                    values.push_back(bitmap.pixels[bitmap.offset(x, row) + c]);
                }
            }
            color[c] = median(values);
        }
        return color;
    };
    std::vector<std::array<int, 4>> left(h);
    std::vector<std::array<int, 4>> right(h);
    for (int y = 0; y < h; ++y) {
        left[y] = edgeColor(0, y);
        right[y] = edgeColor(w - strip, y);
    }
    // The backdrop under every pixel, interpolated across the row, and how far the pixel stands out.
    std::vector<std::array<int, 4>> background(static_cast<std::size_t>(w) * h);
    std::vector<int> distance(static_cast<std::size_t>(w) * h);
    std::vector<int> strong;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t index = static_cast<std::size_t>(y) * w + x;
            std::array<int, 4>& bg = background[index];
            if (w == 1) {
                bg = left[y];
            } else {
                // t runs from 0 at the left column to 1 at the right, blending the two edge
                // estimates linearly. A one-column row uses the left estimate alone.
                const double t = static_cast<double>(x) / (w - 1);
                for (int c = 0; c < 4; ++c) {
                    bg[c] = static_cast<int>(std::round(left[y][c] + t * (right[y][c] - left[y][c])));
                }
            }
            const uint8_t* p = &bitmap.pixels[index * 4];
            int d = 0;
            for (int c = 0; c < 4; ++c) {
                // The distance is the largest per-channel difference from the estimated backdrop,
                // alpha included.
                d = std::max(d, std::abs(p[c] - bg[c]));
            }
            distance[index] = d;
            if (d >= kBackgroundDistance) {
                strong.push_back(d);
            }
        }
    }
    GlyphBitmap result{w, h, std::vector<uint8_t>(bitmap.pixels.size(), 0)};
    // When no pixel stands out, the whole tile comes back transparent.
    if (strong.empty()) {
        return result;
    }
    // Pixels that stand out far enough keep their full value; nearer ones keep only what exceeds the
    // backdrop's share.
    std::sort(strong.begin(), strong.end());
    const std::size_t n = strong.size();
    // The 90th-percentile distance among the standing-out pixels, floored at 40, is the distance
    // at which a pixel counts as wholly foreground.
    const int p90 = strong[std::min(n * 9 / 10, n - 1)];
    const double strength = p90 < 41 ? 40.0 : static_cast<double>(p90);
    for (std::size_t index = 0; index < distance.size(); ++index) {
        const int d = distance[index];
        // Pixels close to the backdrop stay transparent in the result.
        if (d < kBackgroundDistance) {
            continue;
        }
        // u is the share of backdrop taken off the pixel. With strength 40, d = 30 gives u = 0.25,
        // so a quarter of the backdrop is subtracted; d ≥ 40 gives u = 0 and leaves the pixel
        // unchanged.
        const double u = 1.0 - std::min(d / strength, 1.0);
        int v[4];
        for (int c = 0; c < 4; ++c) {
            const double value = bitmap.pixels[index * 4 + c] - u * background[index][c];
            v[c] = std::clamp(static_cast<int>(std::round(value)), 0, 255);
        }
        for (int c = 0; c < 3; ++c) {
            // Capping each colour at the new alpha restores the premultiplied rule after the
            // subtraction.
            result.pixels[index * 4 + c] = static_cast<uint8_t>(std::min(v[c], v[3]));
        }
        result.pixels[index * 4 + 3] = static_cast<uint8_t>(v[3]);
    }
    return result;
}

GlyphBitmap removingGlassHaze(const GlyphBitmap& bitmap) {
    const int w = bitmap.width;
    const int h = bitmap.height;
    // core is the box of pixels with alpha of at least 96. With no such pixel, the tile is
    // returned unchanged.
    const std::optional<PixelRect> core = bitmap.bounds(kVisibleAlpha - 1);
    if (w < 1 || h < 1 || !core) {
        return bitmap;
    }
    auto alphaAt = [&](int x, int y) { return bitmap.pixels[bitmap.offset(x, y) + 3]; };
    std::vector<char> isProtected(static_cast<std::size_t>(w) * h, 0);
    // Marks every pixel in a 5 × 5 square around each visible pixel as protected, so visible
    // pixels and their near neighbours are never cleared.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (alphaAt(x, y) < kVisibleAlpha) {
                continue;
            }
            for (int py = std::max(0, y - kProtectedReach); py <= std::min(h - 1, y + kProtectedReach);
                 ++py) {
                for (int px = std::max(0, x - kProtectedReach); px <= std::min(w - 1, x + kProtectedReach);
                     ++px) {
                    isProtected[static_cast<std::size_t>(py) * w + px] = 1;
                }
            }
        }
    }
    // Pixel centres lie on half pixels and the grown box's edges on whole ones, so "outside" is exact.
    const int boxMinX = core->x - kProtectedReach;
    const int boxMinY = core->y - kProtectedReach;
    // The maximum edges are exclusive: a core at x 10 with width 5 gives a box from 8 up to, but
    // not including, 17.
    const int boxMaxX = core->x + core->width + kProtectedReach;
    const int boxMaxY = core->y + core->height + kProtectedReach;
    // A pixel is clearable when it lies outside the protected zone and its alpha is nonzero; fully
    // transparent pixels stop the fill.
    auto clearable = [&](int x, int y) {
        return !isProtected[static_cast<std::size_t>(y) * w + x] && alphaAt(x, y) != 0;
    };
    std::vector<char> visited(static_cast<std::size_t>(w) * h, 0);
    std::vector<std::pair<int, int>> stack;
    // Seeds are the clearable pixels beyond the grown box. A clearable pixel inside the box is
    // cleared only when it links to a seed through other clearable pixels.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool outside = x < boxMinX || x >= boxMaxX || y < boxMinY || y >= boxMaxY;
            if (outside && clearable(x, y)) {
                visited[static_cast<std::size_t>(y) * w + x] = 1;
                stack.emplace_back(x, y);
            }
        }
    }
    GlyphBitmap result = bitmap;
    // Depth-first fill over the eight neighbours. A pixel is marked visited when pushed, so none
    // enters the stack twice, and each popped pixel is zeroed in all four bytes.
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        std::fill_n(result.pixels.begin() + static_cast<std::ptrdiff_t>(result.offset(x, y)), 4, uint8_t{0});
        for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny) {
            for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
                const std::size_t index = static_cast<std::size_t>(ny) * w + nx;
                if (!visited[index] && clearable(nx, ny)) {
                    visited[index] = 1;
                    stack.emplace_back(nx, ny);
                }
            }
        }
    }
    return result;
}

bool hasColorFringe(const GlyphBitmap& bitmap) {
    long visible = 0;
    long saturated = 0;
    for (std::size_t i = 0; i + 3 < bitmap.pixels.size(); i += 4) {
        const uint8_t* p = &bitmap.pixels[i];
        if (!isVisible(p)) {
            continue;
        }
        ++visible;
        if (factsOf(p).saturated) {
            // A single opaque saturated pixel rules out a fringe at once, whatever the counts.
            if (p[3] >= kOpaqueAlpha) {
                return false;  // the glyph itself is coloured
            }
            ++saturated;
        }
    }
    // At least one in twenty visible pixels.
    return visible > 0 && saturated * 20 >= visible;
}

// Counts pixels with alpha above 24 and divides by width × height, reading each pixel's alpha byte
// from offset 3 on.
double coverage(const GlyphBitmap& bitmap) {
    const long area = static_cast<long>(bitmap.width) * bitmap.height;
    if (area <= 0) {
        return 0;
    }
    long covered = 0;
    for (std::size_t i = 3; i < bitmap.pixels.size(); i += 4) {
        covered += bitmap.pixels[i] > kCoveredAbove ? 1 : 0;
    }
    return static_cast<double>(covered) / static_cast<double>(area);
}

bool looksLikeTemplate(const GlyphBitmap& bitmap) {
    // Example: 100 visible pixels with 92 bright and 1 saturated pass, since 1 × 100 ≤ 100 and 92
    // × 10 = 920 ≥ 900.
    long visible = 0;
    long saturated = 0;
    long bright = 0;
    for (std::size_t i = 0; i + 3 < bitmap.pixels.size(); i += 4) {
        const uint8_t* p = &bitmap.pixels[i];
        if (!isVisible(p)) {
            continue;
        }
        const PixelFacts facts = factsOf(p);
        ++visible;
        saturated += facts.saturated ? 1 : 0;
        // Bright means luminance / 2048 is above 624, which in integer division is a luminance of
        // at least 1,280,000; pure white gives 2,550,000.
        bright += facts.luminance / 2048 > 624 ? 1 : 0;
    }
    // At most one saturated pixel in a hundred, and nine in ten on one side of the threshold.
    return visible >= 4 && saturated * 100 <= visible &&
           std::max(bright, visible - bright) * 10 >= visible * 9;
}

GlyphBitmap templateMask(const GlyphBitmap& bitmap) {
    GlyphBitmap mask = bitmap;
    for (std::size_t i = 0; i + 3 < mask.pixels.size(); i += 4) {
        // Zeroing the colour keeps the premultiplied form, since 0 never exceeds any alpha.
        mask.pixels[i] = mask.pixels[i + 1] = mask.pixels[i + 2] = 0;
    }
    return mask;
}

std::optional<BarTone> barTone(const GlyphBitmap& bitmap) {
    long visible = 0;
    long light = 0;
    long dark = 0;
    for (std::size_t i = 0; i + 3 < bitmap.pixels.size(); i += 4) {
        const uint8_t* p = &bitmap.pixels[i];
        if (!isVisible(p)) {
            continue;
        }
        ++visible;
        const PixelFacts facts = factsOf(p);
        // Saturated pixels still count toward visible, which lowers both shares, but they are
        // neither light nor dark.
        if (facts.saturated) {
            continue;
        }
        // Light needs a luminance of at least 1875 × 1024 = 1,920,000 and dark one below 650,000;
        // pixels in between count for neither. With 50 visible, 12 light and 8 dark: 60 ≥ 50 and
        // 48 ≥ 40, so the tone is dark.
        light += facts.luminance / 1024 > 1874 ? 1 : 0;
        dark += facts.luminance < 650000 ? 1 : 0;
    }
    if (visible < 4) {
        return std::nullopt;
    }
    // Shares of the visible pixels, compared without division: light ≥ 0.2 and ≥ 1.25 × dark ...
    if (light * 5 >= visible && light * 4 >= dark * 5) {
        return BarTone::dark;
    }
    // ... or light ≤ 0.05 and dark ≥ 0.2.
    if (light * 20 <= visible && dark * 5 >= visible) {
        return BarTone::light;
    }
    return std::nullopt;
}

std::optional<Glyph> extract(const Image& image, bool underGlass, const Rect& itemFrame,
                             const Rect& imageFrame, double scale) {
    // The negated comparisons also refuse NaN values.
    if (!(scale > 0) || !std::isfinite(scale) || image.width() < 1 || image.height() < 1 ||
        itemFrame.isNull() || !itemFrame.isFinite() || !(itemFrame.width() > 0) ||
        !(itemFrame.height() > 0) || imageFrame.isNull() || !imageFrame.isFinite()) {
        return std::nullopt;
    }
    // The item's offset from the picture's origin, multiplied by scale, gives pixel coordinates;
    // integral widens them to whole pixels.
    const Rect crop = integral(Rect((itemFrame.minX() - imageFrame.minX()) * scale,
                                    (itemFrame.minY() - imageFrame.minY()) * scale, itemFrame.width() * scale,
                                    itemFrame.height() * scale));
    // Clips to the picture. For example, a crop 40 pixels wide with only 19 of them inside is
    // refused, because 40 > 2 × 19.
    const double tileMinX = std::max(crop.minX(), 0.0);
    const double tileMinY = std::max(crop.minY(), 0.0);
    const double tileWidth = std::min(crop.maxX(), static_cast<double>(image.width())) - tileMinX;
    const double tileHeight = std::min(crop.maxY(), static_cast<double>(image.height())) - tileMinY;
    // Less than half the item inside the picture, in either direction, is no picture of it.
    if (!(tileWidth >= 1) || !(tileHeight >= 1) || crop.width() > 2 * tileWidth ||
        crop.height() > 2 * tileHeight) {
        return std::nullopt;
    }
    // Every edge is already a whole number (floored or ceiled, then clipped to 0 or the image
    // size), so the casts do not move the tile.
    const PixelRect tileRect{static_cast<int>(tileMinX), static_cast<int>(tileMinY),
                             static_cast<int>(tileWidth), static_cast<int>(tileHeight)};
    std::optional<GlyphBitmap> tile = GlyphBitmap::fromImage(image.cropped(tileRect));
    // Evenly filled tiles, a fully transparent one included, are refused before any cleanup.
    if (!tile || isUniform(*tile)) {
        return std::nullopt;
    }
    // Backdrop removal runs only when the border's median alpha is above 24; a tile with a
    // transparent border skips it.
    if (borderColor(*tile)[3] > kCoveredAbove) {
        tile = removingBackground(*tile);
    }
    if (underGlass) {
        // Haze removal and the fringe test run only when underGlass is set; a fringe refuses the
        // tile.
        tile = removingGlassHaze(*tile);
        if (hasColorFringe(*tile)) {
            return std::nullopt;
        }
    }
    // More than half covered: a solid block or a selected item, not a glyph.
    if (coverage(*tile) > 0.5) {
        return std::nullopt;
    }
    // The tight bounds use alpha above 24, lower than the visible threshold, so faint anti-aliased
    // edges stay in the glyph.
    const std::optional<PixelRect> bounds = tile->bounds(kCoveredAbove);
    if (!bounds) {
        return std::nullopt;
    }
    const int largest = std::max(bounds->width, bounds->height);
    // Above scale 1 the longest side is measured in points: at scale 2, a 7-pixel side gives 3.5,
    // which is under 4, so the glyph is refused.
    const bool bigEnough = scale <= 1 ? largest >= kMinimumGlyphSide : largest / scale >= kMinimumGlyphSide;
    if (!bigEnough) {
        return std::nullopt;
    }
    const GlyphBitmap glyph = tile->cropped(*bounds);
    const bool isTemplate = looksLikeTemplate(glyph);
    // A template keeps only its alpha, while a coloured glyph keeps its premultiplied colours,
    // which makeImage divides back to straight alpha.
    std::optional<Image> picture = (isTemplate ? templateMask(glyph) : glyph).makeImage(scale);
    if (!picture) {
        return std::nullopt;
    }
    // tileWidth is the clipped tile's width, and bounds are relative to that tile's top-left
    // corner.
    return Glyph{std::move(*picture), isTemplate, isTemplate ? std::nullopt : barTone(glyph), tile->width,
                 *bounds};
}

}  // namespace ombrix::GlyphExtractor
