// NotificationAppsSection: the "Apps" section of Settings › Notifications. Two switches that apply to
// every app (pause reactions; quiet while a display is mirrored), then one row per listed app in which
// the person chooses what the app's notifications do and, when its own icon shows, for how long. Apps
// whose notifications Ombrix cannot see (running without a Dock tile) and that are not switched off wait
// in a closed group of their own; with no app listed the section offers Menu Bar Items instead. The
// footer explains the effects and opens the system's notification settings.
//
// The section reads the model's rows and the stored notification settings at every render and keeps one
// state of its own: whether the group is open, which survives re-renders. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "settings/panel-notifications/notification_settings_model.h"
#include "settings/settings_window_controller.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

struct NotificationAppsSection {
    static constexpr double kFooterSpacing = 6;
    static constexpr const char* kNotificationSettingsURL =
        "x-apple.systempreferences:com.apple.Notifications-Settings.extension";

    std::shared_ptr<NotificationSettingsModel> model;
    // Where "Choose Apps…" switches to the Menu Bar Items tab.
    std::weak_ptr<SettingsWindowController> settingsWindow;
    ui::State<bool> showsUnreadable{false};

    // The rows of the main list: those with a Dock tile or not running, and those switched off.
    static std::vector<NotificationSettingsModel::Row> mainRows(
        const std::vector<NotificationSettingsModel::Row>& rows);
    // The rest: running without a Dock tile and not switched off.
    static std::vector<NotificationSettingsModel::Row> unreadableRows(
        const std::vector<NotificationSettingsModel::Row>& rows);

    ui::View body() const;
};

struct NotificationAppRow {
    static constexpr double kSpacing = 6;
    static constexpr double kLineSpacing = 10;
    static constexpr double kTextSpacing = 1;
    static constexpr double kMinimumGap = 8;
    static constexpr double kSecondsIndent = 30;
    static constexpr double kSecondsSpacing = 8;
    static constexpr int64_t kSecondsStep = 5;

    std::shared_ptr<NotificationSettingsModel> model;
    NotificationSettingsModel::Row row;

    // The line under the app's name: what Ombrix can see, whether it has notifications, and from macOS 27
    // whether its icon can show by itself, joined by " · ".
    static std::string statusLine(const NotificationSettingsModel::Row& row, const OSVersionFlags& flags);
    // Stores the seconds clamped to 5...60, the default 30 as unset.
    void setRevealSeconds(int64_t seconds) const;

    ui::View body() const;
};

}  // namespace ombrix
