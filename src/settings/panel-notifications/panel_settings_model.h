// PanelSettingsModel: the model behind Settings › Panel. It publishes the order list's rows (one per
// owner waiting in the main panel, in the order the panel shows them) and `previewSlotCount`, the cells
// the main panel would show now, from which the layout section plans its preview; and it carries the
// tab's writes: the main panel's layout, sort and custom order, taking an owner out of the panel, and
// the add cell.
//
// The model reads and edits only the panel document's record "main" (besides the document's own layout
// and add cell). Every write goes through `Preferences`, which edits, normalises and saves the document;
// the model then rebuilds from what `Preferences` holds and starts a new observation cycle.
//
// Owner and thread. The Panel tab makes one when it first shows while the object graph exists, and keeps
// it while its view lives. Main thread only: the model, its writes, its rebuilds and its picture caches.
//
// Keeping current. After every rebuild the model tracks its inputs once (the document, the catalog's
// apps and the remembered bar order; below macOS 27 the catalog's reading; from 27 what the system item
// count reads and the controller's hidden unit count) and numbers that cycle. The first change starts one
// main-loop job holding the model weakly and the cycle's number; the job rebuilds only when no newer
// cycle started meanwhile. So a burst of changes costs one rebuild, and a write (which rebuilds at once
// and starts a new cycle) costs one too. Nothing registered must be removed: a cycle ends by itself.
// `rows` and `previewSlotCount` change, and notify, only when their values do.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/menu_bar_catalog.h"
#include "catalog/system_item_ledger_store.h"
#include "config/bar_order_memory.h"
#include "config/layout_choice.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "item-rows/system_item_tile.h"
#include "menubar/os_version_flags.h"
#include "panel/app_icon_table.h"
#include "panel/panel_grid_plan.h"
#include "panel/panel_owners.h"
#include "platform/application.h"
#include "platform/file_system.h"
#include "platform/symbol_library.h"
#include "platform/workspace.h"
#include "runtime/image.h"
#include "runtime/observation.h"
#include "settings/theme/theme_settings_model.h"

namespace ombrix {

class PanelSettingsModel : public std::enable_shared_from_this<PanelSettingsModel> {
public:
    // The side, in points, of a row's picture.
    static constexpr double kIconSide = 20;

    struct Row {
        // The owner identifier.
        std::string id;
        // What the panel calls the owner (the person's label when there is one).
        std::string name;
        // The owner's own name, only when it differs from `name`.
        std::optional<std::string> realName;
        // Compared as an object: the caches hand out one picture per path or tile.
        std::shared_ptr<const Image> icon;
        // The owner's app runs now; a system item without a catalog app counts as running.
        bool isRunning = false;
        // The panel is sorted by menu bar order and the remembered bar order has not seen this owner.
        bool isPositionUnknown = false;

        bool operator==(const Row&) const = default;
    };

    enum class MoveStep { up, down, top, bottom };

    // What the model reads and writes, from the object graph.
    struct Services {
        std::shared_ptr<Preferences> preferences;
        std::shared_ptr<MenuBarCatalog> catalog;
        std::shared_ptr<HidingController> hiding;
        std::shared_ptr<BarOrderMemory> barOrder;
        // The ledger of system items seen; without it no macOS 27 system item is counted.
        std::shared_ptr<SystemItemLedgerStore> systemItems;
        // The program's one set of system item tile pictures, which the panel shares.
        std::shared_ptr<SystemItemTile::Pictures> tilePictures;
        // The program's one cache of owner names, which the panel shares.
        std::shared_ptr<PanelOwners::AppInfoCache> appInfos;
        // The order list's pictures of app bundles by path, kept by whoever makes the model each time the
        // tab shows, so that a model made later finds the pictures an earlier one made.
        std::shared_ptr<AppIconTable> rowIcons;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<FileSystem> fileSystem;
        std::shared_ptr<SymbolLibrary> symbols;
        // The beep of a refused move.
        std::shared_ptr<Application> application;
        // The privacy guard's hiding client, held by the hiding controller: active or not.
        std::function<void(bool active)> setPrivacyClient;
        double scale = 2;
        // Makes the Theme section's model, once; empty: the tab has no theme section.
        std::function<std::shared_ptr<ThemeSettingsModel>()> makeThemeSettings;
    };

