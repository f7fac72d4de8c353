// Ready-made scenarios for measurements and tests that need a Mac of a particular shape.
#pragma once

#include <cstdint>
#include <string>

#include "sim/sim_scenario.h"

namespace ombrix::SimScenarioPresets {

inline constexpr int kCrowdedMacApps = 115;
inline constexpr int kCrowdedMacAppsWithItems = 16;

// A crowded Mac on `version`: `apps` running apps, `appsWithItems` of them agents with one to three
// status items, spread evenly from the first (every seventh of the first 112 by default), each app
// answering Accessibility as the answer-time model assigns with `answerTimeSeed`.
SimScenario crowdedMac(OSVersion version, uint64_t answerTimeSeed = 1, int apps = kCrowdedMacApps,
                       int appsWithItems = kCrowdedMacAppsWithItems);

// An app extension (".appex") or XPC service (".xpc") bundle inside `hostApp`'s bundle, not running
// until launched: macOS starts such helpers on its own, and they bring no status item.
SimAppSpec bundledHelper(const std::string& hostAppPath, const std::string& bundleIdentifier,
                         const std::string& name, const std::string& extension);

}  // namespace ombrix::SimScenarioPresets
