// The square tiles of the Theme section (colour wells, Blend points, add tiles, swatches' rounding) share
// one corner rule, and a focused tile shows `ThemeTileRing`: an accent ring whose inner edge lies 2
// points outside the tile, its corners concentric with the tile's; 2 points wide, 3 with Increase
// Contrast (read from the environment). With `hasHairline` a half-point dark outline runs just outside
// it, for tiles over busy colours. The ring takes no clicks and is hidden from accessibility.
//
// A view value; main thread.
#pragma once

#include "ui/view.h"

namespace ombrix {

// The corner radius of a continuous rounded square tile, as a share of its side.
inline constexpr double kThemeTileCornerRatio = 0.203125;
inline constexpr double themeTileCornerRadius(double side) {
    return kThemeTileCornerRatio * side;
}

struct ThemeTileRing {
    // The ring's width, and how far its inner edge stays outside the tile.
    static constexpr double kLineWidth = 2;
    static constexpr double kIncreasedContrastLineWidth = 3;
    static constexpr double kInnerGap = 2;

    double side = 0;
    bool hasHairline = false;

    ui::View body() const;
    bool operator==(const ThemeTileRing&) const = default;
};

}  // namespace ombrix
