/*
 * Answers the editor popover's questions by reading the Services it was built with: the platform's
 * handles are returned as they are, while the editor services and the Settings window are looked
 * up again on each call, so answers follow whether the graph or the window exists yet.
 */
#include "app/app_editor_outside.h"

#include "app/edit_key_equivalent.h"
#include "settings/settings_window_controller.h"
#include "ui/appearance_environment.h"

namespace ombrix {

std::optional<AppEditorModel::Services> AppEditorOutside::editorServices() {
    return services_.editorServices();
}

std::shared_ptr<Windows> AppEditorOutside::windows() {
    return services_.platform.windows;
}

EventMonitors* AppEditorOutside::eventMonitors() {
    return services_.platform.eventMonitors.get();
}

std::shared_ptr<Announcements> AppEditorOutside::announcements() {
    return services_.platform.announcements;
}

// Without an appearance source this answers false, the same as Full Keyboard Access being off.
bool AppEditorOutside::fullKeyboardAccess() {
    return services_.platform.appearance &&
           services_.platform.appearance->displayOptions().fullKeyboardAccess;
}

// Only these fields are set; every other option keeps its default.
ui::HostingView::Options AppEditorOutside::hosting() {
    const Platform& platform = services_.platform;
    ui::HostingView::Options options;
    options.windows = platform.windows;
    options.menus = platform.menus;
    options.pasteboard = platform.pasteboard;
    options.inputMethod = platform.inputMethod;
    options.symbols = services_.symbols.get();
    // The popover takes the look of the Settings window it hangs from, which follows the Mac's.
    options.appearance = platform.appearance;
    return options;
}

// Dereferences the platform's application, so it must be set here.
bool AppEditorOutside::editKeyEquivalent(const Event& event) {
    return ombrix::editKeyEquivalent(event, *services_.platform.application, this);
}

// Does nothing while the window lookup returns none.
void AppEditorOutside::showSafety() {
    if (auto window = services_.settingsWindow()) {
        window->select(SettingsTab::safety);
    }
}

bool AppEditorOutside::isSettingsKey() {
    const std::shared_ptr<SettingsWindowController> window = services_.settingsWindow();
    return window && window->isKey();
}

}  // namespace ombrix
