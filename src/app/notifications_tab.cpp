/*
 * Makes the Notifications tab's maker: the maker holds the inputs and one AppIconTable, and each
 * call builds NotificationsTabServices whose makeModel looks up the object graph when asked and
 * fills a NotificationSettingsModel from the graph's services, the shared icon table and the
 * platform's services.
 */
#include "app/notifications_tab.h"

#include "panel/chevron/chevron_pictures.h"
#include "settings/panel-notifications/notification_settings_model.h"
#include "settings/panel-notifications/notifications_settings_view.h"
#include "settings/panel-notifications/notifications_tab_services.h"

namespace ombrix {

namespace {

// The tab's model over the object graph; none while the graph does not exist.
std::shared_ptr<NotificationSettingsModel> makeModel(const NotificationsTabInputs& tab,
                                                     std::shared_ptr<AppIconTable> rowIcons) {
    // The graph lookup is called without a check, so the inputs must carry one.
    const std::optional<NotificationsTabInputs::Graph> graph = tab.graph();
    if (!graph) {
        return nullptr;
    }
    const Platform& platform = tab.platform;
    NotificationSettingsModel::Services services;
    services.preferences = graph->preferences;
    services.catalog = graph->catalog;
    services.hiding = graph->hiding;
    services.notifications = graph->notifications;
    services.appInfos = graph->appInfos;
    services.rowIcons = std::move(rowIcons);
    services.workspace = platform.workspace;
    services.fileSystem = platform.fileSystem;
    services.appearance = platform.appearance;
    services.application = platform.application;
    return NotificationSettingsModel::make(std::move(services), tab.flags);
}

}  // namespace

SettingsTabViews::Maker makeNotificationsTab(NotificationsTabInputs inputs) {
    auto tab = std::make_shared<const NotificationsTabInputs>(std::move(inputs));
    // The rows' app pictures, which every showing of the tab shares.
    return [tab, rowIcons = std::make_shared<AppIconTable>()]() -> ui::View {
        const Platform& platform = tab->platform;
        auto services = std::make_shared<NotificationsTabServices>();
        // The model is made only when the view asks for it, so a graph made after the tab was
        // built is still found.
        services->makeModel = [tab, rowIcons] { return makeModel(*tab, rowIcons); };
        services->settingsWindow = tab->settingsWindow();
        // Captures the symbol and bundle services themselves rather than the inputs, so each
        // picture lookup holds only those two.
        services->chevronPicture = [symbols = platform.symbols,
                                    bundles = platform.bundles](MenuBarSymbol symbol) {
            return ChevronPictures::symbolImages(symbol, false, *symbols, *bundles);
        };
        // Fetched once for each showing of the tab.
        services->genericAppIcon = platform.workspace->genericApplicationIcon();
        NotificationsSettingsView view;
        view.services = std::move(services);
        return view;
    };
}

}  // namespace ombrix
