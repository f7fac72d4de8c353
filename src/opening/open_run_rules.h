// What an open's run decides before and after its strategies, apart from the opener: whether the icon's
// owner still runs, which other hidden apps a reveal should draw too, and the answer of a run that a
// newer open or a cancel ended. Main thread.
#pragma once

#include <sys/types.h>
#include <set>
#include <string>
#include <vector>

#include "config/preferences.h"
#include "menubar/menu_bar_item.h"
#include "menubar/os_version_flags.h"
#include "opening/open_attempt.h"
#include "platform/processes.h"
#include "runtime/clock.h"
#include "runtime/log.h"

namespace ombrix::OpenRunRules {

// A signal 0 to the pid succeeds or is refused for lack of permission; a pid of 0 or below is none.
// Without `processes` every owner counts as running.
bool isOwnerRunning(pid_t pid, const Processes* processes);

// Processes of other icons of `items` listed as not drawn that are hidden (by the person, or on macOS 27
// by running outside the Applications and System folders).
std::set<pid_t> otherHiddenPIDs(const MenuBarItem& besides, const std::vector<MenuBarItem>& items,
                                const Preferences* preferences, OSVersionFlags flags);

// Logs that a newer open or a cancel ended the open begun at `since`; `cancelled`, no hold.
OpenRunResult superseded(const Logger& log, const std::string& label, Instant since);

}  // namespace ombrix::OpenRunRules
