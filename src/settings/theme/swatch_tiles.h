// SwatchTiles: the content of a swatch's mini panel: a 3 × 3 grid of icon tiles in the primary label
// colour, the centre one with a notification dot ringed in the theme's halo, the bottom-right one at the
// theme's collateral opacity, as the panel dims a collateral cell. Everything scales with `scale` (the
// swatch's side / 64). Hidden from accessibility.
//
// A view value; main thread. The halo and the collateral opacity come from the environment
// (`ThemedBackdropContent` puts them there).
#pragma once

#include <optional>

#include "config/rgba_color.h"
#include "ui/view.h"

namespace ombrix {

struct SwatchTiles {
    static constexpr int kColumns = 3;
    static constexpr double kTile = 10;
    static constexpr double kGap = 3;
    static constexpr double kMargin = 6;
    static constexpr double kTileCorner = 2.5;
    static constexpr double kTileOpacity = 0.8;
    static constexpr double kDot = 4;
    // How far the dot with its halo sits beyond the centre tile's top-right corner.
    static constexpr double kDotShift = 3;

    // None: the system red.
    std::optional<RGBAColor> dotTint;
    double scale = 1;

    ui::View body() const;
    bool operator==(const SwatchTiles&) const = default;
};

}  // namespace ombrix
