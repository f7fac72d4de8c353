/*
 * Members initialise in declaration order: the panel controller is made first, because
 * Notification Center's controller takes it to keep clear of the panel's combinations; both share
 * one preferences object and one registry.
 */
#include "shortcuts/shortcut_controllers.h"

#include <utility>

#include "runtime/main_thread.h"
#include "shortcuts/notification_center_shortcut_controller.h"
#include "shortcuts/panel_shortcut_controller.h"

namespace ombrix {

ShortcutControllers::ShortcutControllers(const std::shared_ptr<Preferences>& preferences,
                                         const std::shared_ptr<HotKeyCenter>& hotKeys, Handlers handlers)
    : panel_(PanelShortcutController::make(preferences, hotKeys, std::move(handlers.panel))),
      notificationCenter_(NotificationCenterShortcutController::make(
          preferences, hotKeys, panel_, std::move(handlers.notificationCenter))) {
    OMBRIX_ASSERT_MAIN_THREAD();
}

}  // namespace ombrix
