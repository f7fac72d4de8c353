// The program's onboarding window over its process-wide objects: the pages read the running Mac through
// the platform, the panel shortcut in force from the program's shortcut controllers, and move the copy
// into Applications as the General tab does. The Choose Apps page shows the compact list of apps over a
// list model of its own, which draws its app pictures from `rowIcons`.
//
// Main thread. What the window calls holds the process weakly.
#pragma once

#include <memory>

#include "panel/app_icon_table.h"
#include "settings/onboarding_window_controller.h"
#include "settings/settings_outside.h"

namespace ombrix {

struct AppProcess;

std::shared_ptr<OnboardingWindowController> makeOnboardingWindow(const std::shared_ptr<AppProcess>& process,
                                                                 std::shared_ptr<SettingsOutside> outside,
                                                                 std::shared_ptr<AppIconTable> rowIcons);

}  // namespace ombrix
