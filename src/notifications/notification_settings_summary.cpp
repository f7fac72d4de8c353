/*
 * Builds the diagnostics line: the stored settings, or defaults when none are stored, written as
 * clauses in a fixed order. It ends with two counts over the app overrides.
 */
#include "notifications/notification_settings_summary.h"

#include <algorithm>

#include <fmt/format.h>

namespace ombrix {

namespace {

// The seconds of a brief showing when the document sets none, and the range any setting is held to.
constexpr int64_t kDefaultBriefSeconds = 5;
constexpr int64_t kShortestBriefSeconds = 3;
constexpr int64_t kLongestBriefSeconds = 30;

// Only a count of exactly 1 is singular; 0 gives "0 apps".
std::string apps(int count) {
    return count == 1 ? "1 app" : fmt::format("{} apps", count);
}

// An empty string for none; the caller prints this only when the effect is not none.
std::string_view attentionText(AttentionEffect effect) {
    switch (effect) {
        case AttentionEffect::green:
            return "green";
        case AttentionEffect::breathe:
            return "breathe";
        case AttentionEffect::none:
            break;
    }
    return {};
}

}  // namespace

std::string notificationSettingsSummary(const std::optional<NotificationSettings>& stored,
                                        const std::map<std::string, AppOverride>& overrides) {
    const NotificationSettings settings = stored.value_or(NotificationSettings{});
    std::string text = "Notifications: ";
    text += storedName(settings.indicator);
    if (showsCount(settings.indicator))
        text += settings.countSource == CountSource::notifications ? " of notifications" : " of apps";
    if (settings.showsBriefly) {
        // An unset value gives 5; 45 becomes 30 and 1 becomes 3.
        const auto brief = std::clamp(settings.briefSeconds.value_or(kDefaultBriefSeconds),
                                      kShortestBriefSeconds, kLongestBriefSeconds);
        text += fmt::format(" for {} s", brief);
    }
    if (settings.attention != AttentionEffect::none)
        text += fmt::format(", {} on a new one", attentionText(settings.attention));
    text += settings.color ? ", custom colour, " : ", system colour, ";
    text += settings.showsCellDots ? "cell dots on" : "cell dots off";
    text += settings.reactionsPaused ? ", reactions paused" : ", reactions on";
    // The clause appears only when quiet-while-mirroring is off.
    if (!settings.quietWhileMirroring)
        text += " (also while mirroring)";
    text += ", ";

    int muted = 0;
    int shownInBar = 0;
    for (const auto& [ownerID, override] : overrides) {
        if (!override.badge)
            continue;
        // Each override counts at most once, and a dot that is off makes it muted whatever its
        // reaction.
        if (override.badge->showsDot == false) {
            ++muted;
        } else if (override.badge->reaction == ReactionChoice::showInMenuBar) {
            ++shownInBar;
        }
    }
    text += apps(muted) + " muted, " + apps(shownInBar) + " show in the menu bar";
    return text;
}

}  // namespace ombrix
