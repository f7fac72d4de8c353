#include "settings/menubar-items/app_hiding_rows.h"

#include "runtime/unicode.h"

namespace ombrix::AppHidingRows {

const std::set<std::string>& macOSOwnerIDs() {
    static const std::set<std::string> ids = [] {
        std::set<std::string> lowered;
        for (const char* id : {"com.apple.controlcenter", "com.apple.MenuBarAgent",
                               "com.apple.systemuiserver", "com.apple.TextInputMenuAgent", "com.apple.Siri",
                               "com.apple.Spotlight", "com.apple.wifi.WiFiAgent", "com.apple.ScreenTimeAgent",
                               "com.apple.AirPlayUIAgent", "com.apple.UserNotificationCenter",
                               "com.apple.notificationcenterui", "com.apple.loginwindow"}) {
            lowered.insert(unicode::lowercased(id));
        }
        return lowered;
    }();
    return ids;
}

std::vector<std::string> ownerKeys(const Input& input) {
    std::vector<std::string> keys{unicode::lowercased(input.id)};
    if (input.bundleID) {
        keys.push_back(unicode::lowercased(*input.bundleID));
    }
    return keys;
}

}  // namespace ombrix::AppHidingRows
