// The line a Settings list shows while no app is hidden: "No apps are hidden" and a "Choose Apps…" link
// that switches the Settings window to Menu Bar Items, where apps are hidden. Main thread.
#pragma once

#include <memory>

#include "settings/settings_window_controller.h"
#include "ui/view.h"

namespace ombrix {

inline constexpr double kHiddenAppsEmptySpacing = 12;

ui::View hiddenAppsEmptyRow(std::weak_ptr<SettingsWindowController> settingsWindow);

}  // namespace ombrix
