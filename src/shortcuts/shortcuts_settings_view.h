// ShortcutsSettingsView: the Settings window's Shortcuts tab, a grouped form of the program's global
// shortcuts: "Safety" with the fixed ⌃⌥⌘H and its registration, "Panel" with the panel shortcut's
// recorder, and, from macOS 27 on, "Notification Center" with that shortcut's recorder.
//
// The tab keeps nothing of its own beyond two view-state values per editor (the last refusal and whether
// its recorder records); what it shows comes from the controllers, which it observes, and every change
// goes through them. While a recorder records, its controller is suspended (its hot key released) and
// resumed when recording ends, however it ends. A pending panel combination (another app holds it) is
// asked about under the panel editor; leaving it unanswered (switching tab, closing Settings) discards
// it.
//
// Main thread, like every view. The tab is built afresh each time it comes on screen.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "config/preferences.h"
#include "menubar/os_version_flags.h"
#include "shortcuts/hot_key_center.h"
#include "shortcuts/key_combo.h"
#include "shortcuts/notification_center_shortcut_controller.h"
#include "shortcuts/panel_shortcut_controller.h"
#include "shortcuts/shortcut_recorder_field.h"
#include "shortcuts/shortcut_status_line.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

struct ShortcutsSettingsServices {
    std::shared_ptr<PanelShortcutController> panelShortcut;
    std::shared_ptr<NotificationCenterShortcutController> notificationCenterShortcut;
    std::shared_ptr<HotKeyCenter> hotKeys;
    std::shared_ptr<Preferences> preferences;
    OSVersionFlags flags;
    // What the recorders and the texts need of the system (the recorders' hot-key centre included).
    ShortcutRecorderField::Services recorder;
};

struct ShortcutsSettingsView {
    std::shared_ptr<const ShortcutsSettingsServices> services;

    ui::View body() const;
};

struct PanelShortcutEditor {
    static constexpr double kSpacing = 6;
    static constexpr double kStatusSpacing = 8;

    std::shared_ptr<const ShortcutsSettingsServices> services;
    ui::State<std::optional<std::string>> refusal{};
    ui::State<bool> isRecording{false};

    ui::View body() const;

private:
    StatusLine statusLine() const;
    ui::View confirmation(const KeyCombo& pending) const;
};

struct NotificationCenterShortcutEditor {
    static constexpr double kSpacing = 6;
    static constexpr double kStatusSpacing = 8;

    std::shared_ptr<const ShortcutsSettingsServices> services;
    ui::State<std::optional<std::string>> refusal{};
    ui::State<bool> isRecording{false};

    ui::View body() const;

private:
    StatusLine statusLine() const;
};

// A shortcut that cannot be recorded: its title and detail, its keys, and its status under them.
struct ShortcutRow {
    std::string title;
    std::string detail;
    StatusLine status;
    ui::View keys;

    ui::View body() const;
};

struct ShortcutTitle {
    static constexpr double kSpacing = 2;

    std::string title;
    std::string detail;

    ui::View body() const;
};

// A status line in the callout font: the symbol in its tint beside the wrapping text.
ui::View statusLineView(const StatusLine& line);

struct KeyCap {
    static constexpr double kHorizontalPadding = 8;
    static constexpr double kVerticalPadding = 3;
    static constexpr double kCornerRadius = 6;

    KeyCombo combo;
    std::string text;  // `shortcutText` of the combination

    ui::View body() const;
};

// The row of a title, a flexible space and the keys, aligned on the first text baseline.
ui::View shortcutHeaderRow(ui::View title, ui::View keys);

}  // namespace ombrix
