// ThemedBackdropContent: content drawn over a themed backdrop, with the theme's environment values in
// force inside it (focus ring colour, the dot's halo, secondary text and collateral opacities, tooltips'
// appearance) and the theme's content appearance when the theme forces or fixes one. Hidden from
// accessibility: it is a picture of the panel, not the panel.
//
// A view value; main thread.
#pragma once

#include "themes/panel_theme_resolved.h"
#include "ui/view.h"

namespace ombrix {

struct ThemedBackdropContent {
    PanelTheme::Resolved theme;
    ui::View content;

    ui::View body() const;
};

}  // namespace ombrix
