// The report of a headless run: the final state of the simulated Mac as JSON.
//
// It holds what end-to-end checks read: the macOS version and the date; the displays; the running
// processes and the front app; every status item (owner, autosave name, identifier, frame, whether it is
// on screen, its window and stored position), left to right; every window, front to back; the pointer;
// the program's own defaults; whether the program's process ended and the status it exited with; the
// macOS 27 restrictions in force and the process activities open; the log lines; the screenshots the
// run took; the announcements and haptic taps the program made, with their uptime in seconds; and where
// the person's hot-key presses went (the program's handler, or another app holding the combination); the
// files saved through the program's save panels with their text, and what it showed in Finder; how often it
// beeped; and the picture copies it keeps for the panel. Each
// of the program's own windows carries its "accessibility" tree (role, label, value, frame, actions;
// "selected" on the chosen one of a group, "truncated" on one whose text shows cut short). Frames
// are window-server points (origin at the top-left of the first display, y down). Paths inside the simulated
// home read "~/...". Keys are sorted, so equal worlds give equal files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/files.h"
#include "runtime/json.h"
#include "runtime/log.h"
#include "sim/sim_world.h"

namespace ombrix::WorldReport {

// The report of `world` as it is now, with `log` (oldest first) and the screenshots written so far.
Json make(SimWorld& world, const std::vector<LogEntry>& log,
          const std::vector<std::filesystem::path>& screenshots);

// The report as text: indented, keys sorted, one trailing line break.
std::string text(const Json& report);

// Writes the report as `writeFileAtomically` writes (a link is followed, a device or fifo written in
// place, a folder refused); the folder is created when missing.
FileStatus write(const Json& report, const std::filesystem::path& file);

}  // namespace ombrix::WorldReport
