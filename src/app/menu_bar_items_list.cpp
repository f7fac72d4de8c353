/*
 * Builds an AppHidingListModel by copying the graph's services, the shared row icon table, the
 * bundle identifier and the platform's workspace and file system into one Services value for
 * AppHidingListModel::make.
 */
#include "app/menu_bar_items_list.h"

#include "app/privacy_guard.h"

namespace ombrix {

std::shared_ptr<AppHidingListModel> makeAppHidingListModel(const AppHidingListInputs& inputs) {
    // An unset graph lookup counts the same as a graph not made yet, so either way the caller gets
    // null.
    const std::optional<AppHidingListInputs::Graph> graph = inputs.graph ? inputs.graph() : std::nullopt;
    if (!graph) {
        return nullptr;
    }
    AppHidingListModel::Services services;
    services.preferences = graph->preferences;
    services.catalog = graph->catalog;
    services.hiding = graph->hiding;
    services.images = graph->images;
    services.systemItems = graph->systemItems;
    services.rowIcons = inputs.rowIcons;
    services.workspace = inputs.platform.workspace;
    services.fileSystem = inputs.platform.fileSystem;
    services.renderer = graph->renderer;
    services.setPrivacyClient = PrivacyGuard::hidingClientSetter(graph->privacyGuard);
    services.ownBundleID = inputs.ownBundleID;
    return AppHidingListModel::make(std::move(services), inputs.flags);
}

}  // namespace ombrix
