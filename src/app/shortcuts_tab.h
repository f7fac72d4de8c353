// The Shortcuts tab as the Settings window makes it: each time the tab comes on screen it is built afresh
// over the program's shortcut controllers and its hot-key registry. Until the controllers exist (the
// object graph has not started) the tab is an empty form.
//
// Main thread. The maker holds the process weakly; once the process is gone it makes an empty form.
#pragma once

#include <memory>

#include "settings/settings_tab_views.h"

namespace ombrix {

struct AppProcess;

SettingsTabViews::Maker makeShortcutsTab(std::weak_ptr<AppProcess> process);

}  // namespace ombrix
