/*
 * Turns a resolved theme into the five environment values the panel's views read, and gives
 * secondary text its colour from one of those values.
 */
#include "themes/panel_environment_values.h"

#include <memory>

namespace ombrix {

namespace {

ui::ShapeStyle focusRingOf(const PanelTheme::Resolved& theme) {
    return theme.focusRing == PanelTheme::FocusRing::label ? ui::ShapeStyle::primary()
                                                           : ui::ShapeStyle::accent();
}

render::Color haloOf(const PanelTheme::Resolved& theme) {
    return render::Color{theme.halo.red, theme.halo.green, theme.halo.blue, 1};
}

std::optional<PanelTheme::Content> tooltipsOf(const PanelTheme::Resolved& theme) {
    // Any forced content other than aqua, not only darkAqua, yields aqua tooltips.
    if (!theme.isContentForced) {
        return std::nullopt;
    }
    return theme.content == PanelTheme::Content::aqua ? PanelTheme::Content::darkAqua
                                                      : PanelTheme::Content::aqua;
}

}  // namespace

ui::View panelThemeEnvironment(ui::View content, const PanelTheme::Resolved& theme) {
    return content.environment(panelFocusRing, focusRingOf(theme))
        .environment(panelDotHalo, haloOf(theme))
        .environment(panelSecondaryTextOpacity, theme.secondaryTextOpacity)
        .environment(panelCollateralOpacity, theme.collateralOpacity)
        .environment(panelTooltipAppearance, tooltipsOf(theme));
}

ui::ShapeStyle PanelSecondaryText::in(const ui::EnvironmentValues& environment) {
    // Reads the opacity that panelThemeEnvironment wrote, or the key's default of 0.6 where
    // nothing wrote it; only the dark scheme gives white.
    const double opacity = environment[panelSecondaryTextOpacity];
    return environment.colorScheme == ui::ColorScheme::dark ? ui::ShapeStyle(render::Color{1, 1, 1, opacity})
                                                            : ui::ShapeStyle(render::Color{0, 0, 0, opacity});
}

}  // namespace ombrix
