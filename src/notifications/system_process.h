// The system's own processes that the notifications read (the Dock, Notification Center's UI), found by
// bundle identifier.
//
// Any process of the same user may claim either identifier, and a false Dock or Notification Center
// would feed badges or wake-ups at will; so only a process whose bundle lies in the sealed system volume
// ("/System/", not the writable data volume behind it) counts, and among several the lowest pid. Any
// thread.
#pragma once

#include <sys/types.h>
#include <optional>
#include <string>

namespace ombrix {

class Workspace;

// The lowest pid of a running, not terminated system process with this bundle identifier.
std::optional<pid_t> systemProcessPID(const Workspace& workspace, const std::string& bundleIdentifier);

// Whether `bundlePath` lies in the system's own, read-only folders.
bool isSystemBundlePath(const std::string& bundlePath);

}  // namespace ombrix
