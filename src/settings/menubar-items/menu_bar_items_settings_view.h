// MenuBarItemsSettingsView: the Menu Bar Items tab. So far only its way into the menu bar settings of
// System Settings, which the panel also takes when a system item it shows cannot be opened.
//
// Main thread.
#pragma once

#include "platform/application.h"
#include "platform/workspace.h"

namespace ombrix::MenuBarItemsSettingsView {

// The pane of System Settings that holds the menu bar settings, on every macOS version.
inline constexpr const char* kControlCenterSettingsURL =
    "x-apple.systempreferences:com.apple.ControlCenter-Settings.extension";
inline constexpr const char* kSystemSettingsBundleID = "com.apple.systempreferences";

// Opens the menu bar settings pane; else the System Settings app; else sounds the beep.
void openMenuBarSettings(Workspace& workspace, Application& application);

}  // namespace ombrix::MenuBarItemsSettingsView
