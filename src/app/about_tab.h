// The About tab as the Settings window makes it: each time the tab comes on screen it is built afresh
// over what it is handed here (the platform, the updater, the diagnostics report's launch instant) and
// the application's answers through the Settings side's outside. The acknowledgements are read from the
// bundle once, the first time the tab shows, and kept for the program's life.
//
// Main thread.
#pragma once

#include <memory>

#include "menubar/os_version_flags.h"
#include "platform/platform.h"
#include "settings/app_updater.h"
#include "settings/diagnostics_report.h"
#include "settings/settings_outside.h"
#include "settings/settings_tab_views.h"

namespace ombrix {

// What the About tab uses of the program.
struct AboutTabInputs {
    Platform platform;
    OSVersionFlags flags;
    std::shared_ptr<AppUpdater> updater;
    std::shared_ptr<SettingsOutside> outside;
    // Where the diagnostics report's log section starts.
    std::shared_ptr<DiagnosticsReport> diagnostics;
};

SettingsTabViews::Maker makeAboutTab(AboutTabInputs inputs);

}  // namespace ombrix
