// The marks an apply puts on every layout it re-reads: the icons it keeps where they are (pins,
// undecided owners, peeked icons, pending units, stale keys) count as not movable, so no later plan
// moves them and no check counts them.
#pragma once

#include "menubar/separator_layout.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

// Marks `layout` for `run` with the pinned keys the mechanism holds now.
void markForApply(SeparatorMechanism& mechanism, const SeparatorMechanism::ApplyRun& run,
                  SeparatorLayout& layout);

}  // namespace ombrix
