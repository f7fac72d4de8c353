// GlyphExtractor: turns the picture of one menu bar item into the glyph the panel draws.
//
// The picture is either one status window's own picture or a picture of a whole menu bar. The extractor
// cuts the item's tile out and refuses tiles that are empty or evenly filled (a highlight), mostly
// outside the picture, more than half covered, fringed with colour by the bar's glass, or too small. It
// removes an opaque bar backdrop and the glass haze, tightens the glyph to its visible pixels, turns a
// monochrome glyph into a template mask and tells which bar a coloured glyph was drawn for.
//
// Pure functions over values; they keep no state and touch nothing shared, so the capture passes call
// them off the main thread. Only the item's tile is ever converted to a bitmap, and every test is one
// linear pass of integer arithmetic over its bytes.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "pictures/glyph_bitmap.h"
#include "runtime/geometry.h"
#include "runtime/image.h"

namespace ombrix::GlyphExtractor {

// The bar a coloured glyph was drawn for: `dark` when it is mostly light pixels, `light` when mostly
// dark ones. Shown on the other appearance, the glyph gets a backing of its bar's shade. Stored by its
// raw text.
enum class BarTone { dark, light };

// "dark" or "light".
std::string_view rawValue(BarTone tone);
// None for any other text.
std::optional<BarTone> parseBarTone(std::string_view raw);

// A glyph cut out of a picture.
struct Glyph {
    // Cut tight to its bounds, at the picture's scale; a template glyph's colour is all zero and only
    // its alpha carries the shape.
    Image image;
    bool isTemplate = false;
    // None for template glyphs and when the tone is undecided.
    std::optional<BarTone> barTone;
    // Width in pixels of the tile cut for the item, before the glyph was tightened.
    int tileWidth = 0;
    // The glyph's box inside the tile, from the tile's top-left corner.
    PixelRect bounds;
};

// Alpha thresholds of the pixel tests: a visible pixel has at least `kVisibleAlpha`, a covered one more
// than `kCoveredAbove`, an opaque coloured one at least `kOpaqueAlpha`.
inline constexpr int kVisibleAlpha = 96;
inline constexpr int kCoveredAbove = 24;
inline constexpr int kOpaqueAlpha = 224;

// The whole pipeline: the glyph of the item at `itemFrame` in a picture showing `imageFrame` (both in
// global top-left points) at `scale` pixels per point. `underGlass` is true for pictures of a whole
// menu bar. None means refused.
std::optional<Glyph> extract(const Image& image, bool underGlass, const Rect& itemFrame,
                             const Rect& imageFrame, double scale);

// The per-channel median (R, G, B, A) of the edge pixels; a corner counts once for every edge it lies on.
std::array<int, 4> borderColor(const GlyphBitmap& bitmap);
// Every pixel within 24 of the border colour in each channel (true for an empty bitmap).
bool isUniform(const GlyphBitmap& bitmap);
// Clears an opaque backdrop estimated from the left and right edges, keeping what stands out of it.
GlyphBitmap removingBackground(const GlyphBitmap& bitmap);
// Clears faint haze that reaches the tile's edge away from the glyph's strong pixels.
GlyphBitmap removingGlassHaze(const GlyphBitmap& bitmap);
// Colour only in half-transparent pixels, enough of them to be the glass's fringe.
bool hasColorFringe(const GlyphBitmap& bitmap);
// Share of covered pixels; 0 for an empty bitmap.
double coverage(const GlyphBitmap& bitmap);
// Monochrome: almost no saturated pixel, and nine in ten visible pixels on one side of the brightness
// threshold.
bool looksLikeTemplate(const GlyphBitmap& bitmap);
// Colour bytes set to 0, alpha kept.
GlyphBitmap templateMask(const GlyphBitmap& bitmap);
// The bar a coloured glyph implies; none when undecided or with fewer than 4 visible pixels.
std::optional<BarTone> barTone(const GlyphBitmap& bitmap);

}  // namespace ombrix::GlyphExtractor
