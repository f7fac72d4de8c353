/*
 * Checks notificationSettingsSummary, which turns optional stored settings and per-app overrides
 * into one line of text. Each case gives stored settings or none, overrides keyed by bundle ID,
 * and the expected line; stored defaults read the same as no settings.
 */
#include <gtest/gtest.h>

#include "notifications/notification_settings_summary.h"

namespace ombrix {
namespace {
namespace notification_settings_summary_test {

// Builds an override whose only set part is the badge.
AppOverride withBadge(std::optional<bool> showsDot, std::optional<ReactionChoice> reaction) {
    BadgeSetting badge;
    badge.showsDot = showsDot;
    badge.reaction = reaction;
    AppOverride override;
    override.badge = badge;
    return override;
}

// Starts from default settings and applies a captureless lambda passed as a plain function
// pointer.
NotificationSettings settings(void (*change)(NotificationSettings&)) {
    NotificationSettings s;
    change(s);
    return s;
}

TEST(NotificationSettingsSummaryTest, SummarisesTheSettingsInOneLine) {
    const auto show = ReactionChoice::showInMenuBar;
    AppOverride labelOnly;
    labelOnly.label = "Mail";
    // Counted, com.muted is muted, com.shows and com.shows.dot show in the bar, and com.label has
    // no badge and counts in neither.
    const std::map<std::string, AppOverride> oneMutedTwoShown{
        {"com.muted", withBadge(false, std::nullopt)},
        {"com.shows", withBadge(std::nullopt, show)},
        {"com.shows.dot", withBadge(true, show)},
        {"com.label", labelOnly},
    };
    const struct {
        const char* name;
        std::optional<NotificationSettings> stored;
        std::map<std::string, AppOverride> overrides;
        std::string text;
    } cases[] = {
        {"defaults",
         std::nullopt,
         {},
         "Notifications: dot, system colour, cell dots on, reactions on, 0 apps muted, 0 apps show in the "
         "menu bar"},
        {"stored defaults read as no settings",
         NotificationSettings{},
         {},
         "Notifications: dot, system colour, cell dots on, reactions on, 0 apps muted, 0 apps show in the "
         "menu bar"},
        {"everything away from the defaults", settings([](NotificationSettings& s) {
             // With 45 brief seconds the line reads 30 s, so the brief time is capped at 30; the
             // colour set makes it custom, and quietWhileMirroring off adds "(also while
             // mirroring)".
             s.indicator = ChevronIndicator::countTemplate;
             s.countSource = CountSource::notifications;
             s.showsBriefly = true;
             s.briefSeconds = 45;
             s.attention = AttentionEffect::green;
             s.color = RGBAColor{0.2, 0.4, 0.6, 1};
             s.showsCellDots = false;
             s.reactionsPaused = true;
             s.quietWhileMirroring = false;
         }),
         oneMutedTwoShown,
         "Notifications: countTemplate of notifications for 30 s, green on a new one, custom colour, cell "
         "dots off, "
         "reactions paused (also while mirroring), 1 app muted, 2 apps show in the menu bar"},
        {"a count of apps, briefly for the shortest time, breathing",
         settings([](NotificationSettings& s) {
             s.indicator = ChevronIndicator::count;
             s.showsBriefly = true;
             // One second reads as 3 s, so 3 is the shortest brief time.
             s.briefSeconds = 1;
             s.attention = AttentionEffect::breathe;
         }),
         {},
         "Notifications: count of apps for 3 s, breathe on a new one, system colour, cell dots on, reactions "
         "on, "
         "0 apps muted, 0 apps show in the menu bar"},
        {"an app icon, briefly for the default time",
         settings([](NotificationSettings& s) {
             s.indicator = ChevronIndicator::appIcon;
             s.countSource = CountSource::notifications;
             // With no brief seconds set the line reads 5 s, and the app icon indicator omits the
             // count source.
             s.showsBriefly = true;
         }),
         {},
         "Notifications: appIcon for 5 s, system colour, cell dots on, reactions on, 0 apps muted, 0 apps "
         "show in "
         "the menu bar"},
        {"brief seconds count only while showing briefly",
         settings([](NotificationSettings& s) {
             s.indicator = ChevronIndicator::off;
             // Brief seconds are ignored when not showing briefly.
             s.briefSeconds = 20;
         }),
         {},
         "Notifications: off, system colour, cell dots on, reactions on, 0 apps muted, 0 apps show in the "
         "menu bar"},
        {"a muted app that would show in the bar is muted only; empty badges count in neither",
         std::nullopt,
         {{"com.a", withBadge(false, show)},
          {"com.b", withBadge(false, std::nullopt)},
          {"com.c", withBadge(true, ReactionChoice::none)},
          {"com.d", withBadge(std::nullopt, std::nullopt)}},
         "Notifications: dot, system colour, cell dots on, reactions on, 2 apps muted, 0 apps show in the "
         "menu bar"},
        {"one app shows in the bar",
         std::nullopt,
         {{"com.a", withBadge(std::nullopt, show)}},
         "Notifications: dot, system colour, cell dots on, reactions on, 0 apps muted, 1 app show in the "
         "menu bar"},
    };
    // One app reads "1 app show", so only the noun changes with the count.
    for (const auto& c : cases) {
        // The case name is streamed so a failure shows which case broke.
        EXPECT_EQ(notificationSettingsSummary(c.stored, c.overrides), c.text) << c.name;
    }
}

}  // namespace notification_settings_summary_test
}  // namespace
}  // namespace ombrix
