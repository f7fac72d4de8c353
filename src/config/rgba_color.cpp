/*
 * Reduces a colour to finite components and hashes all four components, the same fields that
 * operator== compares.
 */
#include "config/rgba_color.h"

#include <cmath>

#include "runtime/value_hash.h"

namespace ombrix {

std::optional<RGBAColor> RGBAColor::finite() const {
    if (!std::isfinite(red) || !std::isfinite(green) || !std::isfinite(blue)) {
        return std::nullopt;
    }
    RGBAColor result = *this;
    if (!std::isfinite(alpha)) {
        result.alpha = 1;
    }
    return result;
}

}  // namespace ombrix

// Equal colours hash alike because all four compared components go into the hash.
std::size_t std::hash<ombrix::RGBAColor>::operator()(const ombrix::RGBAColor& color) const noexcept {
    return ombrix::ValueHash::all(color.red, color.green, color.blue, color.alpha);
}
