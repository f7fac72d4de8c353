// NotificationsSettingsView: the Settings window's Notifications tab. One grouped form of the indicator
// section, the panel's dot section and the app list, all over the tab's own `NotificationSettingsModel`.
//
// The model is made from the object graph: when the tab comes on screen if the graph exists, else by a
// task of the tab that tries again every 0.25 s on the continuous clock until the model exists or the tab
// goes away. Until then the tab is empty and clear. The first model made stays as long as the tab's view
// state. Main thread.
#pragma once

#include <memory>

#include "runtime/clock.h"
#include "runtime/task.h"
#include "settings/panel-notifications/notification_settings_model.h"
#include "settings/panel-notifications/notifications_tab_services.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

struct NotificationsSettingsView {
    static constexpr Duration kRetryInterval = milliseconds(250);

    std::shared_ptr<const NotificationsTabServices> services;
    ui::State<std::shared_ptr<NotificationSettingsModel>> model{nullptr};

    // Makes the model when there is none and the graph exists.
    void ensureModel() const;
    // Tries again every `kRetryInterval` until the model exists or the task is cancelled.
    static Task<void> awaitModel(NotificationsSettingsView view);

    ui::View body() const;
};

}  // namespace ombrix
