// The objects of the Settings window, onboarding, the login item, the updater and the diagnostics
// report that the application shell calls, one each per program, made by the program's entry and kept
// for the life of the process. The Settings window, the login item and the updater need the platform
// and the application, so the program's entry makes them.
#pragma once

#include <memory>

#include "settings/app_updater.h"
#include "settings/diagnostics_report.h"
#include "settings/launch_at_login.h"
#include "settings/onboarding_window_controller.h"
#include "settings/settings_window_controller.h"

namespace ombrix {

struct SettingsServices {
    std::shared_ptr<OnboardingWindowController> onboarding = OnboardingWindowController::make();
    std::shared_ptr<SettingsWindowController> settingsWindow;
    std::shared_ptr<LaunchAtLogin> launchAtLogin;
    std::shared_ptr<AppUpdater> updater;
    std::shared_ptr<DiagnosticsReport> diagnostics = std::make_shared<DiagnosticsReport>();
};

}  // namespace ombrix
