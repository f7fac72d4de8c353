/*
 * Builds the row of icon tiles: one `IconTileButton` per entry of `kAllIconTiles`, each drawing a
 * rounded square with the tile's picture or a placeholder symbol, its name and an accent ring, and
 * sending presses to the model's `choose`. The static helpers turn a tile and the model into
 * labels, tooltips, spoken values and picture sizes for both the tile buttons and the
 * accessibility group. For VoiceOver the visible row is replaced by a radio-group picker over the
 * same tiles, whose selection reads and writes the stored tile through the model.
 */
#include "personalise/icon_strip_view.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "custom-icons/curated_symbol.h"
#include "personalise/icon_caption.h"
#include "runtime/string_catalog.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/font.h"
#include "ui/picker.h"
#include "ui/primitives.h"
#include "ui/shape.h"
#include "ui/shape_style.h"
#include "ui/state.h"

namespace ombrix {

namespace {

ui::Shape tileShape() {
    return ui::Shape::roundedRectangle(IconStripView::kCornerRadius, ui::RoundedCornerStyle::continuous);
}

struct IconTileButton {
    std::shared_ptr<AppEditorModel> model;
    IconTile tile = IconTile::automatic;
    std::optional<ui::Binding<std::optional<IconTile>>> focusedTile;
    // The only state a tile keeps: whether the pointer is over it, which lifts the fill from 0.045
    // to 0.1 opacity.
    ui::State<bool> isHovered{false};

    ui::View picture() const {
        // The model's picture for this tile at 22 points; with none, a placeholder symbol in the
        // secondary style takes its place.
        const std::optional<EditorPicture> shown = model->tilePicture(tile, IconStripView::kPicturePointSize);
        if (!shown) {
            return ui::symbol(IconStripView::placeholderSymbol(tile))
                .font(ui::Font::system(IconStripView::kPlaceholderFontSize))
                .foregroundStyle(ui::ShapeStyle::secondary());
        }
        // Sized by `pictureSize` from the image's own point size, so the tile never draws it
        // beyond the limits set there.
        const Size size =
            IconStripView::pictureSize(Size{shown->image.pointWidth(), shown->image.pointHeight()});
        return ui::View(*shown).frame(size.width, size.height);
    }

    ui::View ring() const {
        // A solid ring for the stored tile while nothing is pending, else a thinner dashed ring
        // for the pending tile, else no ring. Because `isCurrent` needs nothing pending, the two
        // rings never show together.
        if (IconStripView::isCurrent(tile, *model)) {
            return tileShape().strokeBorder(ui::ShapeStyle::accent(),
                                            render::StrokeStyle{.lineWidth = IconStripView::kRingWidth});
        }
        if (model->pendingTile() == tile) {
            return tileShape().strokeBorder(
                ui::ShapeStyle::accent(),
                render::StrokeStyle{.lineWidth = IconStripView::kPendingRingWidth,
                                    .dash = {IconStripView::kPendingDashOn, IconStripView::kPendingDashOff}});
        }
        return ui::View();
    }

