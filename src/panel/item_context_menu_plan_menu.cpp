// The context menu of a panel cell as a platform menu: the facts gathered from the cell and its panel,
// and each planned entry turned into a menu item whose action calls the panel model.
#include "menubar/curated_owners.h"
#include "panel/item_context_menu_plan.h"

#include "panel/panel_reorder_model.h"
#include "panel/panel_view_model.h"

namespace ombrix::ItemContextMenuPlan {

namespace {

// The context menu's open waits this long, so that the menu has gone before the icon is pressed.
constexpr double kOpenDelay = 0.15;

// A system owner is one whose id starts with the system unit prefix.
bool isSystemOwner(const std::string& ownerID) {
    return ownerID.starts_with(SystemItemUnits::kUnitIDPrefix);
}

// What an item does, with what it captured when the menu was made.
std::function<void()> handler(const Action& action, const PanelCell& cell,
                              const std::shared_ptr<PanelViewModel>& model,
                              const std::shared_ptr<Reorder>& reorder, bool showsNotifications) {
    using Kind = Action::Kind;
    // Each returned closure holds the model strongly and copies the ids or cell it needs, so the
    // action still works after the panel has changed.
    switch (action.kind) {
        case Kind::openMenu:
        case Kind::openSecondaryMenu: {
            // Both open kinds share one path, with only the primary or secondary action differing.
            // The open waits 0.15 seconds.
            const PanelViewModel::OpenAction open = action.kind == Kind::openMenu
                                                        ? PanelViewModel::OpenAction::primary
                                                        : PanelViewModel::OpenAction::secondary;
            return
                [model, item = cell.item, open] { model->openItemFromMenu(item, open, seconds(kOpenDelay)); };
        }
        case Kind::alwaysShow:
            return [model, ownerID = cell.ownerID] { model->alwaysShow(ownerID); };
        case Kind::toggleNotifications:
            // The toggle writes the negation of the state captured when the menu was built, which
            // is the state its check mark showed.
            return [model, ownerID = cell.ownerID, showsNotifications] {
                model->setShowsNotifications(ownerID, !showsNotifications);
            };
        case Kind::moveToStart:
        case Kind::moveToEnd:
            // The cell is copied into the closure. With no reorder the move does nothing.
            return [reorder, cell, toEnd = action.kind == Kind::moveToEnd] {
                if (reorder) {
                    reorder->move(cell, toEnd);
                }
            };
        case Kind::sort:
            // Without a reorder a sort beeps, except in a read-only panel, where it stays silent.
            return [model, reorder, sort = action.sort] {
                if (reorder) {
                    reorder->setSort(sort);
                } else if (!model->isReadOnly()) {
                    model->beep();
                }
            };
        case Kind::rename:
            return [model, cell] {
                // The model may have no renaming support, in which case Rename does nothing.
                if (PanelRenaming* rename = model->rename()) {
                    rename->begin(cell);
                }
            };
        case Kind::changeIcon:
            return [model, cell] { model->changeIcon(cell); };
        case Kind::dontShowInPanel:
            return [model, ownerID = cell.ownerID] { model->excludeFromPanel(ownerID); };
        case Kind::itemSettings:
            return [model, ownerID = cell.ownerID] { model->openItemSettings(ownerID); };
        case Kind::openApp:
            return [model, cell] { model->openApp(cell); };
        case Kind::showInFinder:
            return [model, cell] { model->showInFinder(cell); };
        case Kind::quit:
        case Kind::forceQuit:
            return [model, item = cell.item, force = action.kind == Kind::forceQuit] {
                model->quit(item, force);
            };
        case Kind::settings:
            return [model] {
                model->openSettings(PanelViewModel::SettingsDestination::of(
                    PanelViewModel::SettingsDestination::Kind::settings));
            };
    }
    return {};
}

// Builds a platform menu from planned entries, recursing for submenus. Every item gets its handler
// with the same cell, model, reorder and notification state.
std::shared_ptr<Menu> menuOf(const std::string& title, const std::vector<Entry>& planned,
                             const PanelCell& cell, const std::shared_ptr<PanelViewModel>& model,
                             const std::shared_ptr<Reorder>& reorder, bool showsNotifications) {
    std::shared_ptr<Menu> menu = Menu::make(title);
    // With auto-enabling off, each item's enabled flag is exactly the plan's isEnabled.
    menu->autoenablesItems = false;
    for (const Entry& entry : planned) {
        switch (entry.kind) {
            case Entry::Kind::header:
                menu->addItem(MenuItem::sectionHeader(entry.title));
                break;
            case Entry::Kind::separator:
                menu->addItem(MenuItem::separator());
                break;
            case Entry::Kind::submenu: {
                // The submenu's holder item has no action of its own. Its entries carry the
                // handlers.
                std::shared_ptr<MenuItem> holder = MenuItem::make(entry.title);
                holder->submenu =
                    menuOf(entry.title, entry.entries, cell, model, reorder, showsNotifications);
                menu->addItem(std::move(holder));
                break;
            }
            case Entry::Kind::item: {
                const Item& wanted = *entry.item;
                std::shared_ptr<MenuItem> made = MenuItem::make(
                    wanted.title, handler(wanted.action, cell, model, reorder, showsNotifications));
                made->isEnabled = wanted.isEnabled;
                made->subtitle = wanted.subtitle;
                // An item without isOn keeps the menu item's default state, so no check mark is
                // shown.
                if (wanted.isOn) {
                    made->state = *wanted.isOn ? ControlState::on : ControlState::off;
                }
                // The Option mask makes the platform show this item in place of the previous one
                // while Option is held.
                if (wanted.isAlternate) {
                    made->isAlternate = true;
                    made->keyEquivalentModifierMask = ModifierFlag::option;
                }
                menu->addItem(std::move(made));
                break;
            }
        }
    }
    return menu;
}

}  // namespace

// Gathers the plan's facts from the cell, the panel model and the optional reorder.
Input input(const PanelCell& cell, const PanelViewModel& model, const Reorder* reorder) {
    const AppIdentity& owner = cell.item.owner;
    const bool isSystemItem = isSystemOwner(cell.ownerID);
    Input made;
    made.shownName = cell.name;
    made.appName = CuratedOwners::displayName(owner.bundleID, owner.parentName, owner.name);
    made.processName = owner.name;
    made.isUndrawn = cell.undrawnNote.has_value();
    // Collateral cells are hidden by macOS. Others are hidden by the person, and a cell that
    // cannot be revealed is marked as outside Applications.
    if (cell.isCollateral) {
        made.hiddenBy =
            isSystemItem ? PanelHiddenBy::macOSSystemItem : PanelHiddenBy::macOSOutsideApplications;
    } else {
        made.hiddenBy = cell.canReveal ? PanelHiddenBy::person : PanelHiddenBy::personOutsideApplications;
    }
    made.notificationsAvailable = true;
    made.showsNotifications = model.showsNotifications(cell.ownerID);
    // Without a reorder both moves stay false, so both move items are disabled.
    if (reorder) {
        made.canMoveToStart = reorder->canMove(cell, false);
        made.canMoveToEnd = reorder->canMove(cell, true);
    }
    // The sort comes from this panel's group in the config, or alphabetical when the group is
    // missing.
    const std::optional<Ombrix> group = model.config().ombrix(model.ombrixID());
    made.sort = group ? group->sort : PanelSort::alphabetical;
    made.canRename = cell.canRename;
    made.canOpenSettings = model.canChooseApps();
    made.hasBundle = PanelViewModel::appBundleURL(cell.item).has_value();
    made.isSystemItem = isSystemItem;
    // Only a system owner with a known settings pane gets an item settings title. The battery
    // check is passed as a closure for the title builder to call.
    if (isSystemItem) {
        if (const std::optional<SettingsPane> pane = systemSettingsPane(cell.ownerID)) {
            made.itemSettingsTitle = SystemItemUI::settingsMenuTitle(
                pane->titleKind, cell.appName, [&model] { return model.hasInternalBattery(); });
        }
    }
    return made;
}

namespace {

// The panel's own reorder model behind the menu's moves and sorts, held weakly: the menu may outlive a
// rebuild of the panel.
class PanelReorder final : public Reorder {
public:
    // The reorder model is held weakly, so the menu does not keep an old panel's reorder model
    // alive.
    explicit PanelReorder(std::weak_ptr<PanelReorderModel> model) : model_(std::move(model)) {}

