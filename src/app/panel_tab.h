// The Panel tab as the Settings window makes it: each time the tab comes on screen it is built afresh
// over what it is handed here; its model is made from the object graph's services once the graph exists.
//
// Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "item-rows/system_item_tile.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"
#include "panel/panel_owners.h"
#include "platform/platform.h"
#include "settings/settings_tab_views.h"

namespace ombrix {

class BarOrderMemory;
class CapturedImageProvider;
class CustomIconRenderer;
class HidingController;
class MenuBarCatalog;
class NotificationMonitor;
class PanelThemeEnvironment;
class Preferences;
class PrivacyGuard;
class RunningAppsMonitor;
class SettingsWindowController;
class SystemItemLedgerStore;
class ThemeSettingsModel;

// What the Panel tab uses of the program.
struct PanelTabInputs {
    // The object graph's services the tab's models read.
    struct Graph {
        std::shared_ptr<Preferences> preferences;
        std::shared_ptr<MenuBarCatalog> catalog;
        std::shared_ptr<HidingController> hiding;
        std::shared_ptr<BarOrderMemory> barOrder;
        std::shared_ptr<SystemItemLedgerStore> systemItems;
        std::shared_ptr<PrivacyGuard> privacyGuard;
        std::shared_ptr<CapturedImageProvider> images;
        std::shared_ptr<CustomIconRenderer> iconRenderer;
        std::shared_ptr<NotificationMonitor> notifications;
        std::shared_ptr<RunningAppsMonitor> running;
        std::shared_ptr<PanelThemeEnvironment> themeEnvironment;
        std::shared_ptr<SystemItemTile::Pictures> tilePictures;
        std::shared_ptr<PanelOwners::AppInfoCache> appInfos;
    };

    Platform platform;
    OSVersionFlags flags;
    std::shared_ptr<ProgramContext> program;
    std::string ownBundleID;
    // None until the graph exists.
    std::function<std::optional<Graph>()> graph;
    // The window the tab shows in, made after its makers.
    std::function<std::shared_ptr<SettingsWindowController>()> settingsWindow;
};

SettingsTabViews::Maker makePanelTab(PanelTabInputs inputs);

// The Theme section's model as the Panel tab's model makes it, with its desktop picture, the preview's
// pictures and its read-only panel model; none while the object graph does not exist.
std::shared_ptr<ThemeSettingsModel> makeThemeSettings(const PanelTabInputs& inputs);

}  // namespace ombrix
