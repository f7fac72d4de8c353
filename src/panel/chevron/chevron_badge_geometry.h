// The small text and geometry rules of the chevron's badge and proxy views: the count label, the room a
// count needs, the text colour on a coloured count, the dot's place and the proxy segments.
//
// Pure; may run on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/geometry.h"

namespace ombrix {

// "0" to "99" ("0" for a negative count), else "99+".
std::string chevronCountLabel(int64_t count);

// The width the chevron needs to hold its widest count, given its symbol's width and the width of "99+"
// in the count font.
double chevronCountPillSize(double symbolWidth, double widestTextWidth);

// Whether an sRGB colour is light by its relative luminance: a light count pill gets black text.
bool isLightColour(double red, double green, double blue);

// The 6 × 6 pt notification dot centred on the glyph's top right corner, kept 0.5 pt inside the bounds.
Rect badgeDotRect(bool isFlipped, const Rect& glyph, const Rect& bounds);

// Proxy segments laid out from the right: the first segment is the rightmost.
std::vector<Rect> segmentFrames(const std::vector<double>& widths, double height);
// The segment under `x` (its minimum x included, its maximum x not), none between or beyond them.
std::optional<std::size_t> segmentIndex(const std::vector<double>& widths, double x);

}  // namespace ombrix
