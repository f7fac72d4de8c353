/*
 * Resolves the names shown for panel owners and tests whether a rectangle lies in a set of areas.
 * An owner id is named by its `system:` or `path:` form, or through the workspace's application
 * paths, and each result is cached per id. orderingOwners picks, per id and in the ids' order, a
 * person's non-blank label over the catalog's display name or the resolved app name.
 */
#include "panel/panel_owners.h"

#include <algorithm>

#include "item-rows/system_item_rows.h"
#include "menubar/curated_owners.h"
#include "runtime/standardised_path.h"
#include "runtime/unicode.h"

namespace ombrix::PanelOwners {

namespace {

// Ids with these prefixes are named from the id itself and never asked of the workspace.
constexpr std::string_view kSystemPrefix = "system:";
constexpr std::string_view kPathPrefix = "path:";

// A file URL's last path component: the last piece between slashes ("/" when there is none).
std::string lastPathComponent(std::string_view path) {
    std::vector<std::string> pieces = pathPieces(path);
    return pieces.empty() ? std::string("/") : pieces.back();
}

// The file name without its extension: the part from the last "." on, unless that dot starts the name
// or ends it.
std::string deletingPathExtension(const std::string& name) {
    // "Notes.app" becomes "Notes"; ".hidden" and "name." keep their full names.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
        return name;
    }
    return name.substr(0, dot);
}

AppInfo resolvedAppInfo(const std::string& id, const Workspace& workspace) {
    if (id.starts_with(kSystemPrefix)) {
        // A system id is named by its system item row, or by the id itself when none matches;
        // neither prefixed form gets an app path.
        return {SystemItemRows::name(id).value_or(id), ""};
    }
    if (id.starts_with(kPathPrefix)) {
        // A `path:` id is named by the last component of what follows the prefix, with any
        // extension kept.
        return {lastPathComponent(std::string_view(id).substr(kPathPrefix.size())), ""};
    }
    std::vector<std::string> paths = workspace.applicationPaths(id);
    if (paths.empty()) {
        // An id the workspace knows no app for is named by the id, with an empty path.
        return {id, ""};
    }
    return {deletingPathExtension(lastPathComponent(paths.front())), paths.front()};
}

std::string catalogName(const MenuBarCatalog::CatalogApp& app) {
    const AppIdentity& identity = app.identity;
    return CuratedOwners::displayName(identity.bundleID, identity.parentName, identity.name);
}

}  // namespace

std::optional<AppInfo> AppInfoCache::find(const std::string& id) const {
    // The mutex lets callers on several threads share one cache.
    std::lock_guard lock(mutex_);
    auto it = infos_.find(id);
    return it == infos_.end() ? std::nullopt : std::optional<AppInfo>(it->second);
}

void AppInfoCache::store(const std::string& id, const AppInfo& info) {
    std::lock_guard lock(mutex_);
    infos_.insert_or_assign(id, info);
}

AppInfo appInfo(const std::string& id, AppInfoCache& cache, const Workspace& workspace) {
    // Lookup and store lock separately, so two callers can resolve the same id at once; the later
    // store replaces the earlier.
    if (std::optional<AppInfo> cached = cache.find(id)) {
        return *cached;
    }
    AppInfo info = resolvedAppInfo(id, workspace);
    cache.store(id, info);
    return info;
}

std::vector<PanelOrdering::Owner> orderingOwners(
    const std::vector<std::string>& ids, const std::map<std::string, MenuBarCatalog::CatalogApp>& apps,
    const PanelConfig& config, AppInfoCache& cache, const Workspace& workspace) {
    std::vector<PanelOrdering::Owner> owners;
    owners.reserve(ids.size());
    for (const std::string& id : ids) {
        std::optional<std::string> label;
        if (auto override = config.appOverrides.find(id); override != config.appOverrides.end()) {
            label = override->second.label;
        }
        auto app = apps.find(id);
        // An id in the catalog takes the catalog's display name and never touches the cache or
        // workspace.
        std::string base = app != apps.end() ? catalogName(app->second) : appInfo(id, cache, workspace).name;
        // A label is shown as the person wrote it, spaces and all, unless it is nothing but white space.
        if (label && !unicode::trimmingWhitespace(*label).empty()) {
            owners.push_back({id, std::move(*label)});
        } else {
            owners.push_back({id, std::move(base)});
        }
    }
    return owners;
}

bool rectSitsInAnyArea(const std::vector<Rect>& areas, const Rect& rect) {
    return std::any_of(areas.begin(), areas.end(), [&](const Rect& area) {
        // The rectangle's horizontal midpoint must lie in the area's half-open x range and its y
        // span must overlap the area's strictly: with an area from x 0 to 100, a midpoint at 100
        // does not count.
        return area.minX() <= rect.midX() && rect.midX() < area.maxX() && rect.maxY() > area.minY() &&
               rect.minY() < area.maxY();
    });
}

}  // namespace ombrix::PanelOwners
