// The Panel tab as the Settings window makes it: each time the tab comes on screen it is built afresh
// over the program's process-wide objects; its model is made from the object graph once that exists.
//
// Main thread. The maker holds the process weakly; once the process is gone it makes an empty form.
#pragma once

#include <memory>

#include "settings/settings_tab_views.h"

namespace ombrix {

struct AppProcess;
class ThemeSettingsModel;

SettingsTabViews::Maker makePanelTab(std::weak_ptr<AppProcess> process);

// The Theme section's model as the Panel tab's model makes it, with its desktop picture, the preview's
// pictures and its read-only panel model; none while the object graph does not exist.
std::shared_ptr<ThemeSettingsModel> makeThemeSettings(const std::weak_ptr<AppProcess>& process);

}  // namespace ombrix
