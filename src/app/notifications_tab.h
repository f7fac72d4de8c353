// The Notifications tab as the Settings window makes it: each time the tab comes on screen it is built
// afresh over what it is handed here; its model is made from the object graph's services once the graph
// exists.
//
// Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "menubar/os_version_flags.h"
#include "panel/panel_owners.h"
#include "platform/platform.h"
#include "settings/settings_tab_views.h"

namespace ombrix {

class HidingController;
class MenuBarCatalog;
class NotificationMonitor;
class Preferences;
class SettingsWindowController;

// What the Notifications tab uses of the program.
struct NotificationsTabInputs {
    // The object graph's services the tab's model reads.
    struct Graph {
        std::shared_ptr<Preferences> preferences;
        std::shared_ptr<MenuBarCatalog> catalog;
        std::shared_ptr<HidingController> hiding;
        std::shared_ptr<NotificationMonitor> notifications;
        std::shared_ptr<PanelOwners::AppInfoCache> appInfos;
    };

    Platform platform;
    OSVersionFlags flags;
    // None until the graph exists.
    std::function<std::optional<Graph>()> graph;
    // The window the tab shows in, made after its makers.
    std::function<std::shared_ptr<SettingsWindowController>()> settingsWindow;
};

SettingsTabViews::Maker makeNotificationsTab(NotificationsTabInputs inputs);

}  // namespace ombrix
