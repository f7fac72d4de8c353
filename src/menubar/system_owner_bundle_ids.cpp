/*
 * Keeps the system menu bar owners as a fixed list in its own order and letter case, and as a
 * lowercased set derived from it for case-insensitive lookups.
 */
#include "menubar/system_owner_bundle_ids.h"

#include "runtime/unicode.h"

namespace ombrix {

const std::vector<std::string>& systemOwnerBundleIDList() {
    static const std::vector<std::string> owners{
        "com.apple.controlcenter",
        "com.apple.MenuBarAgent",
        "com.apple.systemuiserver",
        "com.apple.TextInputMenuAgent",
        "com.apple.Siri",
        "com.apple.Spotlight",
        "com.apple.wifi.WiFiAgent",
        "com.apple.ScreenTimeAgent",
        "com.apple.AirPlayUIAgent",
        "com.apple.UserNotificationCenter",
        "com.apple.notificationcenterui",
        "com.apple.loginwindow",
    };
    return owners;
}

const std::set<std::string>& systemOwnerBundleIDs() {
    // Derived from the list on the first call; identifiers that differ only in case would collapse
    // to one entry.
    static const std::set<std::string> owners = [] {
        std::set<std::string> lowered;
        for (const std::string& owner : systemOwnerBundleIDList()) {
            lowered.insert(unicode::lowercased(owner));
        }
        return lowered;
    }();
    return owners;
}

}  // namespace ombrix
