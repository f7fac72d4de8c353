// OverflowPanelView: the root view of the panel. From top to bottom: the rename band while a name is
// being edited in a grid; the filter band while typing filters the panel (32 points while its field
// shows, collapsed but still in the window otherwise: while the add picker or the rename band shows);
// then, in a grid, each visible cell (`ItemCellView`) in its slot of the layout plan and, when the panel
// offers it, the add cell in the slot after the last cell, or in a list the list of rows
// (`PanelListView`). The whole is framed to the panel's
// preferred size, hanging from the top. The resolved theme (the override when given, else the theme
// model's) is handed down as the panel's environment values.
//
// Main thread. A value rebuilt on every render; it shares the model, read through observation so the
// panel re-renders when anything it shows changes. A model that is gone draws nothing.
#pragma once

#include <memory>
#include <optional>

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
    // The theme settings' preview: the filter band is an empty area of the same size.
    bool isPreview = false;
    int macOSMajorVersion = 26;

    ui::View body() const;
};

}  // namespace ombrix
