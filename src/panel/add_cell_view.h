// AddCellView: the "+" cell the grid places after the item cells while the panel offers it; a click
// turns the panel to its add-app picker. It lights up while hovered and pressed, draws the panel's focus
// ring while the keyboard is on it, and shows a themed tooltip. A read-only panel (the Settings
// previews) gets no mouse handling at all; VoiceOver's default action asks the model in every case.
// Hover and press are forgotten whenever the panel is shown again.
//
// Main thread. A value rebuilt on every render; it shares the model.
#pragma once

#include <memory>

#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

class PanelViewModel;

struct AddCellView {
    static constexpr double kCornerRadius = 8;
    static constexpr double kPressedOpacity = 0.16;
    static constexpr double kHoveredOpacity = 0.10;
    static constexpr double kFocusRingWidth = 2;

    std::shared_ptr<PanelViewModel> model;
    double side = 0;
    bool isFocused = false;
    ui::State<bool> isHovered{false};
    ui::State<bool> isPressed{false};

    ui::View body() const;
};

}  // namespace ombrix
