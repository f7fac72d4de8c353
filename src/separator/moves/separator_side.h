// SeparatorSide: which side of the divider an icon is on. The divider's right edge splits the bar: left
// of it is the hidden side (pushed off the screen when the divider expands), right of it the shown side.
#pragma once

namespace ombrix {

enum class SeparatorSide {
    left,   // hidden
    right,  // shown
};

}  // namespace ombrix
