// OverflowPanelView: the root view of the panel. It decides from the model's state what the panel shows,
// stacked from the top:
// - the filter band while typing filters the panel and no empty state shows: the search field, 32 points
//   high while its field shows, collapsed to no height (but still in the window, so it keeps the keyboard
//   wiring) while the field is hidden, the add picker shows or the rename band takes its place; in the
//   theme preview an empty area of the same size;
// - the rename band while a name is edited in a grid;
// - then the first that applies: the add picker; the empty state, with Resume, Choose Apps and Add App as
//   the panel allows them (none in the preview); else the cells, framed to the plan's viewport (the grid
//   of item cells, the list kept in step with the model's scrolling, or the line saying the filter
//   matches nothing), with the page bar under a paged grid.
// The whole is framed to the panel's preferred size, hanging from the top. The resolved theme (the
// override when given, else the theme model's) is handed down as the panel's environment values, and the
// model as `panelViewModelKey` for the views that hold no reference to it. VoiceOver reads the panel as
// one container, "Ombrix, N hidden items" (the singular for exactly one cell, 0 while an empty state
// shows), valued "Page 2 of 3" while paged cells show.
//
// Main thread. A value rebuilt on every render; it shares the model, read through observation so the
// panel re-renders when anything it shows changes. A model that is gone draws nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "menubar/os_version_flags.h"
#include "themes/panel_theme_resolved.h"
#include "ui/view.h"

namespace ombrix {

class PanelThemeModel;
class PanelViewModel;

struct OverflowPanelView {
    std::weak_ptr<PanelViewModel> model;
    // May be none: the default look's values.
    std::shared_ptr<PanelThemeModel> theme;
    std::optional<PanelTheme::Resolved> themeOverride;
    // The theme settings' preview: the filter band is an empty area of the same size, and the empty state
    // offers no action.
    bool isPreview = false;
    OSVersionFlags osVersion;

    // What VoiceOver reads for the panel.
    static std::string accessibilityLabel(const PanelViewModel& model);
    static std::string accessibilityValue(const PanelViewModel& model);

    ui::View body() const;

private:
    ui::View content(const std::shared_ptr<PanelViewModel>& held) const;
    ui::View cellsArea(const std::shared_ptr<PanelViewModel>& held) const;
};

}  // namespace ombrix
