// The unclean-exit ledger: notices at launch whether the previous run ended without an orderly
// termination and reports a crash loop when that happens again within `kCrashLoopWindow`.
//
// Two keys of the standard defaults: "ox.session.cleanExit" (false from each launch on, true once an
// orderly termination ran) and "ox.session.uncleanExits" (the launch instants that followed an unclean
// exit and lay inside the window at the last launch, oldest first). A stored value of the wrong kind is
// read as nothing: a clean-exit value that is not a Bool counts as a clean previous exit, and an
// unclean-exit list that is not an array of dates as an empty one; the next launch overwrites both.
// Main thread, once per launch.
#pragma once

#include <vector>

#include "runtime/clock.h"

namespace ombrix {

class UserDefaults;

namespace UncleanExitLedger {

inline constexpr const char* kCleanExitKey = "ox.session.cleanExit";
inline constexpr const char* kUncleanExitsKey = "ox.session.uncleanExits";
// An unclean exit counts towards a crash loop for this long.
inline constexpr Duration kCrashLoopWindow = seconds(600);

// The stored unclean-exit instants at least 0 s and less than the window before `now`, oldest first.
std::vector<Date> recentUncleanExits(Date now, const UserDefaults& defaults);

// Updates the ledger for this launch. True means a crash loop: this launch follows an unclean exit
// while another launch that followed one lies inside the window.
bool recordLaunch(Date now, UserDefaults& defaults);

}  // namespace UncleanExitLedger
}  // namespace ombrix