    ui::View body() const {
        const bool current = IconStripView::isCurrent(tile, *model);
        const double fill = isHovered.get() ? IconStripView::kHoverOpacity : IconStripView::kRestOpacity;
        ui::View square = ui::zstack({tileShape().fill(ui::ShapeStyle::primary().opacity(fill)),
                                      tileShape().strokeBorder(
                                          ui::ShapeStyle::separator(),
                                          render::StrokeStyle{.lineWidth = IconStripView::kBorderWidth}),
                                      picture()})
                              .frame(IconStripView::kSquareWidth, IconStripView::kSquareHeight)
                              .overlay(ring());
        // The current tile's name is semibold in the primary style, the others regular and
        // secondary; a name may wrap onto two lines.
        ui::View label =
            ui::text(IconStripView::tileLabel(tile))
                .font(ui::Font::system(IconStripView::kLabelFontSize,
                                       current ? render::FontWeight::semibold : render::FontWeight::regular))
                .foregroundStyle(current ? ui::ShapeStyle::primary() : ui::ShapeStyle::secondary())
                .multilineTextAlignment(ui::TextAlignment::center)
                .lineLimit(2);
        // Fixing the column at 56 points keeps every tile the same width whatever its label, and
        // the rectangle content shape makes the whole column, gaps included, clickable.
        ui::View column = ui::vstack(ui::HorizontalAlignment::center, IconStripView::kLabelSpacing,
                                     {std::move(square), std::move(label)})
                              .frame(IconStripView::kTileWidth, std::nullopt)
                              .contentShape(ui::Shape::rectangle());
        // The action captures the model weakly and the tile by value, so it picks this tile even
        // after the view is rebuilt and does nothing once the model is gone.
        const std::weak_ptr<AppEditorModel> weak = model;
        const IconTile pressed = tile;
        ui::View button = ui::button(std::move(column),
                                     [weak, pressed] {
                                         if (const auto held = weak.lock()) {
                                             held->choose(pressed);
                                         }
                                     })
                              .environment(ui::buttonStyleKey, ui::ButtonStyle::plain)
                              .onHover([hovered = isHovered](bool over) { hovered.set(over); });
        // Only Automatic, Menu Bar and App have a tooltip; the other three tiles get no help text.
        if (const std::optional<std::string> help = IconStripView::tooltip(tile, *model)) {
            button = button.help(*help);
        }
        // Without a focus binding from the editor view, the tile's keyboard focus is not tracked.
        if (focusedTile) {
            button = button.focused(*focusedTile, tile);
        }
        return button;
    }
};

}  // namespace

std::string IconStripView::tileLabel(IconTile tile) {
    switch (tile) {
        case IconTile::automatic:
            return localized("names.icon.tile.automatic");
        case IconTile::menuBar:
            return localized("names.icon.tile.menuBar");
        case IconTile::app:
            return localized("names.icon.tile.app");
        case IconTile::symbol:
            return localized("names.icon.tile.symbol");
        case IconTile::emoji:
            return localized("names.icon.tile.emoji");
        case IconTile::image:
            return localized("names.icon.tile.image");
    }
    return {};
}

// Menu Bar and App get longer names than their tile labels; every other tile's full name is its
// label.
std::string IconStripView::tileFullName(IconTile tile) {
    switch (tile) {
        case IconTile::menuBar:
            return localized("Menu bar icon");
        case IconTile::app:
            return localized("names.icon.full.appIcon");
        default:
            return tileLabel(tile);
    }
}

std::optional<std::string> IconStripView::tooltip(IconTile tile, const AppEditorModel& model) {
    switch (tile) {
        case IconTile::automatic:
            // Automatic's tooltip is its spoken value, the caption for the panel's own icon
            // setting.
            return tileValue(tile, model);
        case IconTile::menuBar:
        case IconTile::app:
            return tileFullName(tile);
        case IconTile::symbol:
        case IconTile::emoji:
        case IconTile::image:
            break;
    }
    return std::nullopt;
}

// Symbol names drawn when a tile has no picture: a smiling face for Emoji, a photo for Image, a
// star for every other tile.
const char* IconStripView::placeholderSymbol(IconTile tile) {
    switch (tile) {
        case IconTile::emoji:
            return "face.smiling";
        case IconTile::image:
            return "photo";
        default:
            return "star";
    }
}

std::string IconStripView::tileValue(IconTile tile, const AppEditorModel& model) {
    if (tile == IconTile::automatic) {
        // The panel's own setting, whatever the editor's caption line says about the picture.
        return IconCaption::text(model.preferences().panelIconSource() == PanelIconSource::menuBarIcon
                                     ? PanelPictureCaption::samePanelMenuBar
                                     : PanelPictureCaption::samePanelApp);
    }
    // Any other tile speaks a value only when the stored override's icon is of the kind
    // `valueKind` gives for this tile and holds a value; in every other case the empty string.
    const std::optional<IconChoice::Kind> kind = valueKind(tile);
    const std::optional<AppOverride> stored = model.storedOverride();
    if (!kind || !stored || !stored->icon || stored->icon->kind != *kind || !stored->icon->value) {
        return {};
    }
    // A kind with no description also falls back to the empty string.
    return valueDescription(*kind, stored->icon->value).value_or("");
}

std::string IconStripView::tileAccessibilityLabel(IconTile tile, const AppEditorModel& model) {
    const std::string name = tileFullName(tile);
    const std::string value = tileValue(tile, model);
    // With no value only the full name is spoken; otherwise the name and the value are joined
    // through the localized pattern.
    return value.empty() ? name : localized("names.icon.tile.a11y.withValue", {name, value});
}

std::optional<std::string> IconStripView::valueDescription(IconChoice::Kind kind,
                                                           const std::optional<std::string>& value) {
    switch (kind) {
        case IconChoice::Kind::menuBarIcon:
            return localized("Menu bar icon");
        case IconChoice::Kind::appIcon:
            return localized("names.icon.full.appIcon");
        case IconChoice::Kind::symbol: {
            // A symbol is spoken by its curated name when the catalogue lists it, else by its raw
            // symbol name; with no value the name is empty.
            std::string name = value.value_or("");
            if (value) {
                const std::vector<CuratedSymbol> rows = CuratedSymbol::all();
                const auto found = std::find_if(
                    rows.begin(), rows.end(), [&](const CuratedSymbol& row) { return row.symbol == *value; });
                if (found != rows.end()) {
                    name = found->name;
                }
            }
            return localized("names.icon.a11y.symbol", {name});
        }
        case IconChoice::Kind::emoji:
            return localized("names.icon.a11y.emoji", {value.value_or("")});
        case IconChoice::Kind::image:
            // Never the copy's file name: it means nothing to the person.
            return localized("names.icon.a11y.image");
        // The automatic and built-in kinds describe nothing and yield none.
        case IconChoice::Kind::automatic:
        case IconChoice::Kind::builtIn:
            break;
    }
    return std::nullopt;
}

Size IconStripView::pictureSize(Size size) {
    return EditorPicture::fittedSize(size, Size{kPictureMaxWidth, kPictureMaxHeight}, kPictureMaxScale,
                                     Size{kPicturePointSize, kPicturePointSize});
}

bool IconStripView::isCurrent(IconTile tile, const AppEditorModel& model) {
    // A pending press hides the solid ring on every tile, even the stored one, until the model
    // settles.
    return !model.pendingTile() && model.storedTile() == tile;
}

ui::View IconStripView::body() const {
    if (!model) {
        return ui::View();
    }
    std::vector<ui::View> tiles;
    std::vector<std::pair<IconTile, std::string>> options;
    // Tiles and picker options are built in the same `kAllIconTiles` order, so the row and the
    // radio group list the tiles alike.
    for (const IconTile tile : kAllIconTiles) {
        tiles.push_back(ui::View(IconTileButton{.model = model, .tile = tile, .focusedTile = focusedTile}));
        options.emplace_back(tile, tileAccessibilityLabel(tile, *model));
    }
    const std::weak_ptr<AppEditorModel> weak = model;
    // The pending tile plays no part for VoiceOver: the group says what is stored.
    const ui::Binding<IconTile> selection(
        [weak] {
            const auto held = weak.lock();
            // Once the model is gone, the group reports Automatic and ignores changes.
            return held ? held->storedTile() : IconTile::automatic;
        },
        [weak](IconTile tile) {
            if (const auto held = weak.lock()) {
                held->choose(tile);
            }
        });
    ui::View group = ui::picker(localized("names.editor.iconLabel"), selection, std::move(options))
                         .environment(ui::pickerStyleKey, ui::PickerStyle::radioGroup);
    // VoiceOver focus is tied to the group only when the editor view passes a binding.
    if (accessibilityFocus) {
        group = group.accessibilityFocused(*accessibilityFocus);
    }
    // Tiles sit edge to edge and top-aligned; their spacing comes from each tile's fixed width,
    // and accessibility sees only the radio group in place of the row.
    return ui::hstack(ui::VerticalAlignment::top, 0, std::move(tiles))
        .accessibilityRepresentation(std::move(group));
}

}  // namespace ombrix
