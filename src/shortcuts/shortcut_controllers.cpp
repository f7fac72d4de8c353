#include "shortcuts/shortcut_controllers.h"

#include <utility>

#include "runtime/main_thread.h"
#include "shortcuts/notification_center_shortcut_controller.h"
#include "shortcuts/panel_shortcut_controller.h"

namespace ombrix {

ShortcutControllers::ShortcutControllers(const std::shared_ptr<Preferences>& preferences,
                                         const std::shared_ptr<HotKeyCenter>& hotKeys, Handlers handlers)
    : panel_(PanelShortcutController::make(preferences, hotKeys)),
      notificationCenter_(NotificationCenterShortcutController::make(preferences, hotKeys, panel_)) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (handlers.panel) {
        panel_->setHandler(std::move(handlers.panel));
    }
    if (handlers.notificationCenter) {
        notificationCenter_->setHandler(std::move(handlers.notificationCenter));
    }
}

}  // namespace ombrix
