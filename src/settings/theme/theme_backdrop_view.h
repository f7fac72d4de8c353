// ThemeBackdropView: a real `ThemedBackdrop`, as the panel draws it, with any content over it, placed in
// the view tree (the Theme section's swatches draw their mini panels with it). One backdrop is made per
// view identity and kept while the view stays; each render gives it the current theme (applied, with
// animation, only when it changed), the corner radius (laid out again only when it changed) and the
// appearance the theme forces (set only when it differs). The content is carried by a
// `KeyboardlessHostingView` with the theme's environment values, so it never takes the keyboard, and the
// whole backdrop lets clicks through to what it sits in.
//
// A view value; main thread.
#pragma once

#include <functional>

#include "menubar/os_version_flags.h"
#include "themes/panel_theme_resolved.h"
#include "ui/view.h"

namespace ombrix {

struct ThemeBackdropView {
    PanelTheme::Resolved theme;
    double cornerRadius = 0;
    // Builds the content afresh on each render.
    std::function<ui::View()> content;
    // The backdrop's material depends on it: Liquid Glass from macOS 26, the visual-effect material
    // before.
    OSVersionFlags osVersion;

    ui::View body() const;
};

}  // namespace ombrix
