// MoveAndRelaunch: the one-button fix for a copy that runs from a place where it may not hide (macOS 27).
// It copies the running bundle into /Applications off the main thread, hands the login item to the copy,
// starts a small shell script that opens the copy once this process has ended, moves the running copy to
// the Trash (unless macOS runs it from a translocated, read-only image) and quits.
//
// The script gets the process id and the copy's path as arguments of its own and quotes them itself, so
// no path can change what the shell runs. It probes the old process every 0.1 s and gives up after 600
// probes (about a minute) with the old copy still running, so nothing is lost.
//
// Main thread; no state of its own (callers keep their "moving" flag and error text). The copy runs on a
// queue of its own, and the task holds the login item weakly while it waits.
#pragma once

#include <sys/types.h>
#include <memory>
#include <optional>
#include <string>

#include "menubar/install_location.h"
#include "platform/platform.h"
#include "runtime/task.h"
#include "settings/launch_at_login.h"
#include "settings/settings_outside.h"

namespace ombrix::MoveAndRelaunch {

inline constexpr const char* kQueueLabel = "com.velmorn.ombrix.move-to-applications";
inline constexpr const char* kShell = "/bin/sh";
// Waits while the process "$1" lives (at most 600 probes of 0.1 s), then opens "$2".
inline constexpr const char* kRelaunchScript =
    "n=0\n"
    "while /bin/kill -0 \"$1\" 2>/dev/null; do\n"
    "    [ \"$n\" -ge 600 ] && exit 0\n"
    "    /bin/sleep 0.1\n"
    "    n=$((n + 1))\n"
    "done\n"
    "exec /usr/bin/open \"$2\"";

struct Services {
    Platform platform;
    std::weak_ptr<LaunchAtLogin> launchAtLogin;
    std::shared_ptr<SettingsOutside> outside;
};

// Moves, relaunches from Applications and quits: none once the application was asked to terminate; else
// the person-facing reason the copy failed, with nothing else changed.
Task<std::optional<std::string>> perform(Services services);
// Starts the relaunch script for the copy at `path`, waiting for `pid`; why it could not start, none when
// it did.
std::optional<std::string> startRelaunch(ChildProcesses& children, pid_t pid, const std::string& path);
// The sentence under the move button for a copy at `location`.
std::string explanationText(InstallLocation location);

}  // namespace ombrix::MoveAndRelaunch
