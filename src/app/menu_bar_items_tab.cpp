/*
 * Returns a tab maker that owns one shared copy of the inputs; each call of the maker builds a
 * fresh MenuBarItemsTabServices over that copy and wraps it in a Tab view.
 */
#include "app/menu_bar_items_tab.h"

#include "app/permission_center.h"
#include "settings/menubar-items/menu_bar_items_tab.h"

namespace ombrix {

SettingsTabViews::Maker makeMenuBarItemsTab(MenuBarItemsTabInputs inputs) {
    auto tab = std::make_shared<const MenuBarItemsTabInputs>(std::move(inputs));
    return [tab]() -> ui::View {
        const Platform& platform = tab->platform;
        auto services = std::make_shared<MenuBarItemsTabServices>();
        services->makeModel = tab->makeModel;
        // Whether the object graph exists is judged by whether the hiding lookup answers a
        // controller.
        services->hasEnvironment = [tab] { return tab->hiding() != nullptr; };
        services->hiding = tab->hiding;
        // A missing PermissionCenter counts as not granted.
        services->isScreenCaptureGranted = [tab] {
            const std::shared_ptr<PermissionCenter> permissions = tab->permissions();
            return permissions && permissions->isScreenCaptureGranted();
        };
        services->captures = [tab]() -> std::weak_ptr<CaptureCoordinator> { return tab->captures(); };
        services->outside = tab->outside;
        services->editorPopover = tab->editorPopover;
        services->editorHandoff = tab->editorHandoff;
        services->editorOutside = tab->editorOutside;
        // Looked up each time the tab is built, not when the maker is made, as the window is made
        // after its makers.
        services->settingsWindow = tab->settingsWindow();
        services->links = std::make_shared<const MenuBarItemsLinks>(
            MenuBarItemsLinks{platform.workspace, platform.application, platform.keyboardLayouts});
        MenuBarItemsSettingsView::Tab view;
        view.services = std::move(services);
        return view;
    };
}

}  // namespace ombrix
