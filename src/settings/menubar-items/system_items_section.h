// The System Items section of Settings › Menu Bar Items: one row per macOS system item with its switch,
// its captions and links, the row of a system item macOS removed, the line shown before any is seen, and
// the footer that says where macOS manages the rest.
//
// Values rebuilt from the observed model on every render; main thread. They change settings only
// through the model's operations; the System Settings buttons open the menu bar settings.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "menubar/os_version_flags.h"
#include "platform/application.h"
#include "platform/keyboard_layouts.h"
#include "platform/workspace.h"
#include "settings/menubar-items/app_hiding_list_model.h"
#include "ui/view.h"

namespace ombrix {

// What the section's links reach: System Settings, and the keyboard layout that names the show-all key.
struct MenuBarItemsLinks {
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<Application> application;
    // None: the key is named by its US key cap.
    std::shared_ptr<KeyboardLayouts> keyboardLayouts;

    // The button that opens the menu bar settings, titled as this macOS names the pane.
    ui::View settingsButton(const OSVersionFlags& flags) const;
};

struct SystemItemRemovalRow {
    static constexpr double kSpacing = 12;

    std::string name;
    OSVersionFlags flags;
    std::shared_ptr<const MenuBarItemsLinks> links;

    static std::string message(const std::string& name, const OSVersionFlags& flags);

    ui::View body() const;
};

struct SystemItemRowView {
    static constexpr double kSpacing = 10;
    static constexpr double kTileSide = 20;
    static constexpr double kLineSpacing = 2;
    static constexpr double kPanelLineSpacing = 6;

    std::shared_ptr<AppHidingListModel> model;
    SystemItemRows::Row row;
    std::optional<std::string> removedName;

    // Why the switch is as it is, when there is a reason.
    static std::optional<std::string> reason(const SystemItemRows::Row& row,
                                             const std::optional<std::string>& removedName);
    static std::string tooltip(const SystemItemRows::Row& row, const std::optional<std::string>& removedName);
    static std::string hint(const SystemItemRows::Row& row, const std::optional<std::string>& removedName);
    static const char* captionSymbol(SystemItemRows::Caption caption);

    ui::View body() const;
};

struct SystemItemsSection {
    static constexpr double kSpacing = 12;
    static constexpr double kEmptyPadding = 8;
    // The show-all shortcut: ⌃⌥⌘ and the H key.
    static constexpr const char* kShowAllModifiers = "\u2303\u2325\u2318";
    static constexpr uint32_t kShowAllKeyCode = 4;

    std::shared_ptr<AppHidingListModel> model;
    std::shared_ptr<const MenuBarItemsLinks> links;

    // The line shown while no system item was seen.
    static std::string emptyText(const OSVersionFlags& flags, const std::string& keyName);
    static std::string footerText(const OSVersionFlags& flags);
    // Whether the section shows at all.
    static bool isShown(const AppHidingListModel& model);

    ui::View body() const;
};

}  // namespace ombrix
