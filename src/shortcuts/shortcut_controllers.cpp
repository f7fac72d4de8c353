#include "shortcuts/shortcut_controllers.h"

#include "runtime/main_thread.h"
#include "shortcuts/notification_center_shortcut_controller.h"
#include "shortcuts/panel_shortcut_controller.h"

namespace ombrix {

void ShortcutControllers::make(const std::shared_ptr<Preferences>& preferences,
                               const std::shared_ptr<HotKeyCenter>& hotKeys) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (panel_) {
        return;
    }
    panel_ = PanelShortcutController::make(preferences, hotKeys);
    notificationCenter_ = NotificationCenterShortcutController::make(preferences, hotKeys, panel_);
}

}  // namespace ombrix
