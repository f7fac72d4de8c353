// PeekLanding: where a peeked icon landed beside the chevron. The opener aims its click at `frame`.
#pragma once

#include <cstdint>
#include <optional>

#include "hiding/peek_tier.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/rounded_milliseconds.h"

namespace ombrix {

struct PeekLanding {
    Rect frame;                        // the icon's frame in the layout that confirmed the landing
    std::optional<uint32_t> windowID;  // its status window, none when the read had no entry for it
    Instant at;                        // when the landing was confirmed
    PeekTier tier = PeekTier::alreadyShown;
    // How long the other hidden icons were in view on the way; none when no collapse was involved.
    std::optional<int> othersShownMilliseconds;

    // Whole milliseconds from the landing to `until`, halves away from zero; negative before it.
    int64_t milliseconds(Instant until) const { return roundedMilliseconds(until - at); }

    bool operator==(const PeekLanding&) const = default;
};

}  // namespace ombrix
