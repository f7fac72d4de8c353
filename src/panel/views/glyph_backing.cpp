/*
 * Decides on and draws the plate behind a menu bar picture. `color` maps the picture's bar tone
 * and the panel's colour scheme to a plate colour or to none. `body` places that plate behind the
 * content, and `glyphBacked` wraps any view in this backing.
 */
#include "panel/views/glyph_backing.h"

#include "ui/containers.h"
#include "ui/shape.h"

namespace ombrix {

std::optional<render::Color> GlyphBacking::color(std::optional<GlyphExtractor::BarTone> tone,
                                                 ui::ColorScheme scheme) {
    // Only the two mismatched pairs get a plate. A matching tone and scheme, no tone, or any other
    // combination returns none.
    if (tone == GlyphExtractor::BarTone::light && scheme == ui::ColorScheme::dark) {
        return render::Color::white().withAlpha(kLightOnDarkOpacity);
    }
    if (tone == GlyphExtractor::BarTone::dark && scheme == ui::ColorScheme::light) {
        return render::Color::black().withAlpha(kDarkOnLightOpacity);
    }
    return std::nullopt;
}

ui::View GlyphBacking::body() const {
    const std::optional<render::Color> plate = color(tone, ui::environment().colorScheme);
    // With no plate the content is returned untouched, with no added background view.
    if (!plate) {
        return content;
    }
    // The negative padding grows the plate 2 points beyond the content on each side, so 20-by-16
    // content gets a 24-by-20 plate.
    return content.background(ui::Shape::roundedRectangle(kCornerRadius, ui::RoundedCornerStyle::continuous)
                                  .fill(ui::ShapeStyle::color(*plate))
                                  .padding(-kReach));
}

ui::View glyphBacked(ui::View content, std::optional<GlyphExtractor::BarTone> tone) {
    return ui::View(GlyphBacking{.tone = tone, .content = std::move(content)});
}

}  // namespace ombrix
