/*
 * Makes the Shortcuts tab's maker: on each build it asks for the shortcut controllers, shows an
 * empty form while there are none, and otherwise builds the settings view over a fresh read-only
 * bundle of services.
 */
#include "app/shortcuts_tab.h"

#include "shortcuts/shortcut_controllers.h"
#include "shortcuts/shortcuts_settings_view.h"
#include "ui/form.h"

namespace ombrix {

SettingsTabViews::Maker makeShortcutsTab(ShortcutsTabInputs tab) {
    return [tab = std::move(tab)]() -> ui::View {
        // Asked at each build, so a tab shown after the graph starts gets the controllers.
        const std::shared_ptr<ShortcutControllers> controllers = tab.shortcuts();
        if (!controllers) {
            return ui::form({});
        }
        return ShortcutsSettingsView{
            std::make_shared<const ShortcutsSettingsServices>(ShortcutsSettingsServices{
                .panelShortcut = controllers->panel(),
                .notificationCenterShortcut = controllers->notificationCenter(),
                .hotKeys = tab.hotKeys,
                .preferences = tab.preferences(),
                .flags = tab.flags,
                .recorder = {tab.symbolicHotKeys, tab.keyboardLayouts, tab.announcements, tab.hotKeys},
            })};
    };
}

}  // namespace ombrix
