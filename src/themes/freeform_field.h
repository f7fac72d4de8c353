// FreeformField: the colour of a Blend at one place of the unit square, and the whole square as a small
// premultiplied RGBA bitmap.
//
// A Blend is up to five coloured points placed in the square (x from the left edge 0 to the right edge
// 1, y from the top edge 0 to the bottom edge 1) and a spread. Radial lets every point radiate its colour
// with a weight that falls off with the square of the distance; Linear lays the colours out as a gradient
// along the axis from the first point to the point farthest from it. Colours are straight (not
// premultiplied); a result of alpha 0 draws nothing whatever its colour.
//
// Pure functions on doubles and bytes: any thread, never fails. The stored theme keeps points inside
// the square and components inside 0...1; outside them a bitmap's bytes are held to 0...255.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "config/rgba_color.h"
#include "config/theme_choice.h"
#include "runtime/image.h"
#include "themes/panel_theme.h"

namespace ombrix::FreeformField {

// The side every caller bakes at, in pixels.
inline constexpr int kSide = 64;

// The Radial colour at (x, y); (0, 0, 0, 0) with no points or when every alpha is 0.
RGBAColor radialColor(const std::vector<FreeformPoint>& points, double x, double y);
// The Linear colour at (x, y); `points` holds at least one point (an empty Blend is transparent
// without asking).
RGBAColor linearColor(const std::vector<FreeformPoint>& points, double x, double y);
// The premultiplied mix of `a` and `b` at `t` (0...1): a colour of alpha 0 fades without lending its
// own colour.
RGBAColor mix(const RGBAColor& a, const RGBAColor& b, double t);

// `side` x `side` pixels, rows from the top, red, green, blue and alpha bytes each, colours premultiplied
// by alpha; each pixel samples the centre of its cell. The Blend covers at `strength` times its alpha;
// with a `base` colour (of which red, green and blue are read) it is laid over the base, opaque.
std::vector<uint8_t> pixels(const std::vector<FreeformPoint>& points, PanelTheme::BlendSpread spread,
                            int side, const std::optional<RGBAColor>& base, double strength);

// Such a buffer as an image (straight alpha, as images keep it); none when the buffer does not hold
// `side` x `side` pixels or no image can be made of it.
std::optional<Image> image(const std::vector<uint8_t>& pixels, int side);

}  // namespace ombrix::FreeformField
