/*
 * Maps system item owner ids to System Settings panes through a fixed table and words the menu
 * entry that opens each pane. It also turns menu bar items into recognition records.
 * `openSettings` opens a pane through the workspace and falls back to the menu bar settings opener
 * of the Menu Bar Items tab. `InternalBattery` reads the power sources once and keeps the answer.
 */
#include "item-rows/system_item_ui.h"

#include <array>
#include <utility>

#include "item-rows/menu_bar_items_settings_view.h"
#include "runtime/string_catalog.h"

namespace ombrix::SystemItemUI {

namespace {

using Kind = SettingsTitleKind;

struct PaneEntry {
    std::string_view ownerID;
    Kind titleKind;
    std::string_view extensionID;
};

// Display and screen mirroring share the Displays pane. Ids not in the table, such as
// "system:now-playing", get no pane, so opening them falls back to the menu bar settings.
constexpr std::array<PaneEntry, 10> kPanes{{
    {"system:sound", Kind::item, "com.apple.Sound-Settings.extension"},
    {"system:focus", Kind::item, "com.apple.Focus-Settings.extension"},
    {"system:display", Kind::display, "com.apple.Displays-Settings.extension"},
    {"system:screen-mirroring", Kind::display, "com.apple.Displays-Settings.extension"},
    {"system:user", Kind::usersGroups, "com.apple.Users-Groups-Settings.extension"},
    {"system:spotlight", Kind::item, "com.apple.Spotlight-Settings.extension"},
    {"system:siri", Kind::item, "com.apple.Siri-Settings.extension"},
    {"system:wifi", Kind::item, "com.apple.wifi-settings-extension"},
    {"system:bluetooth", Kind::item, "com.apple.BluetoothSettings"},
    {"system:battery", Kind::battery, "com.apple.Battery-Settings.extension"},
}};

}  // namespace

std::vector<SystemItemUnits::Record> unitInputs(const std::vector<MenuBarItem>& items) {
    std::vector<SystemItemUnits::Record> records;
    records.reserve(items.size());
    for (const MenuBarItem& item : items) {
        // Each record holds, in this order, the item id's description, the owner's bundle id and
        // the Accessibility identifier.
        records.push_back({item.id.description(), item.owner.bundleID, item.axIdentifier});
    }
    return records;
}

std::optional<SettingsPane> settingsPane(std::string_view ownerID) {
    for (const PaneEntry& entry : kPanes) {
        if (entry.ownerID == ownerID) {
            return SettingsPane{entry.titleKind, std::string(entry.extensionID)};
        }
    }
    return std::nullopt;
}

bool hasInternalBattery(const PowerSources& sources) {
    const std::optional<PowerSources::SourceTypes> types = sources.sourceTypes();
    if (!types) {
        return false;
    }
    // Unreadable sources return false above, and entries without a type never match.
    for (const std::optional<std::string>& type : *types) {
        if (type == PowerSources::kInternalBatteryType) {
            return true;
        }
    }
    return false;
}

bool InternalBattery::value(const PowerSources& sources) {
    // The sources passed on the first call decide the value for good; later arguments are ignored,
    // and concurrent first callers wait for that one reading.
    std::call_once(once_, [&] { value_ = hasInternalBattery(sources); });
    return value_;
}

std::string settingsMenuTitle(SettingsTitleKind kind, std::string_view name,
                              const std::function<bool()>& hasInternalBattery) {
    switch (kind) {
        case Kind::item:
            break;
        case Kind::display:
            return localized("system.menu.settings.display");
        case Kind::usersGroups:
            return localized("system.menu.settings.usersGroups");
        case Kind::battery:
            // With no checker, or a checker that says false, the title is the energy entry;
            // otherwise the battery falls through to the item's own name.
            if (!hasInternalBattery || !hasInternalBattery()) {
                return localized("system.menu.settings.energy");
            }
            break;
    }
    return localized("system.menu.itemSettings", {std::string(name)});
}

void openSettings(std::string_view ownerID, Workspace& workspace, Application& application) {
    if (const std::optional<SettingsPane> pane = settingsPane(ownerID);
        pane && workspace.openURL(kSystemSettingsURLPrefix + pane->extensionID)) {
        return;
    }
    MenuBarItemsSettingsView::openMenuBarSettings(workspace, application);
}

}  // namespace ombrix::SystemItemUI
