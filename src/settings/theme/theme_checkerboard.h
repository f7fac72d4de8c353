// ThemeCheckerboard: the grey checkerboard of 4-point squares that shows transparency behind the Blend
// editor's field; the top-left square is dark, and squares cut at the edges are drawn as far as they
// fit. It fills what it is offered and is hidden from accessibility.
//
// A view value; main thread.
#pragma once

#include "render/path.h"
#include "runtime/geometry.h"
#include "ui/view.h"

namespace ombrix {

struct ThemeCheckerboard {
    static constexpr double kSquare = 4;
    static constexpr double kLightWhite = 0.92;
    static constexpr double kDarkWhite = 0.72;

    // The dark squares over `rect`: every (row, column) with an even sum, rows and columns enough to
    // cover it.
    static render::Path darkSquares(const Rect& rect);

    ui::View body() const;
    bool operator==(const ThemeCheckerboard&) const = default;
};

}  // namespace ombrix
