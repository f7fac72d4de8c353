/*
 * Draws the notification indicator preview. tile() lays the picture for the chosen indicator over
 * a rounded grey tile for one colour scheme, and body() puts the light tile before the dark one.
 * The dot's red is the tint when one is set, or else lightRed or darkRed by scheme; the count
 * pills pass the optional tint to makeChevronCountImage unchanged.
 */
#include "settings/panel-notifications/indicator_preview.h"

#include <utility>
#include <vector>

#include "notifications/chevron_badge.h"
#include "panel/chevron/chevron_pictures.h"
#include "render/qt_text_measurer.h"
#include "ui/containers.h"
#include "ui/image_view.h"
#include "ui/shape.h"

namespace ombrix {

namespace {

// Copies the four components across one to one, with no colour-space conversion.
render::Color dotColor(const RGBAColor& color) {
    return render::Color{color.red, color.green, color.blue, color.alpha};
}

// A template picture takes the scheme's primary colour; any other keeps its own colours.
ui::View drawn(const ChevronPicture& picture) {
    ui::ImageView image = ui::image(picture.image);
    if (picture.isTemplate) {
        return ui::View(image.renderingMode(ui::ImageRenderingMode::asTemplate))
            .foregroundStyle(ui::ShapeStyle::primary());
    }
    return image;
}

}  // namespace

ui::View IndicatorPreview::tile(ui::ColorScheme scheme) const {
    const bool dark = scheme == ui::ColorScheme::dark;
    const RGBAColor red = tint.value_or(dark ? darkRed : lightRed);
    ui::View picture;
    switch (indicator) {
        case ChevronIndicator::off:
            // With no chevron picture, the off and dot cases leave only the tile's background.
            if (chevron) {
                picture = drawn(*chevron);
            }
            break;
        case ChevronIndicator::dot:
            if (chevron) {
                // The dot's centre lies on the chevron's top-right corner, in the hole cut around it.
                picture = drawn(ChevronPictures::withDotHole(*chevron))
                              .overlay(ui::Shape::circle()
                                           .fill(ui::ShapeStyle::color(dotColor(red)))
                                           .frame(kDotDiameter, kDotDiameter)
                                           .offset(kDotDiameter / 2, -kDotDiameter / 2),
                                       ui::Alignment::topTrailing());
            }
            break;
        case ChevronIndicator::count:
        case ChevronIndicator::countTemplate: {
            // count asks for a coloured pill and countTemplate for a template one, both showing
            // kPreviewCount (3). Text is measured with the given measurer or, when none is set,
            // the shared Qt measurer.
            const ChevronBadge badge = indicator == ChevronIndicator::count
                                           ? ChevronBadge::ofCount(kPreviewCount)
                                           : ChevronBadge::ofTemplateCount(kPreviewCount);
            const render::TextMeasurer& textMeasurer =
                measurer ? *measurer : render::QtTextMeasurer::shared();
            // When no pill image is made, the tile shows only its background.
            if (const std::optional<ChevronPicture> pill = makeChevronCountImage(badge, tint, textMeasurer)) {
                picture = drawn(*pill);
            }
            break;
        }
        case ChevronIndicator::appIcon: {
            // A null appIcon falls back to genericAppIcon, drawn resizable with high interpolation
            // at 20 x 20 points.
            const Image& icon = appIcon ? *appIcon : genericAppIcon;
            picture = ui::image(icon)
                          .resizable()
                          .interpolation(ui::ImageInterpolation::high)
                          .frame(kAppIconSide, kAppIconSide);
            break;
        }
    }
    // The tile is 0.9 white on light and 0.2 on dark. colorScheme(scheme) makes the primary style
    // of template pictures resolve against the tile's own scheme rather than the window's.
    return ui::zstack({ui::Shape::roundedRectangle(kTileRadius, ui::RoundedCornerStyle::continuous)
                           .fill(ui::ShapeStyle::color(
                               render::Color::grey(dark ? kDarkTileWhite : kLightTileWhite))),
                       std::move(picture)})
        .frame(kTileWidth, kTileHeight)
        .colorScheme(scheme);
}

ui::View IndicatorPreview::body() const {
    return ui::hstack(ui::VerticalAlignment::center, kTileSpacing,
                      {tile(ui::ColorScheme::light), tile(ui::ColorScheme::dark)})
        .accessibilityHidden();
}

}  // namespace ombrix
