// PanelOwners: names a person recognises for owner identifiers, where the panel has an identifier but
// no cell (the owners of a reorder, the Settings order list, the chevron's notification pictures), and
// the notch test of the panel's placement.
//
// `appInfo` names any owner identifier and finds its app bundle. Its answers are cached in the
// `AppInfoCache` it is handed; the program keeps one for its whole run, shared by the panel and the Panel
// and Notifications tabs: a name found once stays, even when the app is later moved, renamed or
// installed, and the workspace (which reads the disk) is asked once per identifier. The cache guards
// itself, taking its lock once for each read and once for each write.
//
// Main thread (the workspace's app look-up may be made from any thread).
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/menu_bar_catalog.h"
#include "config/panel_config.h"
#include "config/panel_ordering.h"
#include "platform/workspace.h"
#include "runtime/geometry.h"

namespace ombrix::PanelOwners {

struct AppInfo {
    std::string name;
    // The app bundle's path; empty when none is known.
    std::string path;

    bool operator==(const AppInfo&) const = default;
};

// `appInfo` answers by owner identifier; never cleared.
class AppInfoCache {
public:
    std::optional<AppInfo> find(const std::string& id) const;
    void store(const std::string& id, const AppInfo& info);

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, AppInfo> infos_;
};

// The name and bundle path of an owner, cached in `cache` from the first answer on:
//  - "system:<unit>": the system item's localised name, else the identifier; no path;
//  - "path:<bundle path>": the bundle's file name, extension included; no path;
//  - a bundle identifier: the first app the workspace knows by it, named by its file name without
//    extension, with its path; else the identifier, without path.
AppInfo appInfo(const std::string& id, AppInfoCache& cache, const Workspace& workspace);

// One owner per identifier, in the given order, named by the person's label (when it is more than
// white space), else by the catalog (a curated display name, else the enclosing app's name, else the
// app's own), else by `appInfo`.
std::vector<PanelOrdering::Owner> orderingOwners(
    const std::vector<std::string>& ids, const std::map<std::string, MenuBarCatalog::CatalogApp>& apps,
    const PanelConfig& config, AppInfoCache& cache, const Workspace& workspace);

// Whether `rect` sits in one of `areas`: its horizontal middle within an area's width (left edge
// included, right edge excluded) and the two overlapping vertically.
bool rectSitsInAnyArea(const std::vector<Rect>& areas, const Rect& rect);

}  // namespace ombrix::PanelOwners
