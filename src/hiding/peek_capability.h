// PeekCapability: what a hiding mechanism offers that can bring one hidden icon beside the chevron for a
// moment, while it keeps hiding the others, so that the icon can be opened. Only a mechanism that hides
// icons by where they stand in the bar can do so; the others hand out none (`HidingMechanism::
// peekCapability`).
//
// Owned by the mechanism that hands it out and valid as long as that mechanism. Main thread; the peek
// keeps its mechanism alive until it ends.
#pragma once

#include <string>

#include "hiding/hiding_target.h"
#include "hiding/peek_outcome.h"
#include "runtime/task.h"

namespace ombrix {

class PeekCapability {
public:
    PeekCapability() = default;
    PeekCapability(const PeekCapability&) = delete;
    PeekCapability& operator=(const PeekCapability&) = delete;
    virtual ~PeekCapability() = default;

    // Brings the icon with `key` beside the chevron while the mechanism holds `target`; refused, with
    // why, when it does not hold it or the icon cannot come.
    virtual Task<PeekOutcome> peek(std::string key, HidingTarget target) = 0;
};

}  // namespace ombrix
