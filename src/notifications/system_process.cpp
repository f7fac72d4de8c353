/*
 * Finds the pid of a running, not terminated process with a given bundle identifier whose bundle
 * lies under /System/ but outside /System/Volumes/; when several match, the lowest pid wins.
 */
#include "notifications/system_process.h"

#include "platform/workspace.h"
#include "runtime/standardised_path.h"

namespace ombrix {

bool isSystemBundlePath(const std::string& bundlePath) {
    const std::string path = standardisedPath(bundlePath);
    // "/System/Volumes/" holds the writable data volume and others mounted into the system's tree.
    return path.starts_with("/System/") && !path.starts_with("/System/Volumes/");
}

std::optional<pid_t> systemProcessPID(const Workspace& workspace, const std::string& bundleIdentifier) {
    // Stays empty when no application passes every check.
    std::optional<pid_t> lowest;
    for (const RunningApplicationRef& app : workspace.runningApplications()) {
        if (app->isTerminated() || app->bundleIdentifier() != bundleIdentifier) {
            continue;
        }
        const std::optional<std::string> path = app->bundlePath();
        if (!path || !isSystemBundlePath(*path)) {
            continue;
        }
        const pid_t pid = app->processIdentifier();
        // Zero and negative pids are skipped, so only a positive pid is ever returned.
        if (pid <= 0) {
            continue;
        }
        if (!lowest || pid < *lowest) {
            lowest = pid;
        }
    }
    return lowest;
}

}  // namespace ombrix
