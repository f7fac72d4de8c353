// The simulated Mac's disk: folders, files, app bundles and symbolic links, for the file manager's
// listings. One part of `SimModel`.
//
// Every app bundle of the world lies on it (the scenario's apps and the system's processes, registered
// as they are), with the scenario's extra entries and its symbolic links. A listing gives a folder's
// entries in byte order of their names, each with the properties the file manager prefetches:
// is-directory, is-symbolic-link and is-package. A symbolic link is listed as itself (neither a directory
// nor a package); the path of a listing is resolved through links before it is looked up. Switches make
// a folder's listing fail or an entry's properties unreadable. Everything here is guarded by the model's
// lock: call the *Locked members inside a `SimModel::Transaction`.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "runtime/property_list.h"
#include "sim/sim_scenario.h"

namespace ombrix {

class SimModel;

class SimDiskModel {
public:
    struct Node {
        enum class Kind { folder, file, link };
        Kind kind = Kind::folder;
        bool isPackage = false;
        // A file that holds a property list; none for a file that holds something else.
        std::optional<PropertyListValue> propertyList;
        std::set<std::string> children;  // a folder's entries by name, in listing order
    };

    explicit SimDiskModel(SimModel& model) : model_(model) {}
    SimDiskModel(const SimDiskModel&) = delete;
    SimDiskModel& operator=(const SimDiskModel&) = delete;

    // The root, the standard folders, the scenario's links and entries.
    void startLocked();

    // Paths are absolute; "~/" is the home folder. Missing folders along the path are made; an entry
    // already there is replaced.
    void addEntryLocked(const SimDiskEntrySpec& entry);
    void addBundleLocked(const std::string& path, const std::optional<std::string>& identifier,
                         const std::string& name, SimInfoListState infoList);
    // Removes the entry and everything below it; false when nothing is there.
    bool removeLocked(const std::string& path);

    // `resolvedPath` is the folder's path with its links resolved; entries are named under `listedPath`.
    std::optional<std::vector<DirectoryEntry>> listLocked(const std::string& listedPath,
                                                          const std::string& resolvedPath) const;
    std::optional<PropertyListValue> propertyListLocked(const std::string& resolvedPath) const;
    // The paths of the app bundles whose information list names this identifier (without regard to
    // case), in byte order.
    std::vector<std::string> appBundlesLocked(const std::string& bundleIdentifier) const;

    // The path with "~/" expanded, standardised, without a final "/".
    std::string normalisedLocked(const std::string& path) const;
    // Puts the path into one of the switch sets below, or takes it out.
    void setSwitchLocked(std::set<std::string>& paths, const std::string& path, bool on) const;

    // ======== State (guarded by the model's lock) ========
    std::map<std::string, Node> nodes;  // by normalised path
    std::set<std::string> unlistableFolders;
    std::set<std::string> unreadableEntries;

private:
    Node& makeLocked(const std::string& path, Node::Kind kind, bool isPackage);

    SimModel& model_;
};

}  // namespace ombrix
