// What the Panel and Notifications tabs' models share to name and picture an app: the catalog's apps
// by id, and a row picture of an app bundle made once per path. Main thread, like the models.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalog/menu_bar_catalog.h"
#include "panel/app_icon_table.h"
#include "platform/file_system.h"
#include "platform/workspace.h"
#include "runtime/image.h"

namespace ombrix {

// The catalog's apps by id; the first app of an id wins.
inline std::map<std::string, MenuBarCatalog::CatalogApp> catalogAppsByID(
    const std::vector<MenuBarCatalog::CatalogApp>& apps) {
    std::map<std::string, MenuBarCatalog::CatalogApp> byID;
    for (const MenuBarCatalog::CatalogApp& app : apps) {
        byID.try_emplace(app.id, app);
    }
    return byID;
}

// The picture `table` keeps for the app at `path`, made on first use: the file's icon, or the generic
// application icon for an empty path or one where nothing exists (no file system: every path). It keeps
// its pixels and is `side` points wide, so the generic icon draws no larger in a row than any other.
inline std::shared_ptr<const Image> settingsAppIcon(AppIconTable& table, const std::string& path,
                                                    const Workspace& workspace, const FileSystem* fileSystem,
                                                    double side) {
    return table.icon(path, [&] {
        Image icon = !path.empty() && fileSystem && fileSystem->fileExists(path)
                         ? workspace.iconForFile(path)
                         : workspace.genericApplicationIcon();
        if (icon.width() > 0) {
            icon.setScale(icon.width() / side);
        }
        return icon;
    });
}

}  // namespace ombrix
