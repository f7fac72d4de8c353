// ItemContextMenuPlan: the right-click menu of a panel cell. A pure planner turns a few facts about the
// cell (`Input`) into the menu's entries, in order; `makeMenu` gathers those facts from the cell and the
// panel model and turns the entries into a platform menu whose items call the panel model, its
// sub-models and the workspace.
//
// The planner is pure and keeps nothing: apart from the localized texts its answer depends only on its
// input. `input` and `makeMenu` run on the main thread. A menu lives as long as its caller keeps it; each
// item keeps its action, and each action keeps what it captured (the panel model strongly) for exactly
// as long as its item lives. Nothing here blocks: what an item does runs when the menu has closed.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ombrix.h"
#include "item-rows/system_item_ui.h"
#include "panel/panel_cell.h"
#include "panel/panel_hidden_by.h"
#include "platform/menu.h"

namespace ombrix {

class PanelViewModel;

namespace ItemContextMenuPlan {

struct Input {
    // The cell's name: the menu's section header.
    std::string shownName;
    // The app's display name, in the open-app item.
    std::string appName;
    // The owning process's name, in the quit items.
    std::string processName;
    // The icon was proven not drawn by macOS.
    bool isUndrawn = false;
    PanelHiddenBy hiddenBy = PanelHiddenBy::person;
    bool notificationsAvailable = true;
    bool showsNotifications = true;
    bool canMoveToStart = false;
    bool canMoveToEnd = false;
    PanelSort sort = PanelSort::alphabetical;
    bool canRename = false;
    // The panel may send the person to Settings.
    bool canOpenSettings = false;
    // The owner has an app bundle on disk.
    bool hasBundle = false;
    // The owner id begins with "system:".
    bool isSystemItem = false;
    // The title of the item's own System Settings entry.
    std::optional<std::string> itemSettingsTitle;

    bool operator==(const Input&) const = default;
};

struct Action {
    enum class Kind {
        sort,
        openMenu,
        openSecondaryMenu,
        alwaysShow,
        toggleNotifications,
        moveToStart,
        moveToEnd,
        rename,
        changeIcon,
        dontShowInPanel,
        itemSettings,
        openApp,
        showInFinder,
        quit,
        forceQuit,
        settings,
    };
    Kind kind = Kind::openMenu;
    // sort only.
    PanelSort sort = PanelSort::alphabetical;

    static Action of(Kind kind) { return Action{kind, PanelSort::alphabetical}; }
    static Action sortBy(PanelSort sort) { return Action{Kind::sort, sort}; }

    bool operator==(const Action&) const = default;
};

struct Item {
    std::string title;
    Action action;
    bool isEnabled = true;
    // A second, smaller line under the title.
    std::optional<std::string> subtitle;
    // None: no check state; else shown with or without the check mark.
    std::optional<bool> isOn;
    // Stands in for the item before it while Option is held.
    bool isAlternate = false;

    bool operator==(const Item&) const = default;
};

struct Entry {
    enum class Kind { header, item, submenu, separator };
    Kind kind = Kind::separator;
    // header and submenu.
    std::string title;
    // item only.
    std::optional<Item> item;
    // submenu only.
    std::vector<Entry> entries;

    static Entry header(std::string title) { return Entry{Kind::header, std::move(title), {}, {}}; }
    static Entry of(Item item) { return Entry{Kind::item, {}, std::move(item), {}}; }
    static Entry submenu(std::string title, std::vector<Entry> entries) {
        return Entry{Kind::submenu, std::move(title), {}, std::move(entries)};
    }
    static Entry separator() { return Entry{}; }

    bool operator==(const Entry&) const = default;
};

using SettingsPane = SystemItemUI::SettingsPane;

// The whole menu of a cell.
std::vector<Entry> entries(const Input& input);
// The order group: "Move to Start", "Move to End" and the "Sort By" submenu.
std::vector<Entry> orderEntries(const Input& input);
// The System Settings pane of a "system:" owner id; none for any other id.
std::optional<SettingsPane> systemSettingsPane(std::string_view ownerID);

// The order group's work, which the panel's reorder model carries out.
class Reorder {
public:
    virtual ~Reorder() = default;
    virtual bool canMove(const PanelCell& cell, bool toEnd) const = 0;
    virtual void move(const PanelCell& cell, bool toEnd) = 0;
    virtual void setSort(PanelSort sort) = 0;
};

// Main thread. The facts of a cell of `model`; `reorder` may be none (nothing moves).
Input input(const PanelCell& cell, const PanelViewModel& model, const Reorder* reorder = nullptr);

// Main thread. A new menu for the cell, titled with its name, with `autoenablesItems` off so that each
// item's state is exactly the plan's. The caller shows it, keeps it, and reports its closing to the
// model (`contextMenuDidClose`). Without `reorder` the moves and sorts go to the panel's own reorder model.
std::shared_ptr<Menu> makeMenu(const PanelCell& cell, std::shared_ptr<PanelViewModel> model,
                               std::shared_ptr<Reorder> reorder = nullptr);

}  // namespace ItemContextMenuPlan

}  // namespace ombrix
