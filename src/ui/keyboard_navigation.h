// Full Keyboard Access (System Settings › Keyboard › Keyboard navigation) as the views see it.
//
// Off, Tab moves only among the views that take typing (text fields, lists); on, it reaches every
// control too, and Space acts on the focused one as a click would: a toggle switches, a pop-up picker
// opens its menu, and the arrow keys move a segmented or radio picker's choice.
#pragma once

#include "ui/environment_values.h"

namespace ombrix::ui {

inline const EnvironmentKey<bool> fullKeyboardAccessKey{false};

}  // namespace ombrix::ui
