// GlyphBacking: a backing behind a coloured menu bar picture, so that it stays legible when the panel's
// colour scheme differs from the bar it was taken from. A picture taken from a light bar (mostly dark
// pixels) gets a white plate in a dark panel; one taken from a dark bar gets a black plate in a light
// panel; a picture that matches the scheme, a template picture (no tone) and an unknown tone get none.
// The plate is a rounded rectangle reaching 2 points beyond the picture on every side.
//
// Main thread, like every view. The cells, the list rows, the rename band and the drag picture use it.
#pragma once

#include <optional>

#include "pictures/glyph_extractor.h"
#include "render/color.h"
#include "ui/environment_values.h"
#include "ui/view.h"

namespace ombrix {

struct GlyphBacking {
    static constexpr double kCornerRadius = 4;
    // How far the plate reaches beyond the picture.
    static constexpr double kReach = 2;
    static constexpr double kLightOnDarkOpacity = 0.75;
    static constexpr double kDarkOnLightOpacity = 0.6;

    std::optional<GlyphExtractor::BarTone> tone;
    ui::View content;

    // The plate's colour for a picture of `tone` shown in `scheme`; none when it needs no plate.
    static std::optional<render::Color> color(std::optional<GlyphExtractor::BarTone> tone,
                                              ui::ColorScheme scheme);

    ui::View body() const;
};

// `content` with the backing its bar tone asks for in the colour scheme in force.
ui::View glyphBacked(ui::View content, std::optional<GlyphExtractor::BarTone> tone);

}  // namespace ombrix
