/*
 * Looks up an app's override by owner id without regard to letter case, and derives from it the
 * reaction a new notification gets and how long a showing lasts. Both answers fall back to their
 * defaults when no key matches.
 */
#include "notifications/notification_overrides.h"

#include <algorithm>

#include "runtime/unicode.h"

namespace ombrix::NotificationOverrides {

const AppOverride* overrideFor(const std::map<std::string, AppOverride>& overrides,
                               std::string_view ownerID) {
    const std::string key = unicode::lowercased(ownerID);
    // The map runs in ascending order of key text.
    for (const auto& [id, entry] : overrides) {
        // Each key is lower-cased during the scan, so the first match in the map's ascending order
        // answers.
        if (unicode::lowercased(id) == key) {
            return &entry;
        }
    }
    return nullptr;
}

ReactionChoice reaction(const std::map<std::string, AppOverride>& overrides, std::string_view ownerID) {
    const AppOverride* entry = overrideFor(overrides, ownerID);
    // Only a dot explicitly equal to false silences the reaction.
    if (!entry || !entry->badge || entry->badge->showsDot == false) {
        return ReactionChoice::none;
    }
    return entry->badge->reaction.value_or(ReactionChoice::none);
}

int showingSeconds(const std::map<std::string, AppOverride>& overrides, std::string_view ownerID) {
    const AppOverride* entry = overrideFor(overrides, ownerID);
    if (!entry || !entry->badge || !entry->badge->revealSeconds) {
        return kDefaultShowingSeconds;
    }
    const int64_t chosen = *entry->badge->revealSeconds;
    // Clamping in 64 bits before narrowing keeps a huge choice from wrapping: 2 gives 5, 90 gives
    // 60, and 45 stays 45.
    return static_cast<int>(std::clamp<int64_t>(chosen, kShortestShowingSeconds, kLongestShowingSeconds));
}

}  // namespace ombrix::NotificationOverrides
