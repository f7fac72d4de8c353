/*
 * Tries the menu bar settings pane URL first, then the first System Settings app path as a file
 * URL, and beeps only if both fail.
 */
#include "settings/menubar-items/menu_bar_items_settings_view.h"

#include <string>
#include <vector>

namespace ombrix::MenuBarItemsSettingsView {

void openMenuBarSettings(Workspace& workspace, Application& application) {
    if (workspace.openURL(kControlCenterSettingsURL)) {
        return;
    }
    const std::vector<std::string> apps = workspace.applicationPaths(kSystemSettingsBundleID);
    // Only the first returned path is tried.
    if (!apps.empty() && workspace.openURL("file://" + apps.front())) {
        return;
    }
    application.beep();
}

}  // namespace ombrix::MenuBarItemsSettingsView
