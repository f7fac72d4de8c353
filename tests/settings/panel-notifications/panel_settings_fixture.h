// The Panel tab's model over the hiding controller's fixture: a simulated Mac with scripted bar readings,
// the controller with its mechanism double, and the model made over them.
#pragma once

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalog/system_item_ledger_store.h"
#include "config/bar_order_memory.h"
#include "controller_fixture.h"
#include "settings/panel-notifications/panel_settings_model.h"
#include "settings/settings_window_controller.h"

namespace ombrix {

using MoveStep = PanelSettingsModel::MoveStep;

// The application's side of the Settings window, doing nothing.
class NoSettingsOutside final : public SettingsOutside {
public:
    void setPermissionWatcher(bool) override {}
    void requestPermissionRead() override {}
    bool editKeyEquivalent(const Event&) override { return false; }
    bool isAllowedLocation() const override { return true; }
    bool isImageChooserOpen() const override { return false; }
    void cancelImageChooser() override {}
};

// `makeModel` or `makeLetters` must run before the fields below are used; each call rebuilds the
// world, the stores and the model.
class PanelSettingsModelTest : public HidingControllerTest {
public:
    // A world of `version` running `builder`'s apps, with `hidden` hidden in that order, and the model.
    void makeModel(OSVersion version, WorldBuilder builder, const Strings& hidden = {}) {
        // Every world gets a 1000 by 800 display.
        make(version, builder.display(1000, 800));
        const Platform platform = world->platform();
        // The order memory and the system item ledger both read and write the simulated standard
        // defaults.
        barOrder = std::make_shared<BarOrderMemory>(platform.standardDefaults);
        systemItems = std::make_shared<SystemItemLedgerStore>(platform.standardDefaults);
        tilePictures = std::make_shared<SystemItemTile::Pictures>();
        appInfos = std::make_shared<PanelOwners::AppInfoCache>();
        // Hiding the apps in this order gives the stored order the rows start from.
        for (const std::string& id : hidden) {
            preferences->setHidden(id, true);
        }
        PanelSettingsModel::Services services;
        services.preferences = preferences;
        services.catalog = catalog;
        services.hiding = controller;
        services.barOrder = barOrder;
        services.systemItems = systemItems;
        services.tilePictures = tilePictures;
        services.appInfos = appInfos;
        services.rowIcons = std::make_shared<AppIconTable>();
        services.workspace = platform.workspace;
        services.fileSystem = platform.fileSystem;
        services.symbols = platform.symbols;
        services.application = platform.application;
        // Records each privacy-client switch in order, for tests to check.
        services.setPrivacyClient = [this](bool active) { privacyClient.push_back(active); };
        model = PanelSettingsModel::make(services, *osVersion);
    }
    // Running apps "A"… ("com.example.a"…) with an icon each, hidden in the order given.
    void makeLetters(const Strings& letters, OSVersion version = {26, 4}) {
        WorldBuilder builder;
        Strings ids;
        for (const std::string& letter : letters) {
            std::string upper = letter;
            // "a" becomes the app named "A" with the id "com.example.a".
            upper[0] = static_cast<char>(std::toupper(upper[0]));
            builder.app(AppBuilder("com.example." + letter, upper).agent().items(1));
            ids.push_back("com.example." + letter);
        }
        makeModel(version, builder, ids);
        std::vector<MenuBarItem> items;
        for (const std::string& id : ids) {
            items.push_back(item(id));
        }
        // One icon per app, each at index 0, published as a single reading.
        publish(std::move(items));
    }
    // Queues one scripted bar reading, requests a scan and runs until idle, so the catalog and the
    // model have both taken it in on return.
    void publish(std::vector<MenuBarItem> items, std::map<std::string, uint32_t> unitWindows = {}) {
        MenuBarSnapshot snapshot = reading(std::move(items));
        snapshot.unitWindowIDs = std::move(unitWindows);
        readings->script.push_back(snapshot);
        catalog->requestScan("test", false);
        runUntilIdle();
    }
    // An icon of the running app `bundleID`, whose owner bears the app's name.
    MenuBarItem item(const std::string& bundleID, int64_t index = 0) const {
        // The app must be running, or there is no pid to dereference.
        const pid_t pid = *world->pidOf(bundleID);
        // The icon's x position is 100 plus 30 per index, so index 2 sits at 160.
        MenuBarItem made = catalogItem(bundleID, pid, index, 100.0 + 30.0 * static_cast<double>(index));
        made.owner.name = world->platform().workspace->runningApplication(pid)->localizedName().value_or("");
        return made;
    }

    // The row ids without the "com.example." prefix.
    Strings rowLetters() const { return letters(rowIDs()); }
    Strings rowIDs() const {
        Strings ids;
        for (const PanelSettingsModel::Row& row : model->rows()) {
            ids.push_back(row.id);
        }
        return ids;
    }
    Strings storedLetters() const { return letters(mainRecord().entries); }
    static Strings letters(const Strings& ids) {
        Strings found;
        for (const std::string& id : ids) {
            // 12 is the length of "com.example.", so "com.example.b" gives "b", while ids such as
            // "system:sound" pass through unchanged.
            found.push_back(id.starts_with("com.example.") ? id.substr(12) : id);
        }
        return found;
    }
    // Dereferences the main record, which the tests expect to exist once the model is made.
    Ombrix mainRecord() const { return *preferences->panelConfig().ombrix(Ombrix::kMainID); }
    const PanelSettingsModel::Row& row(const std::string& id) const {
        for (const PanelSettingsModel::Row& found : model->rows()) {
            if (found.id == id) {
                return found;
            }
        }
        // A missing row records a non-fatal failure and hands back the first row, so the test can
        // go on.
        ADD_FAILURE() << "no row " << id;
        return model->rows().front();
    }

    // A Settings window over the world, whose tab the Panel tab's links select.
    std::shared_ptr<SettingsWindowController> makeSettingsWindow() const {
        // Its outside hooks do nothing and it has no tab views, which is enough for links that
        // only change the selected tab.
        const Platform platform = world->platform();
        SettingsWindowController::Services services;
        services.windows = platform.windows;
        services.application = platform.application;
        services.defaults = platform.standardDefaults;
        services.outside = std::make_shared<NoSettingsOutside>();
        services.tabViews = std::make_shared<const SettingsTabViews>();
        services.hosting.windows = platform.windows;
        return SettingsWindowController::make(std::move(services));
    }

    std::shared_ptr<BarOrderMemory> barOrder;
    std::shared_ptr<SystemItemLedgerStore> systemItems;
    std::shared_ptr<SystemItemTile::Pictures> tilePictures;
    std::shared_ptr<PanelOwners::AppInfoCache> appInfos;
    std::shared_ptr<PanelSettingsModel> model;
};

}  // namespace ombrix
