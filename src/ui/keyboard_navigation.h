// Full Keyboard Access (System Settings › Keyboard › Keyboard navigation) as the views see it.
//
// Off, Tab moves only among the views that take typing (text fields, lists); on, it reaches every
// control too, and Space acts on the focused one as a click would: a button presses, a toggle switches,
// a pop-up picker opens its menu, and a segmented picker chooses the segment the arrow keys moved to (a
// radio group's arrows choose at once).
#pragma once

#include <functional>

#include "ui/environment_values.h"
#include "ui/view.h"

namespace ombrix::ui {

inline const EnvironmentKey<bool> fullKeyboardAccessKey{false};

// A custom view that takes the keyboard focus draws the standard focus ring around itself while it holds
// it, as an AppKit control with a focus ring type does; off, it shows its focus its own way (a field's
// caret, a ring of its own).
inline const EnvironmentKey<bool> customViewFocusRingKey{false};

// `control` as one stop of the Tab loop while Full Keyboard Access is on, where Space (without
// modifiers) runs `act`. While it is off Tab and a click pass the control by, and a focus binding on it
// holds the focus only when the program gives it (the control that had focus before a sheet or popover
// takes it back). A disabled control is no stop.
View spaceActivated(View control, const EnvironmentValues& environment, std::function<void()> act);

}  // namespace ombrix::ui
