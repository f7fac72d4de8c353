/*
 * Chooses the file whose icon pictures a menu bar owner and loads that icon, falling back to the
 * generic application icon.
 */
#include "app/chevron_app_icon_image.h"

#include <optional>

#include "runtime/unicode.h"

namespace ombrix {

namespace {

// An enclosing app (a login item inside its app) is pictured by the app the person knows.
template <typename Source>
std::string enclosingElseOwnPath(const Source& source) {
    // The parent path is used whenever present; else the bundle path, or an empty string when that
    // is absent too.
    if (source.parentPath) {
        return *source.parentPath;
    }
    return source.bundlePath.value_or("");
}

}  // namespace

std::string chevronAppIconPath(const std::string& ownerID,
                               const std::vector<MenuBarCatalog::CatalogApp>& apps,
                               const KnownOwnersStore::Table& knownOwners,
                               const OwnerPathLookup& panelOwnerPath) {
    // Catalog apps, then known owners, are matched by lower-casing both sides; the first match
    // ends the search even when its path comes out empty.
    const std::string key = unicode::lowercased(ownerID);
    for (const MenuBarCatalog::CatalogApp& app : apps) {
        if (unicode::lowercased(app.id) == key) {
            return enclosingElseOwnPath(app.identity);
        }
    }
    for (const auto& [id, owner] : knownOwners) {
        if (unicode::lowercased(id) == key) {
            return enclosingElseOwnPath(owner);
        }
    }
    // The identifier as given: a lower-cased "path:" identifier would name another file.
    return panelOwnerPath ? panelOwnerPath(ownerID) : std::string();
}

Image makeChevronAppIconImage(const std::string& ownerID, const MenuBarCatalog& catalog,
                              const KnownOwnersStore& knownOwners, const Workspace& workspace,
                              const FileManager& files, const OwnerPathLookup& panelOwnerPath) {
    const std::string path =
        chevronAppIconPath(ownerID, catalog.apps(), knownOwners.owners(), panelOwnerPath);
    // An empty path, or a path with no file behind it, falls through to the generic icon.
    if (!path.empty() && files.fileExists(path)) {
        return workspace.iconForFile(path);
    }
    return workspace.genericApplicationIcon();
}

}  // namespace ombrix
