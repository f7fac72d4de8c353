/*
 * Plans a panel cell's context menu as an ordered list of entries built only from an Input and
 * localized texts. entries lays out fixed sections: the name header, the open items, the
 * visibility items, the order group from orderEntries, and the rename items. Then either a system
 * item's settings tail or an app's open, reveal and quit tail follows. Small helpers build each
 * Item with its title, action, enablement, check state and subtitle.
 */
#include "panel/item_context_menu_plan.h"

#include "runtime/string_catalog.h"

namespace ombrix::ItemContextMenuPlan {

namespace {

using Kind = Action::Kind;

// isOn stays none here, so the item shows no check state.
Item item(std::string title, Kind kind, bool enabled = true) {
    Item made;
    made.title = std::move(title);
    made.action = Action::of(kind);
    made.isEnabled = enabled;
    return made;
}

// Every sort item gets a check state. Only the one matching the current sort is on.
Item sortItem(const char* title, PanelSort sort, PanelSort current) {
    Item made;
    made.title = localized(title);
    made.action = Action::sortBy(sort);
    made.isOn = sort == current;
    return made;
}

// Hidden by the person: the item stays plain and enabled. Hidden by macOS: the item is disabled
// and the subtitle says why.
Item alwaysShowItem(PanelHiddenBy hiddenBy) {
    Item made = item(localized("Always Show in Menu Bar"), Kind::alwaysShow);
    switch (hiddenBy) {
        case PanelHiddenBy::person:
            break;
        case PanelHiddenBy::personOutsideApplications:
            made.subtitle = localized("Stays hidden while Ombrix hides icons");
            break;
        case PanelHiddenBy::macOSOutsideApplications:
            made.isEnabled = false;
            made.subtitle = localized("Hidden by macOS: it runs outside Applications");
            break;
        case PanelHiddenBy::macOSSystemItem:
            made.isEnabled = false;
            made.subtitle = localized("system.menu.alwaysShow.subtitle");
            break;
    }
    return made;
}

}  // namespace

// Thin forward to SystemItemUI, so that callers of the plan need no other include.
std::optional<SettingsPane> systemSettingsPane(std::string_view ownerID) {
    return SystemItemUI::settingsPane(ownerID);
}

std::vector<Entry> orderEntries(const Input& input) {
    return {
        Entry::of(item(localized("Move to Start"), Kind::moveToStart, input.canMoveToStart)),
        Entry::of(item(localized("Move to End"), Kind::moveToEnd, input.canMoveToEnd)),
        Entry::submenu(localized("Sort By"),
                       {
                           Entry::of(sortItem("Alphabetical", PanelSort::alphabetical, input.sort)),
                           Entry::of(sortItem("Menu Bar Order", PanelSort::menuBar, input.sort)),
                           Entry::of(sortItem("Custom", PanelSort::custom, input.sort)),
                       }),
    };
}

std::vector<Entry> entries(const Input& input) {
    std::vector<Entry> plan;
    plan.push_back(Entry::header(input.shownName));
    Item openMenu = item(localized("Open Menu"), Kind::openMenu);
    // An icon macOS did not draw gets a subtitle warning that opening its menu shows every hidden
    // icon.
    if (input.isUndrawn) {
        openMenu.subtitle = localized("Shows every hidden icon to try its menu");
    }
    plan.push_back(Entry::of(std::move(openMenu)));
    plan.push_back(Entry::of(item(localized("Open Secondary Menu"), Kind::openSecondaryMenu)));
    plan.push_back(Entry::separator());
    plan.push_back(Entry::of(alwaysShowItem(input.hiddenBy)));
    // Only a system item hidden by macOS gets the option to leave the panel.
    if (input.hiddenBy == PanelHiddenBy::macOSSystemItem) {
        plan.push_back(Entry::of(item(localized("system.menu.dontShowInPanel"), Kind::dontShowInPanel)));
    }
    // System items never get the notifications toggle.
    if (input.notificationsAvailable && !input.isSystemItem) {
        Item notifications = item(localized("Show Notifications"), Kind::toggleNotifications);
        notifications.isOn = input.showsNotifications;
        plan.push_back(Entry::of(std::move(notifications)));
    }
    plan.push_back(Entry::separator());
    for (Entry& entry : orderEntries(input)) {
        plan.push_back(std::move(entry));
    }
    // Change Icon sits under Rename and also needs permission to open Settings.
    if (input.canRename && !input.isSystemItem) {
        plan.push_back(Entry::separator());
        plan.push_back(Entry::of(item(localized("names.menu.rename"), Kind::rename)));
        if (input.canOpenSettings) {
            plan.push_back(Entry::of(item(localized("names.menu.changeIcon"), Kind::changeIcon)));
        }
    }
    // System items end here with no app tail. If there is neither an item settings entry nor
    // Ombrix Settings, returning early keeps the menu from ending on a separator.
    if (input.isSystemItem) {
        if (!input.itemSettingsTitle && !input.canOpenSettings) {
            return plan;
        }
        plan.push_back(Entry::separator());
        if (input.itemSettingsTitle) {
            plan.push_back(Entry::of(item(*input.itemSettingsTitle, Kind::itemSettings)));
        }
        if (input.canOpenSettings) {
            plan.push_back(Entry::of(item(localized("Ombrix Settings\u2026"), Kind::settings)));
        }
        return plan;
    }
    plan.push_back(Entry::separator());
    // Open and Show in Finder are disabled when the owner has no bundle, but Quit is always
    // enabled.
    plan.push_back(Entry::of(item(localized("Open %@", {input.appName}), Kind::openApp, input.hasBundle)));
    plan.push_back(Entry::of(item(localized("Show in Finder"), Kind::showInFinder, input.hasBundle)));
    plan.push_back(Entry::of(item(localized("Quit %@", {input.processName}), Kind::quit)));
    // Force Quit directly follows Quit, so as an alternate it replaces Quit while Option is held.
    Item forceQuit = item(localized("Force Quit %@", {input.processName}), Kind::forceQuit);
    forceQuit.isAlternate = true;
    plan.push_back(Entry::of(std::move(forceQuit)));
    if (input.canOpenSettings) {
        plan.push_back(Entry::separator());
        plan.push_back(Entry::of(item(localized("Ombrix Settings\u2026"), Kind::settings)));
    }
    return plan;
}

}  // namespace ombrix::ItemContextMenuPlan
