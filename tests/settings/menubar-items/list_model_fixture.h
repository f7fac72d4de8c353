// The Menu Bar Items list model over the hiding controller's fixture: a simulated Mac of a chosen
// macOS whose bar shows the apps (and below macOS 27 the Control Center items) a test names, the
// person's hidden owners, the ledger of system items seen, and a privacy client that records how far the
// commit of a switch got when it was told.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/system_item_ledger_store.h"
#include "controller_fixture.h"
#include "settings/menubar-items/app_hiding_list_model.h"

namespace ombrix {

inline constexpr OSVersion k15{15, 6};
inline constexpr OSVersion k26{26, 6};
inline constexpr OSVersion k27{27, 2};
inline constexpr OSVersion k28{28, 0};

// One app of a reading: its first item, or its second with `index` 1.
struct AppItem {
    // Empty: an app without a bundle identifier, known by its path.
    std::string bundleID;
    std::string name;
    InstallLocation location = InstallLocation::applications;
    int64_t index = 0;
    std::optional<std::string> parentName;
    // "/Applications/<name>.app" when none; "" gives an app without a path.
    std::optional<std::string> path;
};

inline AppItem appItem(std::string bundleID, std::string name,
                       InstallLocation location = InstallLocation::applications,
                       std::optional<std::string> parentName = std::nullopt,
                       std::optional<std::string> path = std::nullopt) {
    AppItem made;
    made.bundleID = std::move(bundleID);
    made.name = std::move(name);
    made.location = location;
    made.parentName = std::move(parentName);
    made.path = std::move(path);
    return made;
}

// Control Center, the owner of the system items below macOS 27.
inline const AppItem kControlCenter =
    appItem("com.apple.controlcenter", "Control Center", InstallLocation::system, std::nullopt,
            "/System/Library/CoreServices/ControlCenter.app");

class AppHidingListModelTest : public HidingControllerTest {
public:
    // A world of `version` whose bar shows `apps` (and, below 27, the Control Center items named by
    // `systemIdentifiers`), `hidden` hidden, the ledger holding `ledgerKeys`, and the model over them.
    void makeModel(OSVersion version, const std::vector<AppItem>& apps,
                   const std::vector<std::string>& hidden = {},
                   const std::vector<std::string>& systemIdentifiers = {},
                   const std::vector<std::string>& ledgerKeys = {}) {
        WorldBuilder builder;
        builder.display(1000, 800);
        for (const std::string& path : bundlesOnDisk) {
            builder.appBundle(path, std::nullopt);
        }
        make(version, builder);
        if (pictured) {
            makePictures();
        }
        start();
        const Platform platform = world->platform();
        systemItems = std::make_shared<SystemItemLedgerStore>(platform.standardDefaults);
        SystemItemLedger ledger;
        for (size_t i = 0; i < ledgerKeys.size(); ++i) {
            ledger.entries[ledgerKeys[i]].order = static_cast<int64_t>(i);
        }
        systemItems->setLedger(ledger);
        for (const std::string& id : hidden) {
            preferences->setHidden(id, true);
        }
        std::vector<MenuBarItem> items;
        for (const AppItem& app : apps) {
            items.push_back(itemOf(app));
        }
        for (size_t i = 0; i < systemIdentifiers.size(); ++i) {
            items.push_back(systemItem(systemIdentifiers[i], static_cast<int64_t>(i)));
        }
        publish(items);
        rowIcons = std::make_shared<AppIconTable>();
        services = {};
        services.preferences = preferences;
        services.catalog = catalog;
        services.hiding = controller;
        services.images = images;
        services.systemItems = systemItems;
        services.rowIcons = rowIcons;
        services.workspace = platform.workspace;
        services.fileSystem = platform.fileSystem;
        services.renderer = renderer;
        services.setPrivacyClient = [this](bool active) { recordPrivacyCall(active); };
        model = AppHidingListModel::make(services, *osVersion);
        privacyCalls.clear();
    }
    MenuBarItem itemOf(const AppItem& app) const {
        MenuBarItem made = catalogItem(app.bundleID, pidFor(app.bundleID), app.index,
                                       100.0 + 30.0 * static_cast<double>(app.index), app.location);
        made.owner.name = app.name;
        if (app.bundleID.empty()) {
            made.owner.bundleID.reset();
        }
        made.owner.parentName = app.parentName;
        const std::string path = app.path.value_or("/Applications/" + app.name + ".app");
        if (!path.empty()) {
            made.owner.bundlePath = path;
        }
        return made;
    }
    // A Control Center item with its Accessibility identifier: a system item below macOS 27.
    MenuBarItem systemItem(const std::string& identifier, int64_t index) const {
        AppItem owner = kControlCenter;
        owner.index = index;
        MenuBarItem made = itemOf(owner);
        made.axIdentifier = identifier;
        return made;
    }
    // Each bundle identifier its own pid, stable over a test.
    pid_t pidFor(const std::string& bundleID) const {
        const auto [found, added] = pids.try_emplace(bundleID, static_cast<pid_t>(2000 + pids.size()));
        return found->second;
    }
    void publish(std::vector<MenuBarItem> items) {
        readings->script.push_back(reading(std::move(items)));
        catalog->requestScan("test", false);
        runUntilIdle();
    }

    // The privacy client records, when it is told, how far the commit got: the preference written, the
    // change noted, the reconcile requested, and the switch the rows show.
    void recordPrivacyCall(bool active) {
        privacyCalls.push_back(fmt::format(
            "privacy {} hidden={} noted={} reconcile={} shown={}", active, preferences->isHidden(watched),
            controller->requestedAt().has_value(), controller->needsReconcile(), shownInRows(watched)));
    }
    // Whether the rows show `id`'s switch on; "none" without a row.
    std::string shownInRows(const std::string& id) const {
        for (const AppHidingListModel::Row& row : model->rows()) {
            if (row.id == id) {
                return row.isShownInMenuBar ? "on" : "off";
            }
        }
        for (const SystemItemRows::Row& row : model->systemRows()) {
            if (row.id == id) {
                return row.isShownInMenuBar ? "on" : "off";
            }
        }
        return "none";
    }
    std::vector<std::string> rowIDs() const {
        std::vector<std::string> ids;
        for (const AppHidingListModel::Row& row : model->rows()) {
            ids.push_back(row.id);
        }
        return ids;
    }
    std::vector<std::string> systemRowIDs() const {
        std::vector<std::string> ids;
        for (const SystemItemRows::Row& row : model->systemRows()) {
            ids.push_back(row.id);
        }
        return ids;
    }
    const AppHidingListModel::Row* row(const std::string& id) const {
        for (const AppHidingListModel::Row& found : model->rows()) {
            if (found.id == id) {
                return &found;
            }
        }
        return nullptr;
    }

    // The next model draws from a provider of captured pictures and the program's icon renderer.
    virtual void makePictures() {}

    std::shared_ptr<SystemItemLedgerStore> systemItems;
    std::shared_ptr<AppIconTable> rowIcons;
    bool pictured = false;
    std::shared_ptr<CapturedImageProvider> images;
    std::shared_ptr<CustomIconRenderer> renderer;
    AppHidingListModel::Services services;
    std::shared_ptr<AppHidingListModel> model;
    std::string watched;
    // App bundles the next world has on its disk.
    std::vector<std::string> bundlesOnDisk;
    std::vector<std::string> privacyCalls;
    mutable std::map<std::string, pid_t> pids;
};

inline const AppItem kA = appItem("com.example.a", "Alpha");
inline const AppItem kB = appItem("com.example.b", "Beta");

}  // namespace ombrix
