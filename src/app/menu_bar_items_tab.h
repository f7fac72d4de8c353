// The Menu Bar Items tab as the Settings window makes it: each time the tab comes on screen it is built
// afresh over the program's process-wide objects; its list model is made from the object graph once
// that exists.
//
// Main thread. The maker holds the process weakly; once the process is gone it makes an empty form.
#pragma once

#include <memory>

#include "panel/app_icon_table.h"
#include "settings/settings_outside.h"
#include "settings/settings_tab_views.h"

namespace ombrix {

struct AppProcess;

// `rowIcons`: the list's app pictures, which the tab's models share.
SettingsTabViews::Maker makeMenuBarItemsTab(std::weak_ptr<AppProcess> process,
                                            std::shared_ptr<SettingsOutside> outside,
                                            std::shared_ptr<AppIconTable> rowIcons);

}  // namespace ombrix
