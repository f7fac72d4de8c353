// WatchedOwners: which owners the notification monitor watches (their Dock badges are tracked) and
// which count as hidden for the chevron, from what is hidden, how hiding stands, the notification
// settings and how the panel pictures its icons.
//
// Pure; may run on any thread. The monitor derives it again whenever one of its inputs changes.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/app_override.h"
#include "config/notification_settings.h"
#include "config/preference_choices.h"
#include "menubar/install_location.h"
#include "menubar/os_version_flags.h"

namespace ombrix {

struct WatchedOwners {
    // One app of the catalog, as far as the derivation needs it.
    struct CatalogApp {
        std::string ownerID;
        bool isRunning = false;
        InstallLocation location = InstallLocation::unknown;
        int drawnCount = 0;  // icons of the app drawn in the menu bar
    };

    struct Inputs {
        std::set<std::string> hiddenOwnerIDs{};
        bool isHidingActive = false;
        std::vector<CatalogApp> catalogApps{};
        NotificationSettings settings{};
        std::map<std::string, AppOverride> appOverrides{};
        PanelIconSource panelIconSource = PanelIconSource::menuBarIcon;
        bool isScreenCaptureGranted = false;
    };

    std::set<std::string> counted;                    // count as hidden (before the per-app dot filter)
    std::map<std::string, std::string> countedByKey;  // lowercased id → id; the first met keeps the key
    std::set<std::string> watched;
    std::map<std::string, std::string> watchedByKey;
    // The panel shows captured pictures: every counted owner is watched, dot or not, for its cell.
    bool includeAll = false;
    bool isWatching = false;

    // From macOS 27 (`flags`) the system hides every icon of an app at once.
    static WatchedOwners derive(const Inputs& inputs, const OSVersionFlags& flags);

    bool operator==(const WatchedOwners&) const = default;
};

}  // namespace ombrix