    // The model, rebuilt once and observing.
    static std::shared_ptr<PanelSettingsModel> make(Services services, OSVersionFlags flags);
    PanelSettingsModel(Services services, OSVersionFlags flags);
    PanelSettingsModel(const PanelSettingsModel&) = delete;
    PanelSettingsModel& operator=(const PanelSettingsModel&) = delete;

    const std::shared_ptr<Preferences>& preferences() const { return services_.preferences; }
    const OSVersionFlags& flags() const { return flags_; }
    const std::vector<Row>& rows() const { return rows_.get(); }
    int64_t previewSlotCount() const { return previewSlotCount_.get(); }
    // The number of the observation cycle in force; not observable.
    int64_t observationGeneration() const { return observationGeneration_; }
    // The Theme section's model, made with this model and kept as long; none without a maker.
    const std::shared_ptr<ThemeSettingsModel>& themeSettings() const { return themeSettings_; }

    // The main panel's plan for `previewSlotCount` cells, without a search band or a screen's limit.
    PanelGridPlan previewPlan() const;
    // The automatic grid for `previewSlotCount` cells, which seeds a custom size.
    GridShape automaticShape() const;
    // The same for any count and layout.
    static PanelGridPlan previewPlan(int64_t count, const LayoutChoice& layout);
    static GridShape automaticShape(int64_t count);

    // The layout writers: each changes the main panel's own layout when it has one, else the document's.
    void setStyle(PanelStyle style);
    void setOverflow(PanelOverflow overflow);
    void setPageAxis(PanelAxis axis);
    void setCellSize(PanelCellSize size);
    // None: the automatic size; a shape is stored with each side clamped to 1...8.
    void setFixedGrid(std::optional<GridShape> shape);
    // The stored sort again writes nothing; `custom` keeps the order the list shows.
    void setSort(PanelSort sort);
    // A drag of the rows at `offsets` to the gap `destination`; the main panel's sort becomes custom. An
    // unchanged order stores nothing.
    void move(const std::set<int64_t>& offsets, int64_t destination);
    bool canMove(const std::string& id, MoveStep step) const;
    // Beeps when `canMove` refuses.
    void move(const std::string& id, MoveStep step);
    // Shows a hidden owner in the menu bar again; nothing for an owner that is not hidden.
    void removeFromPanel(const std::string& id);
    void setShowsAddCell(bool shows);

    void rebuild();
    // The row picture of an app at `path`, once per path for the life of the program: the file's icon,
    // or the generic application icon for an empty path or one where nothing exists.
    std::shared_ptr<const Image> appIcon(const std::string& path) const;

    // The document's sort for the main panel, `alphabetical` without a main record; an observed read.
    PanelSort storedSort() const;
    // The layout in force for the main panel (its own, else the document's); an observed read.
    LayoutChoice layoutInForce() const;

private:
    void editLayout(const std::function<void(LayoutChoice&)>& change);
    void storeOrder(const std::vector<std::string>& ids);
    std::vector<std::string> rowIDs() const;
    // The macOS 27 system items the panel shows as cells now; 0 below 27.
    int64_t systemItemSlotCount() const;
    int64_t countPreviewSlots(const std::vector<std::string>& entries,
                              const std::map<std::string, MenuBarCatalog::CatalogApp>& apps) const;
    void writeDone();
    void startObserving();
    void trackInputs() const;
    void rebuildIfCurrent(int64_t generation);

    Services services_;
    OSVersionFlags flags_;
    Observable<std::vector<Row>> rows_;
    Observable<int64_t> previewSlotCount_{0};
    std::shared_ptr<ThemeSettingsModel> themeSettings_;
    int64_t observationGeneration_ = 0;
};

}  // namespace ombrix
