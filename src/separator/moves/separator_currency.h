// SeparatorCurrency: what a move reads of the separator mechanism that started it: whether the
// mechanism still holds the move's generation with its stop not latched. The mechanism implements it;
// the moves sit below the mechanism and know it only through this.
//
// Any thread. `isCurrent` takes the mechanism's state mutex for the read and lets it go at once; a move
// may call it while holding the drag slot's mutex (lock order: slot, then state), never the reverse.
#pragma once

#include <cstdint>

namespace ombrix {

class SeparatorCurrency {
public:
    virtual ~SeparatorCurrency() = default;

    // True when the mechanism's generation equals `generation` and its stop is not latched.
    virtual bool isCurrent(uint64_t generation) const = 0;
};

}  // namespace ombrix
