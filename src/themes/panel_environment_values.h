// What the panel's views take from the resolved theme, handed down the view tree instead of the theme
// itself: the focus rings' colour, the halo around notification dots, the opacities of secondary texts
// and of collateral pictures, and the appearance the panel's tooltips take. The panel's root view (and
// the theme previews) write all five once for everything inside; the cells, rows, fields, page bar and
// add picker read them. Secondary texts draw with `PanelSecondaryText`.
//
// Main thread, like every view.
#pragma once

#include <optional>

#include "render/color.h"
#include "themes/panel_theme_resolved.h"
#include "ui/environment_values.h"
#include "ui/shape_style.h"
#include "ui/view.h"

namespace ombrix {

// The colour of the focus rings: the accent unless the theme asks for the label colour.
inline const ui::EnvironmentKey<ui::ShapeStyle> panelFocusRing{ui::ShapeStyle::accent()};
// The ring around notification dots.
inline const ui::EnvironmentKey<render::Color> panelDotHalo{render::Color::white()};
inline const ui::EnvironmentKey<double> panelSecondaryTextOpacity{0.6};
inline const ui::EnvironmentKey<double> panelCollateralOpacity{0.6};
// None: tooltips follow the system.
inline const ui::EnvironmentKey<std::optional<PanelTheme::Content>> panelTooltipAppearance{std::nullopt};

// `content` with the five values of `theme` in force inside it: the primary label colour for a `label`
// focus ring; the halo opaque (its alpha is not used); tooltips the opposite of a forced content, else
// none.
ui::View panelThemeEnvironment(ui::View content, const PanelTheme::Resolved& theme);

// The style of secondary texts: white in the dark colour scheme, black otherwise, at the opacity
// `panelSecondaryTextOpacity`.
struct PanelSecondaryText {
    static ui::ShapeStyle in(const ui::EnvironmentValues& environment);
};

}  // namespace ombrix
