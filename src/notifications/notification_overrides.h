// NotificationOverrides: what an app's own notification choices say about showing it in the menu bar.
//
// Owner ids are compared without regard to letter case. When two overrides differ only in the case of
// their keys, the one whose key text sorts first answers, so that the answer never depends on an order
// nobody chose. Pure functions; any thread.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "config/app_override.h"

namespace ombrix::NotificationOverrides {

// A showing lasts this long without a choice of the app's, and never shorter or longer than the bounds.
inline constexpr int kDefaultShowingSeconds = 30;
inline constexpr int kShortestShowingSeconds = 5;
inline constexpr int kLongestShowingSeconds = 60;

// The first override, in ascending order of key text, whose key equals the owner id in lower case; null
// when there is none.
const AppOverride* overrideFor(const std::map<std::string, AppOverride>& overrides, std::string_view ownerID);

// The app's reaction: its badge's reaction while its dot is not switched off, else none.
ReactionChoice reaction(const std::map<std::string, AppOverride>& overrides, std::string_view ownerID);

// How many seconds a showing of the app lasts: its own choice within the bounds, else the default.
int showingSeconds(const std::map<std::string, AppOverride>& overrides, std::string_view ownerID);

}  // namespace ombrix::NotificationOverrides
