#include "settings/theme/theme_tile_ring.h"

#include "render/color.h"
#include "ui/containers.h"
#include "ui/shape.h"

namespace ombrix {

namespace {

constexpr double kHairlineWidth = 0.5;
constexpr double kHairlineOpacity = 0.3;
// The hairline's path lies this far beyond the ring's outer edge, so its half-point line touches it.
constexpr double kHairlineOffset = 0.25;

}  // namespace

ui::View ThemeTileRing::body() const {
    const bool increased = ui::environment().colorSchemeContrast == ui::ColorSchemeContrast::increased;
    const double width = increased ? kIncreasedContrastLineWidth : kLineWidth;
    // The ring's path runs half its width beyond the inner gap, so it is stroked along the path.
    const double gap = width / 2 + kInnerGap;
    const double corner = themeTileCornerRadius(side);
    std::vector<ui::View> layers;
    if (hasHairline) {
        const double reach = gap + width / 2 + kHairlineOffset;
        layers.push_back(
            ui::Shape::roundedRectangle(reach + corner, ui::RoundedCornerStyle::continuous)
                .stroke(ui::ShapeStyle::color(render::Color::black().withAlpha(kHairlineOpacity)),
                        {.lineWidth = kHairlineWidth})
                .frame(side + 2 * reach, side + 2 * reach));
    }
    layers.push_back(ui::Shape::roundedRectangle(gap + corner, ui::RoundedCornerStyle::continuous)
                         .stroke(ui::ShapeStyle::accent(), {.lineWidth = width})
                         .frame(side + 2 * gap, side + 2 * gap));
    return ui::zstack(std::move(layers)).allowsHitTesting(false).accessibilityHidden();
}

}  // namespace ombrix
