#include "app/app_editor_outside.h"

#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/edit_key_equivalent.h"
#include "settings/settings_window_controller.h"
#include "ui/appearance_environment.h"

namespace ombrix {

std::optional<AppEditorModel::Services> AppEditorOutside::editorServices() {
    const std::shared_ptr<AppProcess> process = process_.lock();
    if (!process || !process->environment) {
        return std::nullopt;
    }
    const AppEnvironment& environment = *process->environment;
    return AppEditorModel::Services{environment.preferences(), environment.iconStore(),
                                    environment.iconRenderer(), process->platform.application,
                                    process->osVersion};
}

std::shared_ptr<Windows> AppEditorOutside::windows() {
    const std::shared_ptr<AppProcess> process = process_.lock();
    return process ? process->platform.windows : nullptr;
}

EventMonitors* AppEditorOutside::eventMonitors() {
    const std::shared_ptr<AppProcess> process = process_.lock();
    return process ? process->platform.eventMonitors.get() : nullptr;
}

std::shared_ptr<Announcements> AppEditorOutside::announcements() {
    const std::shared_ptr<AppProcess> process = process_.lock();
    return process ? process->platform.announcements : nullptr;
}

bool AppEditorOutside::fullKeyboardAccess() {
    const std::shared_ptr<AppProcess> process = process_.lock();
    return process && process->platform.appearance &&
           process->platform.appearance->displayOptions().fullKeyboardAccess;
}

ui::HostingView::Options AppEditorOutside::hosting() {
    ui::HostingView::Options options;
    if (const std::shared_ptr<AppProcess> process = process_.lock()) {
        options.windows = process->platform.windows;
        options.menus = process->platform.menus;
        options.pasteboard = process->platform.pasteboard;
        options.inputMethod = process->platform.inputMethod;
        options.symbols = process->symbols.get();
        // The popover takes the look of the Settings window it hangs from, which follows the Mac's.
        options.appearance = process->platform.appearance;
    }
    return options;
}

bool AppEditorOutside::editKeyEquivalent(const Event& event) {
    const std::shared_ptr<AppProcess> process = process_.lock();
    return process && ombrix::editKeyEquivalent(event, *process->platform.application, this);
}

void AppEditorOutside::showSafety() {
    const std::shared_ptr<AppProcess> process = process_.lock();
    if (process && process->settings.settingsWindow) {
        process->settings.settingsWindow->select(SettingsTab::safety);
    }
}

bool AppEditorOutside::isSettingsKey() {
    const std::shared_ptr<AppProcess> process = process_.lock();
    return process && process->settings.settingsWindow && process->settings.settingsWindow->isKey();
}

}  // namespace ombrix
