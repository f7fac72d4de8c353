/*
 * Builds the swatch's mini panel as three rows of three tiles. Every size is multiplied by
 * `scale`. The centre tile carries the notification dot, and the bottom-right tile takes the
 * collateral opacity. The halo colour and that opacity are read from the environment on each
 * render.
 */
#include "settings/theme/swatch_tiles.h"

#include <vector>

#include "render/color.h"
#include "themes/panel_environment_values.h"
#include "ui/containers.h"
#include "ui/shape.h"

namespace ombrix {

namespace {

// Cells are numbered row by row: the centre, at row 1 and column 1, is 1 × 3 + 1 = 4.
constexpr int kCentre = 4;
// The bottom-right cell, at row 2 and column 2, is 2 × 3 + 2 = 8.
constexpr int kCollateral = 8;

}  // namespace

ui::View SwatchTiles::body() const {
    const ui::EnvironmentValues& environment = ui::environment();
    const double s = scale;
    // Without `dotTint`, the dot is filled with the system red.
    const ui::ShapeStyle dotStyle = dotTint
                                        ? ui::ShapeStyle::color(render::Color{dotTint->red, dotTint->green,
                                                                              dotTint->blue, dotTint->alpha})
                                        : ui::ShapeStyle::red();
    std::vector<ui::View> rows;
    for (int row = 0; row < kColumns; ++row) {
        std::vector<ui::View> tiles;
        for (int column = 0; column < kColumns; ++column) {
            const int k = row * kColumns + column;
            ui::View tile = ui::Shape::roundedRectangle(kTileCorner * s, ui::RoundedCornerStyle::continuous)
                                .fill(ui::ShapeStyle::primary().opacity(kTileOpacity))
                                .frame(kTile * s, kTile * s);
            if (k == kCollateral) {
                tile = std::move(tile).opacity(environment[panelCollateralOpacity]);
            }
            if (k == kCentre) {
                // The halo frame is one stroke of width `s` on each side of the dot: at scale 1, a
                // 4-point dot sits in a 6-point ring.
                const double ringed = (kDot + 2) * s;
                ui::View dot =
                    ui::zstack({ui::Shape::circle().strokeBorder(
                                    ui::ShapeStyle::color(environment[panelDotHalo]), {.lineWidth = s}),
                                ui::Shape::circle().fill(dotStyle).frame(kDot * s, kDot * s)})
                        .frame(ringed, ringed)
                        .offset(kDotShift * s, -kDotShift * s);
                tile = std::move(tile).overlay(std::move(dot), ui::Alignment::topTrailing());
            }
            tiles.push_back(std::move(tile));
        }
        rows.push_back(ui::hstack(ui::VerticalAlignment::center, kGap * s, std::move(tiles)));
    }
    // At scale 1 the grid is 3 × 10 + 2 × 3 = 36 points a side, 48 with the margins.
    return ui::vstack(ui::HorizontalAlignment::center, kGap * s, std::move(rows))
        .padding(kMargin * s)
        .frame(ui::FrameLimits{.maxWidth = ui::kInfinity, .maxHeight = ui::kInfinity})
        .accessibilityHidden();
}

}  // namespace ombrix
