#include "app/menu_bar_items_list.h"

#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/privacy_guard.h"

namespace ombrix {

std::shared_ptr<AppHidingListModel> makeAppHidingListModel(const std::shared_ptr<AppProcess>& process,
                                                           std::shared_ptr<AppIconTable> rowIcons) {
    if (!process || !process->environment) {
        return nullptr;
    }
    const std::shared_ptr<AppEnvironment>& environment = process->environment;
    const Platform& platform = process->platform;
    AppHidingListModel::Services services;
    services.preferences = environment->preferences();
    services.catalog = environment->catalog();
    services.hiding = environment->hiding();
    services.images = environment->images();
    services.systemItems = environment->systemItems();
    services.rowIcons = std::move(rowIcons);
    services.workspace = platform.workspace;
    services.fileSystem = platform.fileSystem;
    services.renderer = environment->iconRenderer();
    services.setPrivacyClient = PrivacyGuard::hidingClientSetter(environment->privacyGuard());
    services.ownBundleID = process->ownBundleID;
    return AppHidingListModel::make(std::move(services), process->osVersion);
}

}  // namespace ombrix
