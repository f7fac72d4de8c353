// The first two sections of Settings › Notifications. `IndicatorSection` ("Menu Bar Icon") chooses what
// the chevron shows while a hidden app has a notification, what a number counts, the sign's colour, the
// effect on a new notification and whether the sign shows only briefly, with a preview of the chevron on
// a light and a dark bar. `CellDotSection` ("In the panel") switches the dots on the panel's cells.
//
// Neither keeps a setting of its own: each render reads the stored notification settings (the defaults
// when none are stored), and each change goes straight to the panel document, through `Preferences` or
// the model. Choosing another sign keeps every other stored value while its row is hidden. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "config/notification_settings.h"
#include "settings/panel-notifications/notification_settings_model.h"
#include "settings/panel-notifications/notifications_tab_services.h"
#include "ui/view.h"

namespace ombrix {

// The localised title of a sign, as the indicator picker lists it.
std::string settingsTitle(ChevronIndicator indicator);

struct IndicatorSection {
    static constexpr double kControlSpacing = 8;
    // "Show only briefly": unset reads as the default; a stored value reads clamped.
    static constexpr int64_t kDefaultBriefSeconds = 5;
    static constexpr int64_t kMinimumBriefSeconds = 3;
    static constexpr int64_t kMaximumBriefSeconds = 30;

    std::shared_ptr<NotificationSettingsModel> model;
    std::shared_ptr<const NotificationsTabServices> services;

    // The seconds the stepper shows for a stored value.
    static int64_t shownBriefSeconds(const std::optional<int64_t>& stored);
    // Stores the seconds clamped, the default as unset.
    void setBriefSeconds(int64_t seconds) const;
    // The footer for the stored settings: brief showing first, then the app's icon, else the badges.
    static std::string footer(const NotificationSettings& settings);
    // Whether the "Colour" row shows for the stored settings.
    static bool showsColor(const NotificationSettings& settings);

    ui::View body() const;
};

struct CellDotSection {
    std::shared_ptr<NotificationSettingsModel> model;

    ui::View body() const;
};

}  // namespace ombrix
