/*
 * Builds the set of installed bundle identifiers by walking fixed folder roots through the
 * file-system abstraction. scanFolder lists a folder, hands each app to recordApp and descends
 * into plain folders until the root's depth limit. recordApp reads the identifier from the
 * bundle's Info.plist and filters it by install location when the OS flags call for it. It then
 * looks for nested apps in fixed bundle subfolders. One Search value collects ids and counts for a
 * whole walk, and refreshNow publishes it under the mutex at the end.
 */
#include "catalog/installed_apps_index.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "menubar/install_location.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

constexpr const char* kIndexQueueLabel = "com.velmorn.ombrix.installed-apps";

// Each root is listed at depth 1. A maximum of 4 walks the root and three levels of plain
// subfolders below it, while a maximum of 1 lists the root alone. The third field turns the
// nested-app search on.
const InstalledAppsIndex::Root kRoots[] = {
    {"/Applications", 4, true},
    {"/System/Applications", 2, true},
    {"/System/Library/CoreServices", 1, false},
};

// The folders inside an app bundle searched for nested apps, in this order.
constexpr const char* kNestedFolders[] = {
    "Contents",
    "Contents/Applications",
    "Contents/Helpers",
    "Contents/Library",
    "Contents/Library/Helpers",
    "Contents/Library/LaunchServices",
    "Contents/Library/LoginItems",
    "Contents/MacOS",
    "Contents/Resources",
};

// Nested apps are searched in the apps the walk finds and in the apps nested in those.
constexpr int64_t kMaxNestingDepth = 1;

// One listed item, classified. With no properties both flags stay false, and the walk ignores the
// item.
struct Entry {
    std::string url;
    bool isApp = false;
    bool isPlainFolder = false;
};

// Takes the text after the last dot and compares it case-insensitively in ASCII: "Tool.APP"
// matches, and a name with no dot does not.
bool hasAppExtension(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return extension == "app";
}

