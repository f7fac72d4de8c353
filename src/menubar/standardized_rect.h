// The standard form of a rectangle: the same area with no negative width or height, as the platform's
// rectangle functions see it before they compare or hash.
#pragma once

#include "runtime/geometry.h"

namespace ombrix {

constexpr Rect standardized(Rect r) {
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

}  // namespace ombrix
