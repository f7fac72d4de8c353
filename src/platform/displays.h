// Displays as the window server sees them: ids and bounds in window-server coordinates.
//
// Thread-safe. The active display list may fail to be read (both the count and the list); callers
// treat a failure as "no displays".
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/geometry.h"

namespace ombrix {

using DisplayID = uint32_t;

class Displays {
public:
    virtual ~Displays() = default;
    // The active displays in the window server's order; none when the list cannot be read.
    virtual std::optional<std::vector<DisplayID>> activeDisplayList() const = 0;
    // The display's bounds in window-server coordinates; an empty rectangle for an unknown id.
    virtual Rect displayBounds(DisplayID display) const = 0;
    virtual DisplayID mainDisplayID() const = 0;
    virtual bool isInMirrorSet(DisplayID display) const = 0;
    // Pixels per point of the display's current mode (1 or 2); 0 for an unknown id.
    virtual double backingScale(DisplayID display) const = 0;
};

}  // namespace ombrix
