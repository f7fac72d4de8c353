/*
 * Builds a ThemeSwatch. The tile stacks the desktop background under a mini panel drawn with the
 * preset's resolved theme, clipped to a continuous rounded square with a separator outline. When
 * selected, a check badge and an accent ring are laid over the tile. The preset's name sits below
 * it, and the whole stack is wrapped in one plain-styled button. Lengths taken from the side are
 * multiplied by s; the badge, outline, ring width and name use fixed points.
 */
#include "settings/theme/theme_swatch.h"

#include "render/color.h"
#include "settings/theme/swatch_tiles.h"
#include "settings/theme/theme_backdrop_view.h"
#include "settings/theme/theme_background.h"
#include "settings/theme/theme_text.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/primitives.h"
#include "ui/shape.h"

namespace ombrix {

namespace {

constexpr double kBadgeRingOpacity = 0.3;

// A white disc with a faint black rim and a black check mark, 14 points square. It is inset 3
// points from the tile's top-trailing corner, where it is overlaid.
ui::View checkBadge() {
    return ui::zstack({ui::Shape::circle().fill(ui::ShapeStyle::color(render::Color::white())),
                       ui::Shape::circle().strokeBorder(
                           ui::ShapeStyle::color(render::Color::black().withAlpha(kBadgeRingOpacity)),
                           {.lineWidth = ThemeSwatch::kOutline}),
                       // The heaviest weight the renderer offers.
                       ui::symbol("checkmark")
                           .font(ui::Font::system(ThemeSwatch::kCheckSize, render::FontWeight::bold))
                           .foregroundStyle(ui::ShapeStyle::color(render::Color::black()))})
        .frame(ThemeSwatch::kBadge, ThemeSwatch::kBadge)
        .padding(ThemeSwatch::kBadgeInset);
}

}  // namespace

ui::View ThemeSwatch::body() const {
    // At the default side of 64, s is 1: the mini panel is 64 − 16 = 48 points with corner 9, and
    // the tile corner is 13. At side 96, s is 1.5, giving a 72-point panel, corner 13.5 and tile
    // corner 19.5.
    const double s = side / kReferenceSide;
    const double miniPanel = side - 2 * kMiniPanelInset * s;
    const ui::Shape tileShape =
        ui::Shape::roundedRectangle(kTileCorner * s, ui::RoundedCornerStyle::continuous);
    ui::View mini = ThemeBackdropView{.theme = theme,
                                      .cornerRadius = kMiniPanelCorner * s,
                                      .content =
                                          [tint = dotTint, s] {
                                              return ui::View(SwatchTiles{tint, s});
                                          },
                                      .osVersion = osVersion};
    // The mini panel takes no clicks and is hidden from accessibility, so presses fall through to
    // the button and VoiceOver reads the swatch as one element.
    ui::View tile =
        ui::zstack(
            {ThemeBackground{wallpaper},
             std::move(mini).frame(miniPanel, miniPanel).allowsHitTesting(false).accessibilityHidden()})
            .frame(side, side)
            .clipShape(tileShape)
            .overlay(tileShape.strokeBorder(ui::ShapeStyle::separator(), {.lineWidth = kOutline}));
    if (isSelected) {
        // The ring reaches 5 points beyond each side, so a 64-point tile gets a 74-point ring. Its
        // corner is the tile's plus 4, giving 17 at s = 1.
        const double ring = side + 2 * kRingReach;
        tile = std::move(tile)
                   .overlay(checkBadge(), ui::Alignment::topTrailing())
                   .overlay(ui::Shape::roundedRectangle(kTileCorner * s + kRingCornerExtra,
                                                        ui::RoundedCornerStyle::continuous)
                                .strokeBorder(ui::ShapeStyle::accent(), {.lineWidth = kRingWidth})
                                .frame(ring, ring)
                                .allowsHitTesting(false));
    }
    ui::View name = ui::text(ThemeText::presetName(preset))
                        .font(ui::Font::system(kNameSize, isSelected ? render::FontWeight::semibold
                                                                     : render::FontWeight::regular))
                        .lineLimit(1);
    // The content shape makes the whole rectangle clickable, gaps included. The width is pinned to
    // the side, so a long name is cut to one line instead of widening the swatch.
    ui::View label = ui::vstack(ui::HorizontalAlignment::center, kSpacing, {std::move(tile), std::move(name)})
                         .padding(ui::Edges::top, kTopPadding)
                         .frame(side, std::nullopt)
                         .contentShape(ui::Shape::rectangle());
    // A missing action becomes a no-op, so the button always has something to run.
    return ui::button(
               std::move(label), action ? action : [] {})
        .environment(ui::buttonStyleKey, ui::ButtonStyle::plain);
}

}  // namespace ombrix
