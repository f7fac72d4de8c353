/*
 * Builds and queries the simulated disk as a map from normalised path to node, where each folder
 * keeps its children's names in a sorted set. startLocked seeds the root, the standard folders,
 * the scenario's link paths and its entries. makeLocked creates missing parents on the way and
 * swaps out a node of another kind together with everything below it. removeLocked deletes a
 * subtree depth first and unhooks it from its parent. Listings, property-list reads and the bundle
 * search all read the same map, and the two switch sets decide which listings fail and which
 * entries lose their properties.
 */
#include "sim/sim_disk_model.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "runtime/files.h"
#include "runtime/standardised_path.h"
#include "runtime/unicode.h"
#include "sim/sim_model.h"

namespace ombrix {

namespace {

// The folders every Mac has, so that a listing of them succeeds even when nothing lies in them.
constexpr const char* kStandardFolders[] = {"/Applications", "/System/Applications",
                                            "/System/Library/CoreServices"};

// The extensions the Finder shows as one file.
constexpr const char* kPackageExtensions[] = {"app", "bundle", "framework", "plugin", "kext", "appex", "xpc"};

// The cast to unsigned char keeps std::tolower defined for the bytes of multi-byte UTF-8
// characters.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The extension is what follows the last dot, compared without case: "Notes.APP" gives "app" and
// counts, while "a.app.zip" gives "zip" and does not. A name whose only dot is its first
// character, such as ".app", has no extension here, and a name ending in "." has an empty one that
// matches nothing.
bool hasPackageExtension(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return false;
    }
    std::string extension = lowered(name.substr(dot + 1));
    return std::any_of(std::begin(kPackageExtensions), std::end(kPackageExtensions),
                       [&](const char* e) { return extension == e; });
}

// Expects a path without a final "/": "/a/b" gives "/a", while "/Applications" (slash at 0) and a
// path with no slash both give "/".
std::string parentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// "/a/b" gives "b"; a path without a slash is its own name.
std::string nameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The result is the key used by `nodes` and both switch sets, so every lookup must go through
// here.
std::string SimDiskModel::normalisedLocked(const std::string& path) const {
    return joinedPath(standardisedPieces(pathPieces(model_.expandedHome(path)), true), true);
}

// Normalising here lets listLocked, which checks normalised paths, find the switch however the
// path was spelled.
void SimDiskModel::setSwitchLocked(std::set<std::string>& paths, const std::string& path, bool on) const {
    if (on) {
        paths.insert(normalisedLocked(path));
    } else {
        paths.erase(normalisedLocked(path));
    }
}

// The root must exist first, because makeLocked climbs parents only until it reaches "/". Links
// are stored only as nodes of kind link, without their targets. Entries come last, so an entry at
// the path of a link or standard folder replaces it.
void SimDiskModel::startLocked() {
    nodes["/"] = Node{};
    for (const char* folder : kStandardFolders) {
        makeLocked(folder, Node::Kind::folder, false);
    }
    for (const auto& [link, target] : model_.scenario.symbolicLinks) {
        makeLocked(normalisedLocked(link), Node::Kind::link, false);
    }
    for (const SimDiskEntrySpec& entry : model_.scenario.disk) {
        addEntryLocked(entry);
    }
}

// Missing parents are made as folders and are packages when their own name has a package
// extension. For example, on an empty disk "/A/X.app/Contents/Info.plist" creates "/A", "/A/X.app"
// (a package) and "/A/X.app/Contents". Each level adds its name to its parent's children.
SimDiskModel::Node& SimDiskModel::makeLocked(const std::string& path, Node::Kind kind, bool isPackage) {
    if (path != "/") {
        std::string parent = parentOf(path);
        if (!nodes.contains(parent)) {
            makeLocked(parent, Node::Kind::folder, hasPackageExtension(nameOf(parent)));
        }
        nodes[parent].children.insert(nameOf(path));
    }
    // operator[] default-constructs a folder, so a new folder skips the removal, while a new file
    // or link goes through it harmlessly.
    Node& node = nodes[path];
    if (node.kind != kind) {
        // Removing drops the old subtree and also the name from the parent, which the next line
        // puts back.
        removeLocked(path);
        nodes[parentOf(path)].children.insert(nameOf(path));
    }
    // The lookup is repeated because removeLocked erased the node that the earlier reference
    // pointed to. A node of the same kind keeps its children and property list, but its package
    // bit is overwritten.
    Node& fresh = nodes[path];
    fresh.kind = kind;
    fresh.isPackage = isPackage;
    return fresh;
}

void SimDiskModel::addEntryLocked(const SimDiskEntrySpec& entry) {
    // Normalised once here because makeLocked takes paths as given.
    std::string path = normalisedLocked(entry.path);
    switch (entry.kind) {
        case SimDiskEntryKind::folder:
            makeLocked(path, Node::Kind::folder, false);
            break;
        case SimDiskEntryKind::package:
            makeLocked(path, Node::Kind::folder, true);
            break;
        case SimDiskEntryKind::file:
            makeLocked(path, Node::Kind::file, false);
            // The home's files lie on the host, where the program reads them.
            if (entry.contents && path.starts_with(model_.home.string() + "/")) {
                const std::filesystem::path host = model_.hostPath(path);
                makeFolders(host.parent_path());
                writeFileAtomically(host, *entry.contents);
            }
            break;
        case SimDiskEntryKind::app: {
            std::string name = nameOf(path);
            // The bundle's name is the file name without its last extension: "Notes.app" gives
            // "Notes". A name without a dot stays whole, since substr with npos keeps everything.
            addBundleLocked(path, entry.bundleIdentifier, name.substr(0, name.rfind('.')), entry.infoList);
            break;
        }
    }
}

void SimDiskModel::addBundleLocked(const std::string& given, const std::optional<std::string>& identifier,
                                   const std::string& name, SimInfoListState infoList) {
    // Normalised again because callers outside addEntryLocked may pass raw paths.
    std::string path = normalisedLocked(given);
    // An app bundle is a package whatever its extension: the bundle bit makes it one.
    makeLocked(path, Node::Kind::folder, true);
    makeLocked(path + "/Contents", Node::Kind::folder, false);
    std::string info = path + "/Contents/Info.plist";
    switch (infoList) {
        case SimInfoListState::missing:
            removeLocked(info);
            break;
        case SimInfoListState::unreadable:
            // The reset clears a dictionary left by an earlier present state, since makeLocked
            // keeps a same-kind node's data.
            makeLocked(info, Node::Kind::file, false).propertyList.reset();
            break;
        case SimInfoListState::present: {
            PropertyListDictionary dictionary;
            // Without an identifier, the bundle can never be found by appBundlesLocked.
            if (identifier) {
                dictionary["CFBundleIdentifier"] = *identifier;
            }
            dictionary["CFBundleName"] = name;
            makeLocked(info, Node::Kind::file, false).propertyList = PropertyListValue(std::move(dictionary));
            break;
        }
    }
}

// The root and missing paths give false.
bool SimDiskModel::removeLocked(const std::string& given) {
    std::string path = normalisedLocked(given);
    auto it = nodes.find(path);
    if (it == nodes.end() || path == "/") {
        return false;
    }
    // The names are copied first because each recursive call erases its own name from this very
    // set, which would break iteration over it.
    std::vector<std::string> children(it->second.children.begin(), it->second.children.end());
    for (const std::string& child : children) {
        removeLocked(path + "/" + child);
    }
    nodes.erase(path);
    // find rather than operator[], so removal never creates a parent node.
    auto parent = nodes.find(parentOf(path));
    if (parent != nodes.end()) {
        parent->second.children.erase(nameOf(path));
    }
    return true;
}

// For example, listing "/Links/Apps/" resolved to "/Applications" looks up nodes under
// "/Applications" but names the entries "/Links/Apps/Safari.app". Entries follow the set's byte
// order. An unreadable entry keeps its name and path but has no properties. nodes.at relies on
// every child name having its node, which makeLocked and removeLocked keep true.
std::optional<std::vector<DirectoryEntry>> SimDiskModel::listLocked(const std::string& listedPath,
                                                                    const std::string& resolvedPath) const {
    std::string folder = normalisedLocked(resolvedPath);
    auto it = nodes.find(folder);
    // Listing a file, a missing folder or a folder the switch closes fails.
    if (it == nodes.end() || it->second.kind != Node::Kind::folder || unlistableFolders.contains(folder)) {
        return std::nullopt;
    }
    std::string prefix = listedPath;
    // Final slashes are trimmed, except for a lone "/", so joined paths get no "//".
    while (prefix.size() > 1 && prefix.back() == '/') {
        prefix.pop_back();
    }
    std::vector<DirectoryEntry> entries;
    entries.reserve(it->second.children.size());
    for (const std::string& name : it->second.children) {
        DirectoryEntry entry;
        entry.name = name;
        entry.path = prefix == "/" ? "/" + name : prefix + "/" + name;
        std::string childPath = folder == "/" ? "/" + name : folder + "/" + name;
        const Node& child = nodes.at(childPath);
        if (!unreadableEntries.contains(childPath)) {
            DirectoryEntry::Properties properties;
            properties.isDirectory = child.kind == Node::Kind::folder;
            properties.isSymbolicLink = child.kind == Node::Kind::link;
            properties.isPackage = child.kind == Node::Kind::folder && child.isPackage;
            entry.properties = properties;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Missing paths, folders, links and files without a list all give nullopt.
std::optional<PropertyListValue> SimDiskModel::propertyListLocked(const std::string& resolvedPath) const {
    auto it = nodes.find(normalisedLocked(resolvedPath));
    if (it == nodes.end() || it->second.kind != Node::Kind::file) {
        return std::nullopt;
    }
    return it->second.propertyList;
}

// Scans every node for a file with a property list ending in "/Contents/Info.plist" whose folder
// two levels up is a package, with a string identifier. By map order,
// "/A/X.app.old/Contents/Info.plist" precedes "/A/X.app/Contents/Info.plist" because '.' sorts
// before '/', yet "/A/X.app" sorts first as a bundle.
std::vector<std::string> SimDiskModel::appBundlesLocked(const std::string& bundleIdentifier) const {
    constexpr std::string_view kInfoList = "/Contents/Info.plist";
    std::vector<std::string> bundles;
    for (const auto& [path, node] : nodes) {
        if (node.kind != Node::Kind::file || !node.propertyList || !path.ends_with(kInfoList)) {
            continue;
        }
        std::string bundle = path.substr(0, path.size() - kInfoList.size());
        auto folder = nodes.find(bundle);
        if (folder == nodes.end() || !folder->second.isPackage) {
            continue;
        }
        std::optional<PropertyListDictionary> info = node.propertyList->asDictionary();
        if (!info) {
            continue;
        }
        auto identifier = info->find("CFBundleIdentifier");
        if (identifier == info->end()) {
            continue;
        }
        std::optional<std::string> text = identifier->second.asString();
        if (text && unicode::equalsIgnoringCase(*text, bundleIdentifier)) {
            bundles.push_back(std::move(bundle));
        }
    }
    // In the order of the bundles' own paths, which need not be that of their information lists'.
    std::sort(bundles.begin(), bundles.end());
    return bundles;
}

}  // namespace ombrix
