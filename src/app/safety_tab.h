// The Safety tab as the Settings window makes it: each time the tab comes on screen it is built afresh
// over the program's process-wide objects (among them the one preferences) and, once it exists, the
// object graph (its permission center, hiding controller and learned ways of opening). Before the graph
// exists the tab shows no permissions.
//
// Main thread. The maker holds the process weakly; once the process is gone it makes an empty form.
#pragma once

#include <memory>

#include "settings/settings_outside.h"
#include "settings/settings_tab_views.h"

namespace ombrix {

struct AppProcess;

SettingsTabViews::Maker makeSafetyTab(std::weak_ptr<AppProcess> process,
                                      std::shared_ptr<SettingsOutside> outside);

}  // namespace ombrix
