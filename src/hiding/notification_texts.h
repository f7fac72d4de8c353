// Fixed English texts about notifications of hidden apps that the logs and diagnostics print. Not
// localised: they are the system's own output, read by people who support it.
//
// Pure; may run on any thread.
#pragma once

#include <set>
#include <string>

namespace ombrix {

// The hidden apps as the hiding controller's state line and apply log name them: "nothing" for none;
// "apps left unnamed for a notification" while a notification is shown quietly (the log must not say
// which apps); otherwise the identifiers in ascending order, joined by ", ".
std::string describeAppsShownForNotification(const std::set<std::string>& bundleIDs, bool leftUnnamed);

}  // namespace ombrix
