// SeparatorPolicy's check after expanding the divider: what must hide is off every display, what must
// show is in view, and the program's own chevron is usable and on a display. Pure; any thread.
#pragma once

#include <set>
#include <string>

#include "hiding/separator_verification.h"
#include "menubar/separator_layout.h"

namespace ombrix::SeparatorPolicy {

// Fixed, pinned and undrawn icons are never counted. An icon that must show but is off every display
// counts only when it lies on the hidden side, or when the divider is not drawn at all: an icon off
// screen right of the divider (on a display's area that is gone) is not the divider's doing.
SeparatorVerification verify(const SeparatorLayout& layout, const std::set<std::string>& hiddenIDs);

}  // namespace ombrix::SeparatorPolicy
