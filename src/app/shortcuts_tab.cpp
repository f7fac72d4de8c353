#include "app/shortcuts_tab.h"

#include "app/app_process.h"
#include "shortcuts/shortcut_controllers.h"
#include "shortcuts/shortcuts_settings_view.h"
#include "ui/form.h"

namespace ombrix {

SettingsTabViews::Maker makeShortcutsTab(std::weak_ptr<AppProcess> weak) {
    return [weak]() -> ui::View {
        const std::shared_ptr<AppProcess> process = weak.lock();
        if (!process || !process->shortcuts) {
            return ui::form({});
        }
        const ShortcutControllers& controllers = *process->shortcuts;
        const Platform& platform = process->platform;
        return ShortcutsSettingsView{
            std::make_shared<const ShortcutsSettingsServices>(ShortcutsSettingsServices{
                .panelShortcut = controllers.panel(),
                .notificationCenterShortcut = controllers.notificationCenter(),
                .hotKeys = process->hotKeys,
                .preferences = process->preferences(),
                .flags = process->osVersion,
                .recorder = {platform.symbolicHotKeys, platform.keyboardLayouts, platform.announcements,
                             process->hotKeys},
            })};
    };
}

}  // namespace ombrix
