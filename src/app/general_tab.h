// The General tab as the Settings window makes it: each time the tab comes on screen it is built afresh
// over what it is handed here: the platform, the program's one preferences, the updater, the login item,
// and what exists only later (the Settings window itself and the object graph's hiding controller),
// asked for as the tab is built. Before the graph exists the tab shows hiding as unavailable.
//
// Main thread.
#pragma once

#include <functional>
#include <memory>

#include "menubar/os_version_flags.h"
#include "platform/platform.h"
#include "settings/settings_outside.h"
#include "settings/settings_tab_views.h"

namespace ombrix {

class AppUpdater;
class HidingController;
class LaunchAtLogin;
class Preferences;
class SettingsWindowController;

// What the General tab uses of the program.
struct GeneralTabInputs {
    Platform platform;
    OSVersionFlags flags;
    // The program's one preferences, made on first use.
    std::function<std::shared_ptr<Preferences>()> preferences;
    std::shared_ptr<AppUpdater> updater;
    std::shared_ptr<LaunchAtLogin> launchAtLogin;
    std::shared_ptr<SettingsOutside> outside;
    // The window the tab shows in, made after its makers.
    std::function<std::shared_ptr<SettingsWindowController>()> settingsWindow;
    // The object graph's hiding controller; none until the graph exists.
    std::function<std::shared_ptr<HidingController>()> hiding;
};

SettingsTabViews::Maker makeGeneralTab(GeneralTabInputs inputs);

}  // namespace ombrix
