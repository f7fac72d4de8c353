// A writer of one on-off field of the stored notification settings, for the Notifications tab's
// switches: each change is one edit of the panel document. Main thread.
#pragma once

#include <functional>
#include <memory>

#include "config/notification_settings.h"
#include "config/preferences.h"

namespace ombrix {

inline std::function<void(bool)> notificationFlagSetter(std::shared_ptr<Preferences> preferences,
                                                        bool NotificationSettings::*field) {
    return [preferences = std::move(preferences), field](bool on) {
        preferences->editNotificationSettings(
            [field, on](NotificationSettings& settings) { settings.*field = on; });
    };
}

}  // namespace ombrix
