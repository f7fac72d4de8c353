// A colour of the render layer: sRGB components and alpha, each 0 to 1 (straight, not premultiplied).
// Values outside 0...1 (and NaN) are clamped when drawn.
#pragma once

#include <cstdint>

namespace ombrix::render {

struct Color {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    static constexpr Color black() { return Color{0, 0, 0, 1}; }
    static constexpr Color white() { return Color{1, 1, 1, 1}; }
    static constexpr Color clear() { return Color{0, 0, 0, 0}; }
    static constexpr Color grey(double white, double alpha = 1) { return Color{white, white, white, alpha}; }
    // From 8-bit components, e.g. fromRgb8(0x0A, 0x84, 0xFF).
    static constexpr Color fromRgb8(uint8_t red, uint8_t green, uint8_t blue, double alpha = 1) {
        return Color{red / 255.0, green / 255.0, blue / 255.0, alpha};
    }

    constexpr Color withAlpha(double alpha) const { return Color{r, g, b, alpha}; }

    bool operator==(const Color&) const = default;
};

}  // namespace ombrix::render
