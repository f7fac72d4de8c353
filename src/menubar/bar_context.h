// BarContext: the program's own marks in the bar (the chevron's and the divider's button window frames)
// and the camera housing gaps, taken on the main thread and handed as a value to readers elsewhere.
// Window-server coordinates.
#pragma once

#include <optional>
#include <vector>

#include "runtime/geometry.h"

namespace ombrix {

class OwnStatusItems;
class ScreenGeometry;

struct BarContext {
    std::optional<Rect> chevron;
    std::optional<Rect> separator;
    std::vector<Rect> notches;  // one per display with a camera housing, in the screens' order

    // Main thread: the program's own items as `own` has them now.
    static BarContext current(const OwnStatusItems& own, const ScreenGeometry& geometry);
    // The present frames among `chevron` and `separator`, in that order.
    std::vector<Rect> ownFrames() const;

    bool operator==(const BarContext&) const = default;
};

}  // namespace ombrix
