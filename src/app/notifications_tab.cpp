#include "app/notifications_tab.h"

#include "app/app_environment.h"
#include "app/app_process.h"
#include "panel/chevron/chevron_pictures.h"
#include "settings/panel-notifications/notifications_settings_view.h"
#include "ui/form.h"

namespace ombrix {

namespace {

// The tab's model over the object graph; none while the graph does not exist.
std::shared_ptr<NotificationSettingsModel> makeModel(const std::weak_ptr<AppProcess>& weak,
                                                     std::shared_ptr<AppIconTable> rowIcons) {
    const std::shared_ptr<AppProcess> process = weak.lock();
    if (!process || !process->environment) {
        return nullptr;
    }
    const std::shared_ptr<AppEnvironment>& environment = process->environment;
    const Platform& platform = process->platform;
    NotificationSettingsModel::Services services;
    services.preferences = environment->preferences();
    services.catalog = environment->catalog();
    services.hiding = environment->hiding();
    services.notifications = environment->notifications();
    services.appInfos = environment->appInfos();
    services.rowIcons = std::move(rowIcons);
    services.workspace = platform.workspace;
    services.fileSystem = platform.fileSystem;
    services.appearance = platform.appearance;
    services.application = platform.application;
    return NotificationSettingsModel::make(std::move(services), process->osVersion);
}

}  // namespace

SettingsTabViews::Maker makeNotificationsTab(std::weak_ptr<AppProcess> weak) {
    // The rows' app pictures, which every showing of the tab shares.
    return [weak, rowIcons = std::make_shared<AppIconTable>()]() -> ui::View {
        const std::shared_ptr<AppProcess> process = weak.lock();
        if (!process) {
            return ui::form({});
        }
        const Platform& platform = process->platform;
        auto services = std::make_shared<NotificationsTabServices>();
        services->makeModel = [weak, rowIcons] { return makeModel(weak, rowIcons); };
        services->settingsWindow = process->settings.settingsWindow;
        services->chevronPicture = [symbols = platform.symbols,
                                    bundles = platform.bundles](MenuBarSymbol symbol) {
            return ChevronPictures::symbolImages(symbol, false, *symbols, *bundles);
        };
        services->genericAppIcon = platform.workspace->genericApplicationIcon();
        NotificationsSettingsView view;
        view.services = std::move(services);
        return view;
    };
}

}  // namespace ombrix
