/*
 * Answers other subsystems' questions about macOS system items. It turns menu bar items into
 * recognition records, maps an owner id to its System Settings pane, picks the title of the
 * settings menu entry and opens that pane. openSettings uses settingsPane and falls back to the
 * general menu bar settings. settingsMenuTitle takes the battery check as a callback, which
 * InternalBattery can back with a value computed once.
 */
#include "settings/menubar-items/system_item_ui.h"

#include <array>
#include <utility>

#include "runtime/string_catalog.h"
#include "settings/menubar-items/menu_bar_items_settings_view.h"

namespace ombrix::SystemItemUI {

namespace {

using Style = SettingsPane::Style;

struct PaneEntry {
    std::string_view ownerID;
    Style style;
    std::string_view extensionID;
};

// Display and screen mirroring share one pane; ids absent here, such as system:now-playing, get no
// pane.
constexpr std::array<PaneEntry, 10> kPanes{{
    {"system:sound", Style::named, "com.apple.Sound-Settings.extension"},
    {"system:focus", Style::named, "com.apple.Focus-Settings.extension"},
    {"system:display", Style::displays, "com.apple.Displays-Settings.extension"},
    {"system:screen-mirroring", Style::displays, "com.apple.Displays-Settings.extension"},
    {"system:user", Style::usersGroups, "com.apple.Users-Groups-Settings.extension"},
    {"system:spotlight", Style::named, "com.apple.Spotlight-Settings.extension"},
    {"system:siri", Style::named, "com.apple.Siri-Settings.extension"},
    {"system:wifi", Style::named, "com.apple.wifi-settings-extension"},
    {"system:bluetooth", Style::named, "com.apple.BluetoothSettings"},
    {"system:battery", Style::battery, "com.apple.Battery-Settings.extension"},
}};

}  // namespace

std::vector<SystemItemUnits::Record> unitInputs(const std::vector<MenuBarItem>& items) {
    std::vector<SystemItemUnits::Record> records;
    records.reserve(items.size());
    for (const MenuBarItem& item : items) {
        records.push_back({item.id.description(), item.owner.bundleID, item.axIdentifier});
    }
    return records;
}

std::optional<SettingsPane> settingsPane(std::string_view ownerID) {
    for (const PaneEntry& entry : kPanes) {
        if (entry.ownerID == ownerID) {
            return SettingsPane{entry.style, std::string(entry.extensionID)};
        }
    }
    return std::nullopt;
}

bool hasInternalBattery(const PowerSources& sources) {
    const std::optional<PowerSources::SourceTypes> types = sources.sourceTypes();
    // When the power sources cannot be read, the Mac counts as having no internal battery.
    if (!types) {
        return false;
    }
    // An absent type compares unequal to the constant, so it is skipped.
    for (const std::optional<std::string>& type : *types) {
        if (type == PowerSources::kInternalBatteryType) {
            return true;
        }
    }
    return false;
}

bool InternalBattery::value(const PowerSources& sources) {
    // call_once fixes the answer from the first call; later calls return it even when passed other
    // sources.
    std::call_once(once_, [&] { value_ = hasInternalBattery(sources); });
    return value_;
}

std::string settingsMenuTitle(SettingsPane::Style style, std::string_view name,
                              const std::function<bool()>& hasInternalBattery) {
    switch (style) {
        case Style::named:
            break;
        case Style::displays:
            return localized("system.menu.settings.display");
        case Style::usersGroups:
            return localized("system.menu.settings.usersGroups");
        case Style::battery:
            // A missing callback counts as no internal battery, so the title falls back to the
            // energy entry.
            if (!hasInternalBattery || !hasInternalBattery()) {
                return localized("system.menu.settings.energy");
            }
            break;
    }
    // Named panes, and battery on a Mac with an internal battery, get the title with the item's
    // name filled in.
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
