// Short English texts about sets of hidden keys, shared by log lines and the controller's notes.
#pragma once

#include <set>
#include <string>

namespace ombrix {

// App keys sorted ascending, then "a system item" or "N system items" for the "system:" keys, joined
// with ", "; "nothing" for an empty set. Never names a system item.
std::string keyListText(const std::set<std::string>& keys);

// "" for no unit, " and 1 system item", else " and N system items"; appended to texts that count apps.
std::string systemItemSuffix(const std::set<std::string>& unitIDs);

}  // namespace ombrix
