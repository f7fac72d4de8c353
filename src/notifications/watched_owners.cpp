#include "notifications/watched_owners.h"

#include "notifications/chevron_badge.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// Lowercased id → id; of ids that differ only in letter case the first met keeps the key.
std::map<std::string, std::string> byKey(const std::vector<std::string>& ids) {
    std::map<std::string, std::string> keys;
    for (const std::string& id : ids) {
        keys.emplace(unicode::lowercased(id), id);
    }
    return keys;
}

}  // namespace

WatchedOwners WatchedOwners::derive(const Inputs& inputs, const OSVersionFlags& flags) {
    std::vector<std::string> candidates(inputs.hiddenOwnerIDs.begin(), inputs.hiddenOwnerIDs.end());
    std::set<std::string> hiddenKeys;
    for (const std::string& id : candidates) {
        hiddenKeys.insert(unicode::lowercased(id));
    }
    // From 27 the system hides every icon of an app it does not allow, so a running app from outside
    // the shared Applications folders whose icon is not drawn is hidden too, though the person never
    // hid it.
    if (inputs.isHidingActive && flags.usesRestrictionService()) {
        for (const CatalogApp& app : inputs.catalogApps) {
            if (app.isRunning && app.location >= InstallLocation::userApplications && app.drawnCount == 0 &&
                hiddenKeys.insert(unicode::lowercased(app.ownerID)).second) {
                candidates.push_back(app.ownerID);
            }
        }
    }

    WatchedOwners result;
    result.counted = std::set<std::string>(candidates.begin(), candidates.end());
    result.countedByKey = byKey(candidates);

    const std::set<std::string> dotsOff = ownersWithDotsOff(inputs.appOverrides);
    std::vector<std::string> watched;
    if (inputs.panelIconSource == PanelIconSource::appIcon || !inputs.isScreenCaptureGranted) {
        for (const std::string& id : candidates) {
            if (!dotsOff.contains(unicode::lowercased(id))) {
                watched.push_back(id);
            }
        }
    } else {
        watched = candidates;
        result.includeAll = true;
    }
    result.watched = std::set<std::string>(watched.begin(), watched.end());
    result.watchedByKey = byKey(watched);
    result.isWatching = shouldWatch(inputs.settings, inputs.appOverrides, result.includeAll,
                                    static_cast<int>(result.watched.size()));
    return result;
}

}  // namespace ombrix
