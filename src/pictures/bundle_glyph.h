// BundleGlyph: a menu bar glyph read from a curated app's own bundle rather than captured from the
// screen: a template mask (every colour byte zero, the alpha kept), its pixels per point and when it was
// read. A value, copied freely between threads.
#pragma once

#include "runtime/clock.h"
#include "runtime/image.h"

namespace ombrix {

struct BundleGlyph {
    Image image;
    double scale = 1;  // image pixels per point, at least 1
    Date loadedAt;     // wall clock

    bool operator==(const BundleGlyph&) const = default;
};

}  // namespace ombrix
