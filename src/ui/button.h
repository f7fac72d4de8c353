// Buttons: a label that runs an action when the person clicks it.
//
// A button acts when the pointer is released over it after a press that began on it; dragging off
// before releasing abandons the press. While pressed it draws pressed. Inside a disabled view it
// neither acts nor takes the press from views behind it, and draws dimmed. To accessibility it is one
// element with the button trait, labelled with its label's text.
//
// The look comes from the `buttonStyleKey` environment value:
//   automatic, bordered   a push button: the label on a light rounded bezel with a hairline edge,
//                         on one line and as wide as it needs, however little room its row has
//   borderedProminent     the bezel filled with the accent colour, the label in white (a default button)
//   plain                 the label alone, dimmed while pressed
//   borderless            the label in the accent colour, dimmed while pressed
//   link                  the label in the accent colour, like a link in text
//
//   ui::button("Open Settings", [model] { model->openSettings(); })
//       .environment(ui::buttonStyleKey, ui::ButtonStyle::borderless)
#pragma once

#include <functional>
#include <string>

#include "ui/environment_values.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix::ui {

enum class ButtonStyle { automatic, bordered, borderedProminent, plain, borderless, link };

inline const EnvironmentKey<ButtonStyle> buttonStyleKey{ButtonStyle::automatic};

struct Button {
    View label;
    std::function<void()> action;
    State<bool> isPressed{false};

    View body() const;
};

View button(std::string title, std::function<void()> action);
View button(View label, std::function<void()> action);

}  // namespace ombrix::ui
