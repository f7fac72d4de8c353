// ThemePlusTile: the square add tile of the Theme section, in two styles: `colours` in the row of colour
// wells (a bordered tile that fills faintly under the pointer) and `blend` over the Blend editor's field
// (a dashed white outline with a shadow, drawn at 70 % while hovered or focused and 45 % otherwise, so
// it stays readable over any colour yet out of the way). A focused tile shows `ThemeTileRing`, with its
// hairline over the Blend field. Only the rounded tile takes clicks; what a click does is the caller's.
//
// A view value; the hover is its own state. Main thread.
#pragma once

#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

struct ThemePlusTile {
    enum class Style { colours, blend };

    static constexpr double kSymbolSize = 11;
    static constexpr double kBlendActiveOpacity = 0.7;
    static constexpr double kBlendIdleOpacity = 0.45;

    double side = 0;
    Style style = Style::colours;
    // The caller's focus state.
    bool isFocused = false;
    ui::State<bool> isHovered{false};

    ui::View body() const;
};

}  // namespace ombrix
