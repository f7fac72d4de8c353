// InstalledAppsIndex: the bundle identifiers of the apps installed in the standard application folders.
//
// A refresh walks three folder trees ("/Applications" four levels deep, "/System/Applications" two,
// "/System/Library/CoreServices" one), reads each app bundle's identifier from its information list and
// looks inside the bundles found for nested apps (helpers, login items) two levels down, except under
// CoreServices. From macOS 27 only apps that lie in the applications folders or the system folders
// enter the set; below 27 every app found does. Hidden entries are skipped and links to folders are not
// followed; a link named like an app counts as one and is read through. A refresh stops adding at
// `kMaxIdentifiers`.
//
// Threads. Shared across threads: a refresh runs on the index's own queue, never on the main thread, and
// replaces the whole set at its end under the mutex, so a reader sees the previous complete set or the
// new one, never a partial one. `bundleIDs()` may be called on any thread. File-system failures are
// silent: a folder that cannot be listed or an entry that cannot be read adds nothing.
//
// Owner. One per process, made after the runtime is installed (the queue lives with it) and kept for the
// life of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "menubar/os_version_flags.h"
#include "platform/file_system.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/serial_queue.h"
#include "runtime/task.h"

namespace ombrix {

class InstalledAppsIndex {
public:
    // The published result.
    struct State {
        std::set<std::string> bundleIDs;  // empty before the first refresh
        std::optional<Date> lastRefresh;
    };

    // One folder tree of the walk.
    struct Root {
        std::string url;
        int64_t maxDepth = 0;
        bool includesHelpers = false;
    };

    static constexpr std::size_t kMaxIdentifiers = 5000;

    InstalledAppsIndex(std::shared_ptr<FileSystem> fileSystem, OSVersionFlags flags);
    InstalledAppsIndex(const InstalledAppsIndex&) = delete;
    InstalledAppsIndex& operator=(const InstalledAppsIndex&) = delete;

    // Main thread, in a task: walks the trees on the index's queue, stores the result and returns the set.
    Task<std::set<std::string>> refresh();
    // The walk itself, on the calling thread (the queue's job); stores and returns the result.
    std::set<std::string> refreshNow();

    // Any thread: a copy of the current set.
    std::set<std::string> bundleIDs() const;
    std::optional<Date> lastRefresh() const;

private:
    struct Search;

    void scanFolder(const std::string& folder, int64_t depth, const Root& root, Search& search) const;
    void recordApp(const std::string& app, bool includesHelpers, int64_t depth, Search& search) const;
    std::optional<std::string> bundleIdentifier(const std::string& app) const;

    std::shared_ptr<FileSystem> fileSystem_;
    OSVersionFlags flags_;
    Logger log_;
    SerialQueue queue_;
    mutable std::mutex mutex_;
    State state_;
};

}  // namespace ombrix
