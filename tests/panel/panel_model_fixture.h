// The panel model over the hiding controller's fixture: a simulated Mac with scripted bar readings, the
// controller with its mechanism double, and an icon opener that answers from a script.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "notifications/notification_monitor.h"
#include "panel/panel_view_model.h"
#include "pictures/item_image_provider.h"

namespace ombrix {

// Records each opened item as its ID description, in call order. Each open is answered with the
// next scripted outcome, or with a default `OpenOutcome` once the script is empty.
class ScriptedOpener final : public PanelViewModel::Opener {
public:
    // The action and the flag are ignored. For example, with two outcomes scripted, a third open
    // gets a default outcome.
    Task<PanelViewModel::OpenOutcome> open(MenuBarItem item, PanelViewModel::OpenAction, bool) override {
        opened.push_back(item.id.description());
        PanelViewModel::OpenOutcome outcome;
        if (!outcomes.empty()) {
            outcome = outcomes.front();
            outcomes.pop_front();
        }
        co_return outcome;
    }
    // Every item whose owner's bundle ID is exactly "com.apple.controlcenter" maps to
    // "system:sound", whichever control center item it is. Every other item is not a system item.
    std::optional<std::string> systemItemID(const MenuBarItem& item) const override {
        return item.owner.bundleID == "com.apple.controlcenter" ? std::optional<std::string>("system:sound")
                                                                : std::nullopt;
    }
    std::optional<std::string> undrawnTooltip(const MenuBarItem&) const override { return std::nullopt; }

    // Outcomes are used front first, and each one only once.
    std::deque<PanelViewModel::OpenOutcome> outcomes;
    std::vector<std::string> opened;
};

// Adds the panel model, its doubles and its services on top of the hiding controller's world.
class PanelModelTest : public HidingControllerTest {
public:
    // A world of `version` running `apps`, with the controller and the model built over it.
    void makeModel(OSVersion version, const WorldBuilder& builder) {
        // `make` builds the world, controller, catalog, preferences, `running` and `osVersion`
        // that the services below read.
        make(version, builder);
        Platform platform = world->platform();
        // Each call makes fresh doubles and a fresh model, so a second `makeModel` in the same
        // test replaces everything from the first.
        notifications = std::make_shared<NotificationMonitor>();
        opener = std::make_shared<ScriptedOpener>();
        barOrder = std::make_shared<BarOrderMemory>(platform.standardDefaults);
        PanelViewModel::Services services;
        services.catalog = catalog;
        services.hiding = controller;
        services.preferences = preferences;
        services.opener = opener;
        services.images = std::make_shared<AppIconImageProvider>(platform.workspace);
        services.barOrder = barOrder;
        services.renderer =
            std::make_shared<CustomIconRenderer>(CustomIconRenderer::Services::from(platform));
        services.tilePictures = std::make_shared<SystemItemTile::Pictures>();
        services.appInfos = std::make_shared<PanelOwners::AppInfoCache>();
        services.workspace = platform.workspace;
        services.application = platform.application;
        services.processes = platform.processes;
        services.symbols = platform.symbols;
        services.notifications = notifications;
        // The ledger store and the bar order memory both keep their data in the platform's
        // standard defaults.
        systemItems = std::make_shared<SystemItemLedgerStore>(platform.standardDefaults);
        services.systemItems = systemItems;
        services.running = running;
        services.appearance = platform.appearance;
        services.announcements = platform.announcements;
        // Runs after every default is set, so it can replace any service. `adjustServices` stays
        // set across later `makeModel` calls.
        if (adjustServices) {
            adjustServices(services);
        }
        model = PanelViewModel::make(services, *osVersion);
        // Lets the model's start-up work finish before the test reads it.
        runUntilIdle();
    }
    // `count` running agent apps "<name> 00" … ("com.example.<name>00" …), all hidden, in the main layout
    // as `layout` edits it, with or without the add cell.
    void makeHiddenApps(const std::string& name, int count, const std::function<void(LayoutChoice&)>& layout,
                        bool showsAdd = false) {
        WorldBuilder builder;
        builder.display(1000, 800);
        std::set<std::string> hidden;
        // For example, name "page" with count 3 gives com.example.page00…page02, named "page 00"…;
        // the two-digit padding keeps the set's sorted order numeric up to 100 apps.
        for (int i = 0; i < count; ++i) {
            const std::string id = fmt::format("com.example.{}{:02}", name, i);
            builder.app(AppBuilder(id, fmt::format("{} {:02}", name, i)).agent().items(1));
            hidden.insert(id);
        }
        makeModel({26, 4}, builder);
        // These are set after the model exists, so the model receives them as changes. The layout
        // is edited before the owners are hidden.
        preferences->setShowsAddCell(showsAdd);
        preferences->editMainLayout(layout);
        preferences->setHiddenOwnerIDs(hidden);
        std::vector<MenuBarItem> items;
        // Items follow the set, so they come in sorted ID order, each at index 0 and x 100.
        for (const std::string& id : hidden) {
            items.push_back(item(id));
        }
        publish(items);
    }
    // Asks the catalog for a reading of `items`, published in later turns.
    void publishLater(std::vector<MenuBarItem> items) {
        // Queues the reading and asks for a scan. Nothing is published until the event loop runs.
        readings->script.push_back(reading(std::move(items)));
        catalog->requestScan("test", false);
    }
    void publish(std::vector<MenuBarItem> items) {
        publishLater(std::move(items));
        runUntilIdle();
    }
    // Below macOS 27: the person hides Sound, and the bar shows it alone; answers its item.
    MenuBarItem publishHiddenSound() {
        // Sound is owned by control center at index 0, x 700, so `ScriptedOpener::systemItemID`
        // maps it to "system:sound", the ID hidden below.
        MenuBarItem sound = catalogItem("com.apple.controlcenter", pid("com.apple.controlcenter"), 0, 700.0);
        sound.axIdentifier = "com.apple.menuextra.sound";
        sound.id.discriminator = "id:com.apple.menuextra.sound";
        preferences->setHiddenSystemItemIDs({"system:sound"});
        MenuBarSnapshot snapshot = reading({sound});
        // Gives the Sound unit window ID 42 in this one snapshot.
        snapshot.unitWindowIDs["system:sound"] = 42;
        readings->script.push_back(snapshot);
        catalog->requestScan("test", false);
        runUntilIdle();
        return sound;
    }
    // Dereferences without a check, so the bundle ID must already be running in the world.
    pid_t pid(const std::string& bundleID) const { return *world->pidOf(bundleID); }
    MenuBarItem item(const std::string& bundleID, int64_t index = 0, std::optional<double> x = 100.0,
                     InstallLocation location = InstallLocation::applications) const {
        return catalogItem(bundleID, pid(bundleID), index, x, location);
    }
    std::vector<std::string> cellKeys() const {
        std::vector<std::string> keys;
        // Keys follow `orderedCells`, the model's full order, not only the cells on screen.
        for (const PanelViewModel::Cell& cell : model->orderedCells()) {
            keys.push_back(cell.id.description());
        }
        return keys;
    }

    std::shared_ptr<NotificationMonitor> notifications;
    std::shared_ptr<ScriptedOpener> opener;
    std::shared_ptr<BarOrderMemory> barOrder;
    std::shared_ptr<SystemItemLedgerStore> systemItems;
    std::shared_ptr<PanelViewModel> model;
    // Run on the services before each model is made.
    std::function<void(PanelViewModel::Services&)> adjustServices;
};

}  // namespace ombrix
