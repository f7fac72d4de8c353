// The chevron's picture of a notifying hidden app: the app's own icon, from the bundle that the catalog,
// else the known owners, else the panel's owner lookup names for the owner; the generic application
// icon when no source knows the owner or nothing exists at the path any more (the app was deleted).
// Never an absent picture.
//
// Main thread: the catalog's apps and the known owners are observed reads, and the workspace hands out
// icons there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "catalog/known_owners_store.h"
#include "catalog/menu_bar_catalog.h"
#include "platform/file_manager.h"
#include "platform/workspace.h"
#include "runtime/image.h"

namespace ombrix {

// The bundle path the panel knows for an owner identifier ("" when it knows none).
using OwnerPathLookup = std::function<std::string(const std::string& ownerID)>;

// The path whose icon pictures the owner: matched without regard to letter case, the first catalog app's
// enclosing app path, else its bundle path; when the catalog lacks the owner, the first known owner's,
// the same way; when neither has it, the panel's path for the identifier as given (an empty lookup
// knows nothing). "" when the chosen source has no path.
std::string chevronAppIconPath(const std::string& ownerID,
                               const std::vector<MenuBarCatalog::CatalogApp>& apps,
                               const KnownOwnersStore::Table& knownOwners,
                               const OwnerPathLookup& panelOwnerPath);

Image makeChevronAppIconImage(const std::string& ownerID, const MenuBarCatalog& catalog,
                              const KnownOwnersStore& knownOwners, const Workspace& workspace,
                              const FileManager& files, const OwnerPathLookup& panelOwnerPath);

}  // namespace ombrix
