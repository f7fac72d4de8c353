// Toggles: a label and a switch or a checkbox that turns a bound value on and off.
//
// A click anywhere on the toggle (its label included) flips `isOn`, once the press is released over it;
// dragging off first abandons the press. Inside a disabled view it does nothing and draws dimmed. To
// accessibility it is one element with the toggle trait, labelled with its label's text, valued "1" when
// on and "0" when off.
//
// The look comes from the `toggleStyleKey` environment value:
//   automatic, checkbox   a small box before the label, filled with the accent colour and ticked when on
//   switchStyle           the label, then a capsule track whose knob slides right (accent) when on
// With the empty view as its label (a label hidden, the accessibility label set instead) the toggle is
// the box or the track alone, at its own size.
//
//   ui::toggle("Show in menu bar", model->showsIcon())
//       .environment(ui::toggleStyleKey, ui::ToggleStyle::switchStyle)
#pragma once

#include <string>

#include "ui/binding.h"
#include "ui/environment_values.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix::ui {

enum class ToggleStyle { automatic, checkbox, switchStyle };

inline const EnvironmentKey<ToggleStyle> toggleStyleKey{ToggleStyle::automatic};

struct Toggle {
    View label;
    Binding<bool> isOn;
    State<bool> isPressed{false};

    View body() const;
};

View toggle(std::string title, Binding<bool> isOn);
View toggle(View label, Binding<bool> isOn);

}  // namespace ombrix::ui
