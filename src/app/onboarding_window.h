// The program's onboarding window: the pages read the running Mac through the platform, the panel
// shortcut in force and the chevron's symbol through the lookups they are handed, and move the copy
// into Applications as the General tab does. The Choose Apps page shows the compact list of apps over a
// list model of its own.
//
// Main thread.
#pragma once

#include <functional>
#include <memory>

#include "config/preferences.h"
#include "menubar/os_version_flags.h"
#include "platform/platform.h"
#include "settings/launch_at_login.h"
#include "settings/menubar-items/app_hiding_list_model.h"
#include "settings/onboarding_window_controller.h"
#include "settings/settings_outside.h"
#include "shortcuts/key_combo.h"
#include "ui/symbol_source.h"

namespace ombrix {

struct OnboardingWindowInputs {
    Platform platform;
    OSVersionFlags flags;
    std::shared_ptr<LaunchAtLogin> launchAtLogin;
    std::shared_ptr<SettingsOutside> outside;
    // What the program's own windows draw symbols with.
    std::shared_ptr<const ui::SymbolSource> symbols;
    // The panel shortcut in force, and the chevron's symbol.
    std::function<KeyCombo()> panelShortcut;
    std::function<MenuBarSymbol()> chevronSymbol;
    // A new list model of the apps to hide; none while the object graph does not exist.
    std::function<std::shared_ptr<AppHidingListModel>()> makeAppListModel;
};

std::shared_ptr<OnboardingWindowController> makeOnboardingWindow(OnboardingWindowInputs inputs);

}  // namespace ombrix
