#include "app/menu_bar_items_tab.h"

#include "app/app_editor_outside.h"
#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/menu_bar_items_list.h"
#include "app/permission_center.h"
#include "settings/menubar-items/menu_bar_items_tab.h"
#include "ui/form.h"

namespace ombrix {

SettingsTabViews::Maker makeMenuBarItemsTab(std::weak_ptr<AppProcess> weak,
                                            std::shared_ptr<SettingsOutside> outside,
                                            std::shared_ptr<AppIconTable> rowIcons) {
    // The editor's reach into the program, one for every showing of the tab.
    auto editorOutside = std::make_shared<AppEditorOutside>(weak);
    return [weak, outside, editorOutside, rowIcons]() -> ui::View {
        const std::shared_ptr<AppProcess> process = weak.lock();
        if (!process) {
            return ui::form({});
        }
        const Platform& platform = process->platform;
        auto services = std::make_shared<MenuBarItemsTabServices>();
        services->makeModel = [weak, rowIcons] { return makeAppHidingListModel(weak.lock(), rowIcons); };
        services->hasEnvironment = [weak] {
            const std::shared_ptr<AppProcess> held = weak.lock();
            return held && held->environment;
        };
        services->hiding = [weak]() -> std::shared_ptr<HidingController> {
            const std::shared_ptr<AppProcess> held = weak.lock();
            return held && held->environment ? held->environment->hiding() : nullptr;
        };
        services->isScreenCaptureGranted = [weak] {
            const std::shared_ptr<AppProcess> held = weak.lock();
            return held && held->environment && held->environment->permissions() &&
                   held->environment->permissions()->isScreenCaptureGranted();
        };
        services->captures = [weak]() -> std::weak_ptr<CaptureCoordinator> {
            const std::shared_ptr<AppProcess> held = weak.lock();
            return held && held->environment ? held->environment->captures() : nullptr;
        };
        services->outside = outside;
        services->program = process->context;
        services->editorOutside = editorOutside;
        services->settingsWindow = process->settings.settingsWindow;
        services->links = std::make_shared<const MenuBarItemsLinks>(
            MenuBarItemsLinks{platform.workspace, platform.application, platform.keyboardLayouts});
        MenuBarItemsSettingsView::Tab view;
        view.services = std::move(services);
        return view;
    };
}

}  // namespace ombrix
