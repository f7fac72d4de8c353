// Displays as the window server sees them: ids and bounds in window-server coordinates.
//
// Thread-safe. The active display list is read as CGGetActiveDisplayList is called: once for the count,
// then again with room for that many; either call may fail.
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
    // How many displays are active; none when the call fails.
    virtual std::optional<uint32_t> activeDisplayCount() const = 0;
    // The first `maxDisplays` active displays in the window server's order (fewer when fewer are active);
    // none when the call fails.
    virtual std::optional<std::vector<DisplayID>> activeDisplays(uint32_t maxDisplays) const = 0;
    // The display's bounds in window-server coordinates; an empty rectangle for an unknown id.
    virtual Rect displayBounds(DisplayID display) const = 0;
    virtual DisplayID mainDisplayID() const = 0;
    virtual bool isInMirrorSet(DisplayID display) const = 0;
    // Pixels per point of the display's current mode (1 or 2); 0 for an unknown id.
    virtual double backingScale(DisplayID display) const = 0;

    // The count, then the list for that count: none when either call fails; empty without a display
    // (the list is then not asked for).
    std::optional<std::vector<DisplayID>> activeDisplayList() const;
};

}  // namespace ombrix
