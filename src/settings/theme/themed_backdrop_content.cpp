/*
 * Wraps the content in the theme's panel environment, pins its colour scheme when the theme forces
 * an appearance, and hides the result from accessibility.
 */
#include "settings/theme/themed_backdrop_content.h"

#include "themes/panel_environment_values.h"

namespace ombrix {

ui::View ThemedBackdropContent::body() const {
    ui::View themed = panelThemeEnvironment(content, theme);
    if (const std::optional<PanelTheme::Content> forced = theme.forcedAppearance()) {
        // darkAqua maps to dark; any other forced content appearance maps to light.
        themed = std::move(themed).colorScheme(
            *forced == PanelTheme::Content::darkAqua ? ui::ColorScheme::dark : ui::ColorScheme::light);
    }
    return std::move(themed).accessibilityHidden();
}

}  // namespace ombrix
