/*
 * Hands markPins the pinned keys the mechanism holds at this call, with the run's target, lowered
 * keys and read.
 */
#include "separator/separator_apply_marks.h"

#include <set>
#include <string>

namespace ombrix {

void markForApply(SeparatorMechanism& mechanism, const SeparatorMechanism::ApplyRun& run,
                  SeparatorLayout& layout) {
    SeparatorMechanism::markPins(layout, mechanism.pinnedKeys(), run.target, run.loweredKeys, run.read);
}

}  // namespace ombrix