    // An expired model answers false, which disables both move items.
    bool canMove(const PanelCell& cell, bool toEnd) const override {
        const std::shared_ptr<PanelReorderModel> model = model_.lock();
        return model && model->canMove(cell, step(toEnd));
    }
    void move(const PanelCell& cell, bool toEnd) override {
        if (const std::shared_ptr<PanelReorderModel> model = model_.lock())
            model->move(cell.ownerID, step(toEnd));
    }
    void setSort(PanelSort sort) override {
        if (const std::shared_ptr<PanelReorderModel> model = model_.lock())
            model->setSort(sort);
    }

private:
    static PanelReorderModel::Step step(bool toEnd) {
        return toEnd ? PanelReorderModel::Step::toEnd : PanelReorderModel::Step::toStart;
    }

    std::weak_ptr<PanelReorderModel> model_;
};

}  // namespace

std::shared_ptr<Menu> makeMenu(const PanelCell& cell, std::shared_ptr<PanelViewModel> model,
                               std::shared_ptr<Reorder> reorder) {
    // With no reorder given, the menu uses the panel's own reorder model through PanelReorder.
    if (!reorder)
        reorder = std::make_shared<PanelReorder>(model->reorder().weak_from_this());
    // The same reorder both decides which moves are enabled and carries them out, so enablement
    // and actions stay consistent.
    const Input facts = input(cell, *model, reorder.get());
    // The menu is titled with the cell's name. The notification state from the facts is passed so
    // that the toggle flips what the menu shows.
    return menuOf(cell.name, entries(facts), cell, model, reorder, facts.showsNotifications);
}

}  // namespace ombrix::ItemContextMenuPlan
