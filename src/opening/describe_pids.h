// The process lists of the opener's log lines.
//
// Pure; any thread.
#pragma once

#include <sys/types.h>
#include <set>
#include <string>

namespace ombrix {

// "the app" when `wholeApp` is set; otherwise the pids in ascending order, in decimal, joined with ","
// and no space ("97,812"), empty for no pids.
std::string describePIDs(const std::set<pid_t>& pids, bool wholeApp);

}  // namespace ombrix
