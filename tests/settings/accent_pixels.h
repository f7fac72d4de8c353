// The accent colour the Settings pictures are drawn with, and a loose match of a drawn pixel to a colour.
#pragma once

#include <cmath>
#include <cstdint>

#include "render/color.h"
#include "runtime/image.h"

namespace ombrix::testing {

inline constexpr render::Color kAccent{0.0, 0.478, 1.0, 1.0};

inline bool nearColour(const Rgba8& pixel, const render::Color& color) {
    const auto close = [](uint8_t value, double expected) { return std::abs(value - expected * 255) <= 24; };
    return close(pixel.r, color.r) && close(pixel.g, color.g) && close(pixel.b, color.b);
}

}  // namespace ombrix::testing
