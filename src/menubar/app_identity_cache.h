// AppIdentityCache: one `AppIdentity` per process id, so that repeated scans do not open bundles again.
//
// Threads: any. Every access to the map holds the cache's own mutex, and nothing else is called while
// it is held; the slow parts (asking the workspace, opening bundles) run outside it, so two threads may
// build the same identity at once and the later store wins.
//
// Ownership: the program makes one instance over the platform at launch and keeps it for the life of the
// process (the scanner uses it); tests make their own. Non-copyable.
#pragma once

#include <sys/types.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "menubar/app_identity.h"

namespace ombrix {

class Bundles;
class FileSystem;
class Processes;
class Workspace;

class AppIdentityCache {
public:
    AppIdentityCache(std::shared_ptr<Workspace> workspace, std::shared_ptr<Processes> processes,
                     std::shared_ptr<Bundles> bundles, std::shared_ptr<FileSystem> fileSystem);
    AppIdentityCache(const AppIdentityCache&) = delete;
    AppIdentityCache& operator=(const AppIdentityCache&) = delete;

    // The identity of a living process: the cached one while the process lives and its bundle path still
    // equals `bundlePath` as a URL's path (a final "/" dropped; both absent counts as equal), else a fresh
    // one from the workspace. None for a pid below 1, a dead process, or a process the workspace does not
    // list.
    std::optional<AppIdentity> identity(pid_t pid, const std::optional<std::string>& bundlePath);
    // Drops every entry whose process id is not in `livePIDs`.
    void prune(const std::set<pid_t>& livePIDs);

    // How many identities are cached (diagnostics and tests).
    std::size_t count() const;

private:
    std::shared_ptr<Workspace> workspace_;
    std::shared_ptr<Processes> processes_;
    std::shared_ptr<Bundles> bundles_;
    std::shared_ptr<FileSystem> fileSystem_;
    mutable std::mutex mutex_;
    std::map<pid_t, AppIdentity> identities_;
};

}  // namespace ombrix
