// The Notifications tab's model over the Panel tab's fixture: the same simulated Mac, catalog and hiding
// controller, with a started notification monitor that reads the world's Dock.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "notifications/notification_monitor.h"
#include "panel_settings_fixture.h"
#include "settings/panel-notifications/notification_settings_model.h"

namespace ombrix {

inline constexpr const char* kTunewell = "com.example.tunewell";
inline constexpr const char* kWeatherDrop = "com.example.weatherdrop";
inline constexpr const char* kStopped = "com.example.stopped";

class NotificationSettingsTest : public PanelSettingsModelTest {
public:
    // Tunewell runs with a Dock tile and a badge "3", WeatherDrop runs without one, and a third hidden
    // app is not running; each running one has one icon in the bar.
    void makeThree(OSVersion version = {26, 4}) {
        makeNotifications(version,
                          WorldBuilder()
                              .app(AppBuilder(kTunewell, "Tunewell").regular().items(1))
                              .app(AppBuilder(kWeatherDrop, "WeatherDrop").agent().items(1))
                              .app(AppBuilder(kStopped, "Stopped").notRunning()),
                          {kTunewell, kWeatherDrop, kStopped}, [this] {
                              return std::vector<MenuBarItem>{item(kTunewell), item(kWeatherDrop)};
                          });
        world->setDockBadge("/Applications/Tunewell.app", "3");
        advance(seconds(3));
    }
    // A world of `version` running `builder`'s apps with `hidden` hidden, its catalog reading `items`
    // (made once the world runs), a started monitor and the model.
    void makeNotifications(OSVersion version, WorldBuilder builder, const Strings& hidden,
                           const std::function<std::vector<MenuBarItem>()>& items) {
        make(version, builder.display(1000, 800));
        const Platform platform = world->platform();
        appInfos = std::make_shared<PanelOwners::AppInfoCache>();
        rowIcons = std::make_shared<AppIconTable>();
        for (const std::string& id : hidden) {
            preferences->setHidden(id, true);
        }
        publish(items());
        NotificationMonitor::Services watching;
        watching.preferences = preferences;
        watching.running = running;
        watching.catalogApps = [weak = std::weak_ptr<MenuBarCatalog>(catalog)] {
            const std::shared_ptr<MenuBarCatalog> held = weak.lock();
            return held ? held->apps() : std::vector<MenuBarCatalog::CatalogApp>{};
        };
        watching.hidingState = [weak = std::weak_ptr<HidingController>(controller)] {
            const std::shared_ptr<HidingController> held = weak.lock();
            return held ? held->state() : HidingController::State{};
        };
        watching.isAccessibilityTrusted = [] { return true; };
        watching.isScreenCaptureGranted = [] { return false; };
        watching.shownInBar = [] { return std::set<std::string>{}; };
        watching.readingFrom(platform);
        monitor = std::make_shared<NotificationMonitor>(watching, *osVersion);
        monitor->start();
        // The Dock's first walk and the baselines of its readings.
        advance(seconds(6));
        notificationModel = NotificationSettingsModel::make(services(), *osVersion);
        runUntilIdle();
    }

    NotificationSettingsModel::Services services() const {
        const Platform platform = world->platform();
        NotificationSettingsModel::Services made;
        made.preferences = preferences;
        made.catalog = catalog;
        made.hiding = controller;
        made.notifications = monitor;
        made.appInfos = appInfos;
        made.rowIcons = rowIcons;
        made.workspace = platform.workspace;
        made.fileSystem = platform.fileSystem;
        made.appearance = platform.appearance;
        made.application = platform.application;
        return made;
    }

    const NotificationSettingsModel::Row* notificationRow(const std::string& id) const {
        for (const NotificationSettingsModel::Row& found : notificationModel->rows()) {
            if (found.id == id) {
                return &found;
            }
        }
        return nullptr;
    }
    Strings notificationRowIDs() const {
        Strings ids;
        for (const NotificationSettingsModel::Row& row : notificationModel->rows()) {
            ids.push_back(row.id);
        }
        return ids;
    }
    // The app's badge as the saved document holds it: read back from the defaults by a fresh reader.
    std::optional<BadgeSetting> savedBadge(const std::string& id) const {
        const Preferences reread(world->platform().standardDefaults, *osVersion);
        const PanelConfig config = reread.panelConfig();
        const auto found = config.appOverrides.find(id);
        return found != config.appOverrides.end() ? found->second.badge : std::nullopt;
    }
    bool savedOverride(const std::string& id) const {
        const Preferences reread(world->platform().standardDefaults, *osVersion);
        return reread.panelConfig().appOverrides.contains(id);
    }

    std::shared_ptr<NotificationMonitor> monitor;
    std::shared_ptr<NotificationSettingsModel> notificationModel;
    // The rows' pictures, shared by every model of one world.
    std::shared_ptr<AppIconTable> rowIcons;
};

}  // namespace ombrix
