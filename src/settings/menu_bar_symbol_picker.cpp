/*
 * Draws the chevron symbol picker. Each symbol in a fixed list of six gets a tile: a light and a
 * dark sample over grey backgrounds, clipped to a rounded shape and ringed. A click writes the
 * tile's symbol through the binding. The samples get their images from the SymbolPictures
 * callback, which here wraps the status item's closed-state images.
 */
#include "settings/menu_bar_symbol_picker.h"

#include <vector>

#include "panel/chevron/status_item_controller.h"
#include "runtime/string_catalog.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/form.h"
#include "ui/image_view.h"
#include "ui/primitives.h"
#include "ui/shape.h"
#include "ui/shape_style.h"

namespace ombrix {

namespace {

// The order of this array is the tiles' order from left to right, and a symbol left out of it
// cannot be picked here.
constexpr MenuBarSymbol kSymbols[] = {MenuBarSymbol::chevron,      MenuBarSymbol::arrow,
                                      MenuBarSymbol::stacked,      MenuBarSymbol::arrowColor,
                                      MenuBarSymbol::stackedColor, MenuBarSymbol::stackedTwoTone};

// One shape serves the clip and both rings, so the ring follows the clipped corners exactly.
ui::Shape tileShape() {
    return ui::Shape::roundedRectangle(MenuBarSymbolPicker::kCornerRadius,
                                       ui::RoundedCornerStyle::continuous);
}

}  // namespace

SymbolPictures chevronSymbolPictures(const Platform& platform) {
    // The lambda holds its own copy of the platform, so the returned function does not refer to
    // the caller's object.
    return [platform](MenuBarSymbol symbol) {
        return StatusItemController::symbolImages(symbol, false, platform);
    };
}

std::string menuBarSymbolDisplayName(MenuBarSymbol symbol) {
    switch (symbol) {
        case MenuBarSymbol::chevron:
            return localized("Chevron");
        case MenuBarSymbol::arrow:
            return localized("Arrow");
        case MenuBarSymbol::stacked:
            return localized("Stacked arrows");
        case MenuBarSymbol::arrowColor:
            return localized("Arrow, in colour");
        case MenuBarSymbol::stackedColor:
            return localized("Stacked arrows, in colour");
        case MenuBarSymbol::stackedTwoTone:
            return localized("Stacked arrows, two-tone");
    }
    // Reached only by a value outside the listed enumerators, which gets an empty name.
    return {};
}

ui::View SymbolSample::body() const {
    // An empty pictures function, or a symbol it cannot draw, leaves the sample empty.
    const std::optional<ChevronPicture> picture = pictures ? pictures(symbol) : std::nullopt;
    if (!picture) {
        return ui::emptyView();
    }
    const bool dark = appearance == AppearanceName::darkAqua;
    return ui::View(ui::image(picture->image)
                        .renderingMode(picture->isTemplate ? ui::ImageRenderingMode::asTemplate
                                                           : ui::ImageRenderingMode::original))
        .foregroundStyle(ui::ShapeStyle::color(dark ? render::Color::white() : render::Color::black()));
}

ui::View MenuBarSymbolPicker::body() const {
    std::vector<ui::View> tiles;
    const MenuBarSymbol chosen = selection.get();
    for (const MenuBarSymbol symbol : kSymbols) {
        const bool isSelected = symbol == chosen;
        // The lambda captures the loop's symbol by reference but is called within the same
        // iteration, so each tile gets its own symbol.
        const auto sample = [&](AppearanceName appearance, double white) {
            return ui::View(SymbolSample{symbol, appearance, pictures})
                .frame(kSampleWidth, kSampleHeight)
                .background(ui::ShapeStyle::color(render::Color::grey(white)));
        };
        // The chosen tile gets an accent ring 2 points wide, and the others get a 1-point
        // secondary ring at 0.3 opacity.
        ui::View label =
            ui::vstack(
                ui::HorizontalAlignment::center, 0,
                {sample(AppearanceName::aqua, kLightWhite), sample(AppearanceName::darkAqua, kDarkWhite)})
                .clipShape(tileShape())
                .overlay(isSelected
                             ? tileShape().strokeBorder(ui::ShapeStyle::accent(),
                                                        render::StrokeStyle{.lineWidth = kSelectedRingWidth})
                             : tileShape().strokeBorder(ui::ShapeStyle::secondary().opacity(kRingOpacity),
                                                        render::StrokeStyle{.lineWidth = 1}));
        const std::string name = menuBarSymbolDisplayName(symbol);
        // The closure copies the binding and the symbol, so a click sets this tile's symbol even
        // after the picker is rebuilt.
        ui::View tile = ui::button(label, [selection = selection, symbol] { selection.set(symbol); })
                            .environment(ui::buttonStyleKey, ui::ButtonStyle::plain)
                            .help(name)
                            .accessibilityLabel(name);
        // Besides the ring, the selected trait tells VoiceOver which tile is chosen.
        if (isSelected) {
            tile = tile.accessibilityAddTraits(ui::AccessibilityTrait::selected);
        }
        tiles.push_back(std::move(tile));
    }
    return ui::labeledRow(localized("Menu bar icon"),
                          ui::hstack(ui::VerticalAlignment::center, kTileSpacing, std::move(tiles)));
}

}  // namespace ombrix
