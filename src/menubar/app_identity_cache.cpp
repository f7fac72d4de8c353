/*
 * Keeps one AppIdentity per pid behind a mutex. On a cache hit, identity checks that the process
 * still lives and that its bundle path still matches, then returns the cached copy. Otherwise it
 * asks the workspace and builds a fresh identity outside the lock. prune and count work directly
 * on the same map under that mutex.
 */
#include "menubar/app_identity_cache.h"

#include "platform/bundle.h"
#include "platform/file_system.h"
#include "platform/processes.h"
#include "platform/workspace.h"
#include "runtime/standardised_path.h"

namespace ombrix {

AppIdentityCache::AppIdentityCache(std::shared_ptr<Workspace> workspace, std::shared_ptr<Processes> processes,
                                   std::shared_ptr<Bundles> bundles, std::shared_ptr<FileSystem> fileSystem)
    : workspace_(std::move(workspace)),
      processes_(std::move(processes)),
      bundles_(std::move(bundles)),
      fileSystem_(std::move(fileSystem)) {}

std::optional<AppIdentity> AppIdentityCache::identity(pid_t pid,
                                                      const std::optional<std::string>& bundlePath) {
    // Pids of zero or below are rejected before any lookup or cache write.
    if (pid < 1) {
        return std::nullopt;
    }
    // The hit is copied out so the lock is released before the process is probed.
    std::optional<AppIdentity> cached;
    {
        std::lock_guard lock(mutex_);
        auto it = identities_.find(pid);
        if (it != identities_.end()) {
            cached = it->second;
        }
    }
    if (cached) {
        // A process that belongs to someone else (EPERM) still lives.
        if (processes_->probe(pid) == ProcessProbe::noSuchProcess) {
            std::lock_guard lock(mutex_);
            // A dead pid's entry is erased and the workspace is not asked, so a reused pid is
            // rebuilt on the next call.
            identities_.erase(pid);
            return std::nullopt;
        }
        // The given path gets the same final-slash trim, so "/A/X.app/" matches a cached
        // "/A/X.app", and absent on both sides also matches.
        const std::optional<std::string> givenPath =
            bundlePath ? std::optional(droppingFinalSlash(*bundlePath)) : std::nullopt;
        if (cached->bundlePath == givenPath) {
            return cached;
        }
    }
    // A miss or a changed path falls through to a rebuild from the running application's bundle
    // and executable paths, identifier and name.
    RunningApplicationRef app = workspace_->runningApplication(pid);
    if (!app || app->isTerminated()) {
        return std::nullopt;
    }
    AppIdentity fresh = AppIdentity::make(*bundles_, *fileSystem_, app->bundlePath(), app->executablePath(),
                                          app->bundleIdentifier(), app->localizedName());
    // When two threads rebuild the same pid, the later store wins.
    std::lock_guard lock(mutex_);
    identities_[pid] = fresh;
    return fresh;
}

void AppIdentityCache::prune(const std::set<pid_t>& livePIDs) {
    std::lock_guard lock(mutex_);
    std::erase_if(identities_, [&](const auto& entry) { return livePIDs.count(entry.first) == 0; });
}

std::size_t AppIdentityCache::count() const {
    std::lock_guard lock(mutex_);
    return identities_.size();
}

}  // namespace ombrix
