// SettingsRootView: the content of the Settings window. While the window is open it shows the selected
// tab's view; while it is closed only a clear colour, so every tab's view, and what it made, is let go at
// the close and built afresh at the next opening. Either fills the window, never below 680 x 520 points.
//
// Main thread, like every view.
#pragma once

#include <memory>

#include "settings/settings_selection.h"
#include "settings/settings_tab_views.h"
#include "ui/view.h"

namespace ombrix {

struct SettingsRootView {
    static constexpr double kMinimumWidth = 680;
    static constexpr double kMinimumHeight = 520;

    std::shared_ptr<SettingsSelection> selection;
    std::shared_ptr<const SettingsTabViews> tabViews;

    ui::View body() const;
    bool operator==(const SettingsRootView&) const = default;
};

}  // namespace ombrix
