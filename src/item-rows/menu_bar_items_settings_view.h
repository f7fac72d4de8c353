// MenuBarItemsSettingsView: the Menu Bar Items tab. So far only its way into the menu bar settings of
// System Settings, which the panel also takes when a system item it shows cannot be opened, and the title
// of the buttons that take it.
//
// Main thread.
#pragma once

#include <string>

#include "menubar/os_version_flags.h"
#include "platform/application.h"
#include "platform/workspace.h"

namespace ombrix::MenuBarItemsSettingsView {

// The pane of System Settings that holds the menu bar settings, on every macOS version.
inline constexpr const char* kControlCenterSettingsURL =
    "x-apple.systempreferences:com.apple.ControlCenter-Settings.extension";
inline constexpr const char* kSystemSettingsBundleID = "com.apple.systempreferences";

// Opens the menu bar settings pane; else the System Settings app; else sounds the beep.
void openMenuBarSettings(Workspace& workspace, Application& application);

// The localized title of a button that calls `openMenuBarSettings`, named as the running macOS names the
// pane: "Open Control Center Settings…" on macOS 15, "Open Menu Bar Settings…" from 26 on.
std::string openMenuBarSettingsTitle(const OSVersionFlags& flags);

}  // namespace ombrix::MenuBarItemsSettingsView
