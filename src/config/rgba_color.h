// A colour as four numbers: straight (not premultiplied) sRGB components, nominally 0 to 1.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace ombrix {

struct RGBAColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    bool operator==(const RGBAColor&) const = default;

    // The colour with only finite numbers, as a stored colour would read: none when red, green or blue
    // is not finite (a colour cannot be read without them), and a non-finite alpha takes its default 1.
    std::optional<RGBAColor> finite() const;
};

}  // namespace ombrix

template <>
struct std::hash<ombrix::RGBAColor> {
    std::size_t operator()(const ombrix::RGBAColor& color) const noexcept;
};
