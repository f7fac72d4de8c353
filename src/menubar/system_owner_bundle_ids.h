// The macOS processes that own the system's own menu bar items. They are never hidden as apps: the
// catalog, the allowlist and the hiding controller all tell them apart by this list.
//
// Constants built once on first use; any thread.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace ombrix {

// The twelve macOS processes that own menu bar items and are never hidden as apps, in list order and
// their own letter case.
const std::vector<std::string>& systemOwnerBundleIDList();
// The same, lowercased.
const std::set<std::string>& systemOwnerBundleIDs();

}  // namespace ombrix
