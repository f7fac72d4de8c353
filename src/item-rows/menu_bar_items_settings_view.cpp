/*
 * Opens the menu bar settings by trying three routes in turn: the pane URL, then the System
 * Settings app as a file URL, then a beep. It also picks the button title that the OS version
 * flags name.
 */
#include "item-rows/menu_bar_items_settings_view.h"

#include <string>
#include <vector>

#include "runtime/string_catalog.h"

namespace ombrix::MenuBarItemsSettingsView {

void openMenuBarSettings(Workspace& workspace, Application& application) {
    if (workspace.openURL(kControlCenterSettingsURL)) {
        return;
    }
    // Only the first path the workspace reports for the bundle id is tried; an empty list goes
    // straight to the beep.
    const std::vector<std::string> apps = workspace.applicationPaths(kSystemSettingsBundleID);
    if (!apps.empty() && workspace.openURL("file://" + apps.front())) {
        return;
    }
    application.beep();
}

std::string openMenuBarSettingsTitle(const OSVersionFlags& flags) {
    return flags.namesMenuBarSettingsControlCenter() ? localized("Open Control Center Settings\u2026")
                                                     : localized("Open Menu Bar Settings\u2026");
}

}  // namespace ombrix::MenuBarItemsSettingsView
