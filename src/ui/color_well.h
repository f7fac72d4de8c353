// Colour wells: a swatch of a bound colour that the person clicks to change it.
//
// A click on the well runs `onActivate` (the owner shows the colour panel, which then writes the
// binding); the well always shows the bound colour, over a checkerboard-free white so that a clear colour
// shows as white. Inside a disabled view it does nothing and draws dimmed. To accessibility it is one
// colour well ("AXColorWell") that a press activates, valued with `spokenName`, the colour named in words
// as VoiceOver reads it, or with "#RRGGBBAA" when the owner gives no name.
#pragma once

#include <functional>
#include <string>

#include "render/color.h"
#include "ui/binding.h"
#include "ui/view.h"

namespace ombrix::ui {

struct ColorWell {
    Binding<render::Color> selection;
    std::function<void()> onActivate;
    std::string spokenName{};

    static constexpr double kWidth = 44;
    static constexpr double kHeight = 23;

    // "#RRGGBBAA", each channel rounded to 0...255.
    static std::string hex(const render::Color& color);

    View body() const;
};

View colorWell(Binding<render::Color> selection, std::function<void()> onActivate);

}  // namespace ombrix::ui
