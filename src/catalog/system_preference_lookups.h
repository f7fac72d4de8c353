// System preference and owner lookups: three stateless functions that the system's dealings with macOS
// system items share. One reads macOS's own visibility setting of a system item from another app's
// preference domain as text; one finds the lowest pid of a running app by bundle identifier, asking the
// platform at the moment of the call; one lists the pids of the processes that own a system item unit.
//
// Threads: any. Nothing is kept and no lock is taken here; the platform services answer from any
// thread. The bar scan reaches `systemPreferenceValue` through the function it is handed (menu bar
// reading sits below this library).
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <string>
#include <vector>

#include "menubar/os_version_flags.h"
#include "menubar/system_item_units.h"
#include "platform/preferences_domains.h"
#include "platform/workspace.h"
#include "runtime/property_list.h"

namespace ombrix {

// What `systemPreferenceValue` gives when the key has no value.
inline constexpr const char* kMissingPreferenceValue = "(missing)";

// The value of the default's key in its domain for the current user (for the current host when the
// default is kept per host, else for any host), synchronised first, as text: a number gives its digits,
// a string itself; `kMissingPreferenceValue` when unset.
std::string systemPreferenceValue(PreferencesDomains& domains,
                                  const SystemItemUnits::VisibilityDefault& value);

// A stored value as the platform describes an arbitrary object in text.
std::string preferenceValueDescription(const PropertyListValue& value);

// The smallest pid among the running, not terminated apps with exactly this bundle identifier; 0 when
// none runs.
pid_t lowestRunningPID(const Workspace& workspace, const std::string& bundleID);

// One pid per owner process of the unit on the running release (its macOS 27 owner from 27 on when it has
// one, else its owner below 27; from 26 on Control Center follows an owner that is not Control Center),
// 0 for an owner that does not run. Empty for an identifier that names no unit.
std::vector<pid_t> systemItemOwnerPIDs(const Workspace& workspace, const std::string& unitID,
                                       const OSVersionFlags& flags);

}  // namespace ombrix
