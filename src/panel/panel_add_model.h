// PanelAddModel: the add picker that the panel's add cell turns the panel into: the running apps with
// menu bar items and the macOS system items in the bar that are not hidden yet. Choosing a row hides that
// owner, so that it joins the panel, and the panel returns to its cells with the new cell focused.
//
// One per panel model (its `add` sub-model), which owns it; it holds its panel weakly and does nothing
// once the panel is gone. Main thread only. While the picker shows (the panel's mode is `addPicker`) the
// list follows its inputs (the catalog's apps and snapshot, the hidden sets, the removal and the ledger)
// through one observation; every opening and leaving bumps a generation, so that a refresh that comes
// late does nothing. A read-only panel (a Settings preview) neither opens the picker nor adds.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/menu_bar_catalog.h"
#include "catalog/system_item_ledger_store.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "item-rows/app_hiding_rows.h"
#include "item-rows/system_item_tile.h"
#include "menubar/os_version_flags.h"
#include "panel/app_icon_table.h"
#include "panel/panel_layout.h"
#include "platform/announcements.h"
#include "platform/application.h"
#include "platform/symbol_library.h"
#include "platform/windows.h"
#include "platform/workspace.h"
#include "runtime/image.h"
#include "runtime/observation.h"
#include "runtime/subscription.h"
#include "runtime/task.h"
#include "ui/key_press.h"

namespace ombrix {

class PanelViewModel;

// One row of the add picker.
struct AddCandidate {
    // The owner id.
    std::string id;
    std::string name;
    // 32 × 32 points; the same picture object for the same bundle path or tile.
    std::shared_ptr<const Image> icon;
    // A second line.
    std::optional<std::string> note;
    // A system item's symbol and tint; none for apps.
    std::optional<SystemItemTile> tile;

    bool operator==(const AddCandidate&) const = default;
};

class PanelAddModel {
public:
    // Required unless marked otherwise.
    struct Services {
        std::shared_ptr<MenuBarCatalog> catalog;
        std::shared_ptr<Preferences> preferences;
        std::shared_ptr<HidingController> hiding;
        // The panel's pictures of system item tiles.
        std::shared_ptr<SystemItemTile::Pictures> tilePictures;
        std::shared_ptr<Workspace> workspace;
        // The beep; may be none.
        std::shared_ptr<Application> application;
        // May be none: nothing is announced.
        std::shared_ptr<Announcements> announcements;
        // May be none: system items get plain tiles.
        std::shared_ptr<const SymbolLibrary> symbols;
        // May be none: every opening counts as a click.
        std::shared_ptr<Windows> windows;
        // From macOS 27 the system items present; may be none (none present).
        std::shared_ptr<SystemItemLedgerStore> systemItems;
        // Makes hiding one of the privacy guard's clients, or not; may be empty.
        std::function<void(bool active)> setPrivacyClient;
        std::string ownBundleID = "com.velmorn.ombrix";
        // Pixels per point of the icons.
        double scale = 2;
    };

    // The side of a row's icon as it is made, in points.
    static constexpr double kIconSide = 32;
    // Page Up and Page Down move this many rows.
    static constexpr int64_t kPageStep = 8;
    // Letters typed further apart than this (event time, seconds) start a new type-select.
    static constexpr double kTypeSelectTimeout = 1.0;
    // Rows are at least this tall, also in a small panel's list.
    static constexpr double kMinimumRowHeight = 28;

    PanelAddModel(Services services, OSVersionFlags flags, std::weak_ptr<PanelViewModel> panel);
    ~PanelAddModel();
    PanelAddModel(const PanelAddModel&) = delete;
    PanelAddModel& operator=(const PanelAddModel&) = delete;

    // ---- observed
    const std::vector<AddCandidate>& candidates() const { return candidates_.get(); }
    const std::optional<int64_t>& focusedIndex() const { return focusedIndex_.get(); }

    // ---- plain values
    int64_t observationGeneration() const { return observationGeneration_; }
    bool returnsFocusToAddCell() const { return returnsFocusToAddCell_; }
    const std::string& typeSelectBuffer() const { return typeSelectBuffer_; }

    // The panel exists and may send the person to Settings.
    bool canChooseApps() const;
    // The rows' metrics by the cell size of the panel's layout.
    PanelListMetrics listMetrics() const;

    // Opens the picker: focused on the first row when a key opened it, on none for a click.
    void showPicker();
    // Closes the picker; true when it was shown.
    bool leavePicker();
    // Hides the owner of a row, if it is still one, and goes back to the panel's cells focused on it.
    void add(const std::string& ownerID);
    // "Manage in Settings…".
    void manageInSettings();
    // Every key while the picker shows; true when it was taken.
    bool handleKeyDown(const ui::KeyPress& press);
    void setFocus(std::optional<int64_t> index);

    // The candidates as the inputs read now: apps first, in the catalog's order, then system items.
    std::vector<AddCandidate> makeCandidates() const;

private:
    std::shared_ptr<PanelViewModel> panel() const { return panel_.lock(); }
    std::vector<AddCandidate> systemCandidates() const;
    void applyCandidates(std::vector<AddCandidate> fresh);
    std::optional<std::string> focusedCandidateID() const;
    void moveFocus(int64_t step, bool wraps);
    void activateFocused();
    void typeSelect(const std::string& character, double time);
    void trackInputs();
    void readInputs() const;
    std::shared_ptr<const Image> appIcon(const std::optional<std::string>& path) const;
    std::shared_ptr<const Image> tileIcon(const SystemItemTile& tile) const;
    bool openedByKey() const;
    void beep() const;
    // Refreshes the candidates after a change of what `readInputs` read, unless the picker left or a
    // newer refresh re-armed the observation meanwhile.
    static void refresh(const std::weak_ptr<PanelViewModel>& panel, int64_t generation);

    Services services_;
    const OSVersionFlags flags_;
    const AppHidingRows::OwnerIDs owners_;
    std::weak_ptr<PanelViewModel> panel_;

    Observable<std::vector<AddCandidate>> candidates_;
    Observable<std::optional<int64_t>> focusedIndex_;
    int64_t observationGeneration_ = 0;
    bool returnsFocusToAddCell_ = false;
    std::string typeSelectBuffer_;
    std::optional<double> lastTypedAt_;
    Subscription inputObservation_;
    // The app rows' pictures by bundle path (the empty path for an owner without one), kept for the life
    // of the model, as the same apps come back every time the picker opens; the panel model that owns
    // this one lives as long as the program's panel.
    mutable AppIconTable icons_;
};

}  // namespace ombrix
