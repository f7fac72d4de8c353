/*
 * Builds the add tile from one continuous rounded rectangle, sized by
 * `themeTileCornerRadius(side)`, with layers chosen by style. The face is framed to a square and
 * hits are limited to the tile shape. A focused tile gets a ring overlay. The hover is written
 * into the tile's own state, and reading that state during render drives the colours fill and the
 * blend opacity.
 */
#include "settings/theme/theme_plus_tile.h"

#include "render/color.h"
#include "settings/theme/theme_tile_ring.h"
#include "ui/containers.h"
#include "ui/primitives.h"
#include "ui/shape.h"

namespace ombrix {

namespace {

constexpr double kColoursBorder = 1;
constexpr double kBlendBorder = 1.5;
constexpr double kDashOn = 3;
constexpr double kDashOff = 2.5;
constexpr double kShadowOpacity = 0.5;
constexpr double kShadowRadius = 2;
constexpr double kShadowDown = 0.5;

ui::View plusSymbol(ui::ShapeStyle style) {
    return ui::symbol("plus")
        .font(ui::Font::system(ThemePlusTile::kSymbolSize, render::FontWeight::semibold))
        .foregroundStyle(std::move(style));
}

}  // namespace

ui::View ThemePlusTile::body() const {
    const ui::Shape tile =
        ui::Shape::roundedRectangle(themeTileCornerRadius(side), ui::RoundedCornerStyle::continuous);
    // Reading the state here ties this render to it, so entering or leaving the tile rebuilds the
    // face.
    const bool hovered = isHovered.get();
    ui::View face;
    if (style == Style::colours) {
        // Without hover the fill is clear, leaving only the border and symbol.
        face = ui::zstack({tile.fill(hovered ? ui::ShapeStyle::quaternary() : ui::ShapeStyle::clear()),
                           tile.strokeBorder(ui::ShapeStyle::tertiary(), {.lineWidth = kColoursBorder}),
                           plusSymbol(ui::ShapeStyle::secondary())});
    } else {
        const ui::ShapeStyle white = ui::ShapeStyle::color(render::Color::white());
        // The blend outline is dashed 3 on and 2.5 off. The whole face casts a half-black shadow
        // of radius 2, offset 0.5 points down.
        face = ui::zstack({tile.strokeBorder(white, {.lineWidth = kBlendBorder, .dash = {kDashOn, kDashOff}}),
                           plusSymbol(white)})
                   .shadow(render::Color::black().withAlpha(kShadowOpacity), kShadowRadius, 0, kShadowDown)
                   .opacity(hovered || isFocused ? kBlendActiveOpacity : kBlendIdleOpacity);
    }
    // `contentShape(tile)` means the square's corners outside the rounded tile count for neither
    // hover nor clicks.
    ui::View result = std::move(face).frame(side, side).contentShape(tile);
    if (isFocused) {
        result = std::move(result).overlay(ThemeTileRing{.side = side, .hasHairline = style == Style::blend});
    }
    // The closure holds its own copy of the state handle and sets it true on entry and false on
    // exit.
    return std::move(result).onHover([hover = isHovered](bool inside) { hover.set(inside); });
}

}  // namespace ombrix
