// SystemItemUI: what other subsystems ask of the Menu Bar Items tab about macOS system items: the
// records that recognise them, the System Settings pane of each, the title of the entry that opens it
// and the opening itself.
//
// `unitInputs`, `settingsPane` and `settingsMenuTitle` are pure and may run on any thread;
// `openSettings` runs on the main thread. `InternalBattery` guards itself.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menubar/menu_bar_item.h"
#include "menubar/system_item_units.h"
#include "platform/application.h"
#include "platform/power_sources.h"
#include "platform/workspace.h"

namespace ombrix::SystemItemUI {

// One record per item, in order, for recognising system items: the item's key text, its owner's bundle
// identifier and its Accessibility identifier.
std::vector<SystemItemUnits::Record> unitInputs(const std::vector<MenuBarItem>& items);

// How the entry that opens a system item's pane is worded: after the item itself, the Displays pane, the
// Users & Groups pane or the Battery pane.
enum class SettingsTitleKind { item, display, usersGroups, battery };

// The System Settings pane of a system item, and how the entry that opens it is worded.
struct SettingsPane {
    SettingsTitleKind titleKind = SettingsTitleKind::item;
    // The extension identifier after "x-apple.systempreferences:".
    std::string extensionID;

    bool operator==(const SettingsPane&) const = default;
};

// What System Settings pane URLs start with.
inline constexpr const char* kSystemSettingsURLPrefix = "x-apple.systempreferences:";

// The pane of an owner id ("system:sound", ...; exact ids); none for anything else.
std::optional<SettingsPane> settingsPane(std::string_view ownerID);

// Whether the Mac has a built-in battery: a power source of type "InternalBattery". Unreadable
// information counts as none.
bool hasInternalBattery(const PowerSources& sources);

// One reading of `hasInternalBattery`, kept by whoever asks it again and again: the Mac's battery does
// not come or go while the program runs, so the power sources are read once, on first use.
class InternalBattery {
public:
    bool value(const PowerSources& sources);

private:
    std::once_flag once_;
    bool value_ = false;
};

// The title of the menu entry that opens a system item's pane: "<name> Settings…", "Display Settings…",
// "Users & Groups Settings…", and for the battery its name on a Mac with a built-in battery, else
// "Energy Settings…". `hasInternalBattery` is asked only for the battery.
std::string settingsMenuTitle(SettingsTitleKind kind, std::string_view name,
                              const std::function<bool()>& hasInternalBattery);

// Opens the owner's pane; when it has none or the workspace refuses it, the menu bar settings instead.
void openSettings(std::string_view ownerID, Workspace& workspace, Application& application);

}  // namespace ombrix::SystemItemUI
