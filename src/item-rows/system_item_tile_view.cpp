/*
 * Builds the tile as a view by stacking layers from bottom to top: a gradient-filled rounded
 * square, a border only when contrast is increased, and the white semibold symbol. The result is
 * framed to side × side and hidden from accessibility. Its corner, gradient and symbol shares come
 * from `SystemItemTile`, so it matches the drawn pictures.
 */
#include "item-rows/system_item_tile_view.h"

#include "ui/containers.h"
#include "ui/font.h"
#include "ui/primitives.h"
#include "ui/shape.h"

namespace ombrix {

ui::View SystemItemTileView::body() const {
    const bool increased = ui::environment().colorSchemeContrast == ui::ColorSchemeContrast::increased;
    const ui::Shape square =
        ui::Shape::roundedRectangle(side * SystemItemTile::kCornerShare, ui::RoundedCornerStyle::continuous);
    const ui::Gradient gradient = ui::Gradient::evenly({
        SystemItemTile::gradientColor(tile.tint, SystemItemTile::kTopWhiteShare),
        SystemItemTile::gradientColor(tile.tint),
    });
    std::vector<ui::View> layers{
        square.fill(ui::ShapeStyle::linearGradient(gradient, ui::UnitPoint::top(), ui::UnitPoint::bottom()))};
    if (increased) {
        render::StrokeStyle border;
        border.lineWidth = kBorderWidth;
        layers.push_back(square.strokeBorder(ui::ShapeStyle::separator(), border));
    }
    // The symbol is pushed last so it sits above the border. Its font size is 0.6 of the side, 12
    // points at a side of 20.
    layers.push_back(
        ui::symbol(tile.symbol)
            .font(ui::Font::system(side * SystemItemTile::kTileSymbolShare, render::FontWeight::semibold))
            .foregroundStyle(ui::ShapeStyle::color(render::Color::white())));
    return ui::zstack(std::move(layers)).frame(side, side).accessibilityHidden();
}

}  // namespace ombrix
