// The About tab as the Settings window makes it: each time the tab comes on screen it is built afresh
// over the program's process-wide objects (the updater, the bundle, the diagnostics report's launch
// instant) and the application's answers through the Settings side's outside. The acknowledgements are
// read from the bundle once, the first time the tab shows, and kept for the program's life.
//
// Main thread. The maker holds the process weakly; once the process is gone it makes an empty form.
#pragma once

#include <memory>

#include "settings/settings_outside.h"
#include "settings/settings_tab_views.h"

namespace ombrix {

struct AppProcess;

SettingsTabViews::Maker makeAboutTab(std::weak_ptr<AppProcess> process,
                                     std::shared_ptr<SettingsOutside> outside);

}  // namespace ombrix
