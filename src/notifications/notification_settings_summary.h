// The one-line summary of the notification settings that the diagnostics report prints. Fixed English,
// not localised: it is the system's own output, read by people who support it.
//
// Pure; may run on any thread.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "config/app_override.h"
#include "config/notification_settings.h"

namespace ombrix {

// "Notifications: dot, system colour, cell dots on, reactions on, 0 apps muted, 0 apps show in the menu
// bar" for the defaults. `stored` is the document's notification settings (none: the defaults); the
// muted apps are the overrides whose dot is off, the apps that show in the menu bar those whose dot is
// not off and whose reaction shows them; an override without badge settings is neither.
std::string notificationSettingsSummary(const std::optional<NotificationSettings>& stored,
                                        const std::map<std::string, AppOverride>& overrides);

}  // namespace ombrix
