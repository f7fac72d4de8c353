/*
 * Models the simulated disk outside the home: bundles held by the processes model, loose items,
 * made folders, links, and extended attribute names for each path. `treeLocked` is the core: it
 * expands a path into itself and everything below it, and existence, copy, remove, trash and
 * attribute changes all work from that list. Copying and trashing a bundle update both the
 * processes model's bundle map and the disk, so Launch Services and listings agree. Paths are
 * first passed through `resolvedBundlePath`, so different spellings of one item match the same
 * keys.
 */
#include "sim/sim_file_manager_model.h"

#include <cerrno>
#include <cstring>

#include "runtime/standardised_path.h"
#include "sim/sim_model.h"

namespace ombrix {

namespace {

// What lies inside every simulated bundle, below its folder.
std::vector<std::string> bundleContents(const std::string& name) {
    // Every bundle has the same five entries, and its executable takes the bundle's name.
    return {"Contents", "Contents/Info.plist", "Contents/MacOS", "Contents/MacOS/" + name,
            "Contents/Resources"};
}

std::string clean(const std::string& path) {
    return SimProcessesModel::resolvedBundlePath(path);
}

// Strictly below only. "/A/B" is below "/A", but "/A" is not below itself and "/AB" is not below
// "/A".
bool isBelow(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

FileError errorFor(int code) {
    return FileError{code, std::strerror(code)};
}

std::string lastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    // A path without a slash is its own last component, and a trailing slash gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// There are three cases. A bundle root gives itself plus its five entries. A path inside a bundle,
// or a loose item, gives just itself. Anything else is treated as a folder holding such items.
// Folders made by `createDirectoryLocked` are not consulted here.
std::vector<std::string> SimFileManagerModel::treeLocked(const std::string& given) const {
    const std::string path = clean(given);
    std::vector<std::string> tree;
    if (const auto* bundle = model_.processes.bundleLocked(path)) {
        tree.push_back(path);
        for (const std::string& inside : bundleContents(bundle->name)) {
            tree.push_back(path + "/" + inside);
        }
        return tree;
    }
    for (const auto& [bundlePath, bundle] : model_.processes.bundles) {
        for (const std::string& inside : bundleContents(bundle.name)) {
            // Every bundle's entries are compared, so a path inside any bundle is found.
            if (bundlePath + "/" + inside == path) {
                tree.push_back(path);
            }
        }
    }
    if (looseItems.contains(path)) {
        tree.push_back(path);
    }
    // A folder holding bundles or loose items: the folder, then every tree below it.
    if (tree.empty()) {
        for (const auto& [bundlePath, bundle] : model_.processes.bundles) {
            if (isBelow(bundlePath, path)) {
                // Each bundle below is expanded through the bundle-root case, so its inner entries
                // follow it.
                std::vector<std::string> below = treeLocked(bundlePath);
                tree.insert(tree.end(), below.begin(), below.end());
            }
        }
        for (const std::string& item : looseItems) {
            if (isBelow(item, path)) {
                tree.push_back(item);
            }
        }
        // A folder with nothing below it gives an empty tree, which callers read as "does not
        // exist".
        if (!tree.empty()) {
            tree.insert(tree.begin(), path);
        }
    }
    return tree;
}

bool SimFileManagerModel::existsLocked(const std::string& path) const {
    return !treeLocked(path).empty();
}

std::optional<FileError> SimFileManagerModel::copyLocked(const std::string& given,
                                                         const std::string& givenTo) {
    // An injected failure wins over every other check.
    if (copyFailure) {
        return errorFor(*copyFailure);
    }
    const std::string from = clean(given);
    const std::string to = clean(givenTo);
    const std::vector<std::string> tree = treeLocked(from);
    if (tree.empty()) {
        return errorFor(ENOENT);
    }
    // The target must be wholly absent, not even an empty folder holding nothing.
    if (existsLocked(to)) {
        return errorFor(EEXIST);
    }
    if (const auto* bundle = model_.processes.bundleLocked(from)) {
        SimProcessesModel::Bundle copy = *bundle;
        copy.path = to;
        // The copy lies on the disk too, where listings and Launch Services find it.
        model_.disk.addBundleLocked(to, copy.bundleIdentifier, copy.name, copy.infoList);
        // The copy becomes a separate bundle under its new path, and the original stays where it
        // was.
        model_.processes.bundles[to] = std::move(copy);
    } else {
        for (const std::string& item : tree) {
            if (looseItems.contains(item)) {
                // The source prefix is swapped for the target: copying "/A" to "/B" turns "/A/x"
                // into "/B/x".
                looseItems.insert(to + item.substr(from.size()));
            }
        }
    }
    // The copy carries the attributes of what it copies.
    for (const std::string& item : tree) {
        if (auto found = attributes.find(item); found != attributes.end()) {
            attributes[to + item.substr(from.size())] = found->second;
        }
    }
    return std::nullopt;
}

std::optional<FileAttributes> SimFileManagerModel::attributesLocked(const std::string& given) const {
    const std::string path = clean(given);
    // The attribute read does not follow a link at the path: it describes the link.
    if (links.contains(path)) {
        return FileAttributes{FileAttributes::Type::symbolicLink, userID, 0755};
    }
    if (path == temporaryDirectory) {
        return FileAttributes{FileAttributes::Type::directory, userID, 0700};
    }
    if (auto found = folders.find(path); found != folders.end()) {
        return FileAttributes{FileAttributes::Type::directory, found->second.owner,
                              found->second.permissions};
    }
    const std::vector<std::string> tree = treeLocked(path);
    if (tree.empty()) {
        return std::nullopt;
    }
    // Loose items, Info.plist files, and inner entries whose tree is just themselves (such as the
    // executable) are regular files with mode 0644; the rest are folders with 0755.
    const bool isFile = looseItems.contains(path) || path.ends_with("/Info.plist") || tree.size() == 1;
    return FileAttributes{isFile ? FileAttributes::Type::regular : FileAttributes::Type::directory, userID,
                          isFile ? 0644 : 0755};
}

std::optional<FileError> SimFileManagerModel::createDirectoryLocked(const std::string& given,
                                                                    bool withIntermediates, int permissions) {
    const std::string path = clean(given);
    std::optional<FileAttributes> there = attributesLocked(path);
    // A link to a folder is a folder to a maker of intermediate folders.
    if (there && withIntermediates &&
        (there->type == FileAttributes::Type::directory ||
         there->type == FileAttributes::Type::symbolicLink)) {
        return std::nullopt;
    }
    if (there) {
        return errorFor(EEXIST);
    }
    const auto slash = path.rfind('/');
    // "/a" and a path with no slash both get "/" as their parent, which always counts as present.
    const std::string parent = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    if (parent != "/" && !attributesLocked(parent)) {
        if (!withIntermediates) {
            return errorFor(ENOENT);
        }
        // Missing parents are made recursively with mode 0755, and the first failure stops the
        // chain.
        if (auto failed = createDirectoryLocked(parent, true, 0755)) {
            return failed;
        }
    }
    // Permissions are cut to the nine mode bits, so 04755 is stored as 0755.
    folders[path] = Folder{userID, permissions & 0777};
    return std::nullopt;
}

std::optional<FileError> SimFileManagerModel::removeLocked(const std::string& given) {
    const std::string path = clean(given);
    // Links, made folders and tree items are all removed. The call fails with ENOENT only when
    // none of the three matched.
    bool removed = links.erase(path) > 0;
    for (auto it = folders.begin(); it != folders.end();) {
        if (it->first == path || isBelow(it->first, path)) {
            it = folders.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    for (const std::string& item : treeLocked(path)) {
        // Inner bundle entries are not keys in the bundle map, so for them this erase finds
        // nothing and the disk is left alone.
        if (model_.processes.bundles.erase(item) > 0) {
            model_.disk.removeLocked(item);
        }
        looseItems.erase(item);
        attributes.erase(item);
        removed = true;
    }
    return removed ? std::nullopt : std::optional<FileError>(errorFor(ENOENT));
}

std::vector<std::string> SimFileManagerModel::contentsDeeplyLocked(const std::string& folder) const {
    std::vector<std::string> tree = treeLocked(folder);
    if (!tree.empty()) {
        // The first entry is the folder itself. A leaf item or an inner entry therefore lists
        // nothing.
        tree.erase(tree.begin());
    }
    return tree;
}

int SimFileManagerModel::removeAttributeLocked(const std::string& given, const std::string& name) {
    const std::string path = clean(given);
    if (!existsLocked(path)) {
        // Missing paths give ENOENT, while an existing path without that attribute gives
        // `kNoAttribute`, and success gives 0.
        return ENOENT;
    }
    auto found = attributes.find(path);
    if (found == attributes.end() || found->second.erase(name) == 0) {
        return kNoAttribute;
    }
    return 0;
}

std::string SimFileManagerModel::trashPathLocked(const std::string& name) const {
    const std::string trash = model_.home.string() + "/.Trash/";
    std::string candidate = trash + name;
    // The Finder numbers a name the Trash already holds: "Ombrix 2.app".
    const auto dot = name.rfind('.');
    // A leading dot is not treated as an extension, so ".hidden" is numbered as ".hidden 2". A
    // name with no dot, such as "Notes", becomes "Notes 2", then "Notes 3".
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    for (int n = 2; existsLocked(candidate); ++n) {
        candidate = trash + stem + " " + std::to_string(n) + extension;
    }
    return candidate;
}

std::variant<std::string, FileError> SimFileManagerModel::trashLocked(const std::string& given) {
    const std::string path = clean(given);
    const std::vector<std::string> tree = treeLocked(path);
    if (tree.empty()) {
        return errorFor(ENOENT);
    }
    const std::string to = trashPathLocked(lastComponent(path));
    // Only a bundle root moves in the bundle map and on the disk; its inner entries need no keys
    // of their own.
    if (auto bundle = model_.processes.bundles.find(path); bundle != model_.processes.bundles.end()) {
        SimProcessesModel::Bundle moved = std::move(bundle->second);
        model_.processes.bundles.erase(bundle);
        moved.path = to;
        model_.disk.removeLocked(path);
        model_.disk.addBundleLocked(to, moved.bundleIdentifier, moved.name, moved.infoList);
        model_.processes.bundles[to] = std::move(moved);
    }
    for (const std::string& item : tree) {
        if (looseItems.erase(item) > 0) {
            looseItems.insert(to + item.substr(path.size()));
        }
        if (auto found = attributes.find(item); found != attributes.end()) {
            // The attribute names move to the new path and are not copied, so the old path keeps
            // none.
            std::set<std::string> names = std::move(found->second);
            attributes.erase(found);
            attributes[to + item.substr(path.size())] = std::move(names);
        }
    }
    return to;
}

void SimFileManagerModel::setAttributeLocked(const std::string& path, const std::string& name, bool present,
                                             bool wholeTree) {
    // With `wholeTree`, every entry that the tree lists is marked. Without it, only the cleaned
    // path is marked, even if nothing exists there.
    std::vector<std::string> items = wholeTree ? treeLocked(path) : std::vector<std::string>{clean(path)};
    for (const std::string& item : items) {
        if (present) {
            attributes[item].insert(name);
        } else if (auto found = attributes.find(item); found != attributes.end()) {
            found->second.erase(name);
        }
    }
}

}  // namespace ombrix
