#include "sim/sim_file_system.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <vector>

#include "runtime/standardised_path.h"
#include "sim/sim_model.h"

namespace ombrix {

namespace {

// macOS gives up after this many links in one path (ELOOP); the path is then kept as it stands.
constexpr int kMaxLinkHops = 32;

}  // namespace

std::string SimFileSystem::homeDirectory() const {
    return model_->home.string();
}

std::string SimFileSystem::resolvingSymbolicLinks(const std::string& path) const {
    if (path.empty()) {
        return path;
    }
    std::map<std::string, std::string> links;
    for (const auto& [link, target] : model_->scenario.symbolicLinks) {
        links[joinedPath(standardisedPieces(pathPieces(model_->expandedHome(link)), true), true)] =
            model_->expandedHome(target);
    }
    const bool absolute = path.front() == '/';
    std::vector<std::string> parts = standardisedPieces(pathPieces(path), absolute);
    if (!absolute) {
        return joinedPath(parts, false);
    }
    if (links.empty()) {
        return joinedPath(parts, true);
    }
    // Walk from the root; a prefix that is a link is replaced by its target and the walk starts over.
    for (int hops = 0; hops < kMaxLinkHops; ++hops) {
        bool replaced = false;
        for (size_t n = 1; n <= parts.size() && !replaced; ++n) {
            std::vector<std::string> prefix(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(n));
            auto it = links.find(joinedPath(prefix, true));
            if (it == links.end()) {
                continue;
            }
            std::vector<std::string> next;
            if (!it->second.starts_with("/")) {
                next.assign(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(n - 1));
            }
            for (const std::string& p : pathPieces(it->second)) {
                next.push_back(p);
            }
            next.insert(next.end(), parts.begin() + static_cast<std::ptrdiff_t>(n), parts.end());
            parts = standardisedPieces(next, true);
            replaced = true;
        }
        if (!replaced) {
            break;
        }
    }
    return joinedPath(parts, true);
}

std::string SimFileSystem::displayName(const std::string& path) const {
    std::vector<std::string> parts = pathPieces(path);
    return parts.empty() ? std::string() : parts.back();
}

bool SimFileSystem::fileExists(const std::string& path) const {
    const std::string resolved = resolvingSymbolicLinks(path);
    {
        // Bundles and what the scenario puts on the disk lie there wherever they are, in the home too
        // (an app in ~/Applications).
        SimModel::Transaction tx(*model_);
        if (model_->processes.bundleLocked(resolved) != nullptr ||
            model_->disk.nodes.contains(model_->disk.normalisedLocked(resolved))) {
            return true;
        }
    }
    // The home's other files are the host's files in the world's storage folder.
    const std::string home = homeDirectory();
    if (resolved == home || resolved.starts_with(home + "/")) {
        std::error_code error;
        return std::filesystem::exists(model_->hostPath(resolved), error);
    }
    return false;
}

std::string SimFileSystem::fileSystemRepresentation(const std::string& path) const {
    // The home's files lie in the world's storage folder on the host.
    return model_->hostPath(path).string();
}

std::optional<std::vector<DirectoryEntry>> SimFileSystem::contentsOfDirectory(const std::string& path) const {
    if (!path.starts_with("/")) {
        return std::nullopt;
    }
    std::string resolved = resolvingSymbolicLinks(path);
    SimModel::Transaction tx(*model_);
    return model_->disk.listLocked(path, resolved);
}

std::optional<FileResourceValues> SimFileSystem::resourceValues(const std::string& path) const {
    const std::string resolved = resolvingSymbolicLinks(path);
    const std::string home = homeDirectory();
    {
        SimModel::Transaction tx(*model_);
        const auto& placed = model_->fileManager.placedFiles;
        if (auto it = placed.find(resolved); it != placed.end()) {
            return it->second.values;
        }
    }
    if (resolved != home && !resolved.starts_with(home + "/")) {
        return std::nullopt;
    }
    // The home lies on the Mac's own disk, which names neither value; the date is the host file's.
    std::error_code error;
    const auto time = std::filesystem::last_write_time(model_->hostPath(resolved), error);
    if (error) {
        return std::nullopt;
    }
    const auto system = std::chrono::file_clock::to_sys(time);
    return FileResourceValues{std::nullopt, std::nullopt,
                              Date{std::chrono::duration_cast<Duration>(system.time_since_epoch())}};
}

std::optional<PropertyListValue> SimFileSystem::propertyList(const std::string& path) const {
    if (!path.starts_with("/")) {
        return std::nullopt;
    }
    std::string resolved = resolvingSymbolicLinks(path);
    SimModel::Transaction tx(*model_);
    return model_->disk.propertyListLocked(resolved);
}

}  // namespace ombrix