std::vector<Entry> folderEntries(const FileSystem& fileSystem, const std::string& folder) {
    std::vector<Entry> entries;
    std::optional<std::vector<DirectoryEntry>> listing = fileSystem.contentsOfDirectory(folder);
    if (!listing) {
        return entries;
    }
    for (const DirectoryEntry& listed : *listing) {
        if (listed.name.starts_with(".")) {
            continue;
        }
        Entry entry{listed.path};
        if (listed.properties) {
            const DirectoryEntry::Properties& p = *listed.properties;
            bool isAppName = hasAppExtension(listed.name);
            // A link named like an app counts as an app, but a link is never a plain folder, so
            // links to folders are not walked. A package directory not named .app is neither and
            // is ignored.
            entry.isApp = isAppName && (p.isDirectory || p.isSymbolicLink);
            entry.isPlainFolder = p.isDirectory && !p.isSymbolicLink && !isAppName && !p.isPackage;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

struct InstalledAppsIndex::Search {
    std::set<std::string> bundleIDs;
    int64_t appCount = 0;
    int64_t skippedCount = 0;

    // The cap is checked before each app is recorded, so a walk stops adding once the set holds
    // kMaxIdentifiers ids.
    bool isFull() const { return bundleIDs.size() >= kMaxIdentifiers; }
};

InstalledAppsIndex::InstalledAppsIndex(std::shared_ptr<FileSystem> fileSystem, OSVersionFlags flags)
    : fileSystem_(std::move(fileSystem)),
      flags_(flags),
      log_(std::string(kLogSubsystem), "discovery"),
      queue_(kIndexQueueLabel) {}

Task<std::set<std::string>> InstalledAppsIndex::refresh() {
    // Hands the walk to the index's queue and resumes with the set it returns.
    co_return co_await queue_.run([this] { return refreshNow(); });
}

std::set<std::string> InstalledAppsIndex::refreshNow() {
    Clock& clock = Runtime::current().clock();
    Instant started = clock.now();
    Search search;
    for (const Root& root : kRoots) {
        scanFolder(root.url, 1, root, search);
    }
    // The elapsed time covers only the walk, not publishing or logging, and is rounded to whole
    // milliseconds for the log.
    double elapsed = toMilliseconds(clock.now() - started);
    {
        std::lock_guard lock(mutex_);
        // The set and the refresh date are replaced together under the lock, so a reader sees
        // either the old pair or the new one.
        state_.bundleIDs = search.bundleIDs;
        state_.lastRefresh = clock.date();
    }
    log_.info("installed apps: {} ids from {} apps in {} ms, {} outside allowlistable locations",
              search.bundleIDs.size(), search.appCount, static_cast<int64_t>(std::lround(elapsed)),
              search.skippedCount);
    if (search.isFull()) {
        log_.notice("installed apps: stopped at the cap of {} ids", kMaxIdentifiers);
    }
    return search.bundleIDs;
}

void InstalledAppsIndex::scanFolder(const std::string& folder, int64_t depth, const Root& root,
                                    Search& search) const {
    if (depth > root.maxDepth) {
        return;
    }
    for (const Entry& entry : folderEntries(*fileSystem_, folder)) {
        if (search.isFull()) {
            return;
        }
        if (entry.isApp) {
            recordApp(entry.url, root.includesHelpers, 0, search);
        } else if (entry.isPlainFolder) {
            scanFolder(entry.url, depth + 1, root, search);
        }
    }
}

void InstalledAppsIndex::recordApp(const std::string& app, bool includesHelpers, int64_t depth,
                                   Search& search) const {
    // Every app found is counted, including ones without an identifier and ones later skipped by
    // location.
    ++search.appCount;
    if (std::optional<std::string> identifier = bundleIdentifier(app)) {
        // With the separator mechanism every identifier enters. Otherwise only apps classified in
        // the applications folder, one of its subfolders or the system folders enter, and the rest
        // are counted as skipped.
        if (flags_.usesSeparatorMechanism()) {
            search.bundleIDs.insert(*identifier);
        } else {
            InstallLocation location = classifyInstallLocation(app, *fileSystem_);
            if (location == InstallLocation::applications ||
                location == InstallLocation::applicationsSubfolder || location == InstallLocation::system) {
                search.bundleIDs.insert(*identifier);
            } else {
                ++search.skippedCount;
            }
        }
    }
    // Nested apps are searched from depths 0 and 1 only, so an app nested two bundles deep is
    // recorded but not searched further.
    if (!includesHelpers || depth > kMaxNestingDepth) {
        return;
    }
    for (const char* nested : kNestedFolders) {
        for (const Entry& entry : folderEntries(*fileSystem_, app + "/" + nested)) {
            if (!entry.isApp) {
                continue;  // plain folders inside a bundle are not walked
            }
            if (search.isFull()) {
                return;
            }
            recordApp(entry.url, true, depth + 1, search);
        }
    }
}

// Any missing step gives no identifier: an unreadable Info.plist, a non-dictionary, a missing key,
// a non-string value or an empty string.
std::optional<std::string> InstalledAppsIndex::bundleIdentifier(const std::string& app) const {
    std::optional<PropertyListValue> info = fileSystem_->propertyList(app + "/Contents/Info.plist");
    if (!info) {
        return std::nullopt;
    }
    std::optional<PropertyListDictionary> dictionary = info->asDictionary();
    if (!dictionary) {
        return std::nullopt;
    }
    auto it = dictionary->find("CFBundleIdentifier");
    if (it == dictionary->end()) {
        return std::nullopt;
    }
    std::optional<std::string> identifier = it->second.asString();
    if (!identifier || identifier->empty()) {
        return std::nullopt;
    }
    return identifier;
}

std::set<std::string> InstalledAppsIndex::bundleIDs() const {
    std::lock_guard lock(mutex_);
    return state_.bundleIDs;
}

std::optional<Date> InstalledAppsIndex::lastRefresh() const {
    std::lock_guard lock(mutex_);
    return state_.lastRefresh;
}

}  // namespace ombrix
