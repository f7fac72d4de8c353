/*
 * Checks WatchedOwners::derive, which turns hidden owner IDs, per-app overrides, notification
 * settings, the panel icon source, Screen Recording permission, the hiding state and a catalog of
 * apps into watched and counted ID sets, an includeAll flag, an isWatching flag and
 * lowercase-keyed lookups. A table runs derive under an OS major version of 26, or 27 where a case
 * sets it, and compares all four results. A second test pins which of two IDs that differ only in
 * case a lowercased key maps to.
 */
#include "notifications/watched_owners.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace watched_owners_test {

using Inputs = WatchedOwners::Inputs;
using IDs = std::set<std::string>;

// Keeps a badge but turns its dot off. With app icons, or without Screen Recording, such an app
// leaves watched but stays counted. With captured pictures it stays watched and includeAll turns
// true.
AppOverride dotOff() {
    AppOverride o;
    o.badge = BadgeSetting{};
    o.badge->showsDot = false;
    return o;
}
// The one per-app signal the "every signal off" case turns back on, which makes isWatching true
// again.
AppOverride showsInMenuBar() {
    AppOverride o;
    o.badge = BadgeSetting{};
    o.badge->reaction = ReactionChoice::showInMenuBar;
    return o;
}
// Turns off both global signals. Without an override or captured pictures, isWatching is false,
// yet watched still holds the hidden IDs.
NotificationSettings quietSettings() {
    NotificationSettings s;
    s.indicator = ChevronIndicator::off;
    s.showsCellDots = false;
    return s;
}
// A running app under ~/Applications whose icon is not drawn.
WatchedOwners::CatalogApp undrawnUserApp() {
    // The last field is 0 here and for the cases named undrawn, and 1 for the case named drawn.
    return {"com.example.undrawn", true, InstallLocation::userApplications, 0};
}

// Each case lists the inputs and the sets and flags derive must return for them.
TEST(WatchedOwnersTest, DerivesWatchedAndCountedOwners) {
    const struct {
        const char* name;
        Inputs inputs;
        IDs watched;
        IDs counted;
        bool includeAll;
        bool isWatching;
        // Defaults to 26, where the "15 to 26" case shows that catalog apps add nothing even while
        // hiding is active.
        int major = 26;
    } cases[] = {
        {"hidden apps", {.hiddenOwnerIDs = {"a", "b"}}, {"a", "b"}, {"a", "b"}, false, true},
        {"nothing hidden", {}, {}, {}, false, false},
        {"ids differing in case",
         {.hiddenOwnerIDs = {"com.Mail", "com.mail"}},
         {"com.Mail", "com.mail"},
         {"com.Mail", "com.mail"},
         false,
         true},
        {"27, hiding active: an undrawn app from ~/Applications",
         {.hiddenOwnerIDs = {"a"}, .isHidingActive = true, .catalogApps = {undrawnUserApp()}},
         {"a", "com.example.undrawn"},
         {"a", "com.example.undrawn"},
         false,
         true,
         27},
        {"27, hiding active: drawn, not running, in /Applications or already hidden (other case)",
         {.hiddenOwnerIDs = {"COM.EXAMPLE.HIDDEN"},
          .isHidingActive = true,
          .catalogApps = {{"com.example.drawn", true, InstallLocation::outside, 1},
                          {"com.example.stopped", false, InstallLocation::unknown, 0},
                          {"com.example.shared", true, InstallLocation::applications, 0},
                          {"com.example.hidden", true, InstallLocation::translocated, 0}}},
         {"COM.EXAMPLE.HIDDEN"},
         {"COM.EXAMPLE.HIDDEN"},
         false,
         true,
         27},
        {"27, hiding not active",
         {.isHidingActive = false, .catalogApps = {undrawnUserApp()}},
         {},
         {},
         false,
         false,
         27},
        {"15 to 26, hiding active",
         {.isHidingActive = true, .catalogApps = {undrawnUserApp()}},
         {},
         {},
         false,
         false},
        {"dot off, app icons",
         {.hiddenOwnerIDs = {"a", "B"},
          .appOverrides = {{"b", dotOff()}},
          .panelIconSource = PanelIconSource::appIcon,
          .isScreenCaptureGranted = true},
         {"a"},
         {"a", "B"},
         false,
         true},
        {"dot off, no Screen Recording",
         {.hiddenOwnerIDs = {"a", "b"}, .appOverrides = {{"b", dotOff()}}},
         {"a"},
         {"a", "b"},
         false,
         true},
        {"dot off, captured pictures",
         {.hiddenOwnerIDs = {"a", "b"}, .appOverrides = {{"b", dotOff()}}, .isScreenCaptureGranted = true},
         {"a", "b"},
         {"a", "b"},
         true,
         true},
        {"every signal off",
         {.hiddenOwnerIDs = {"a"}, .settings = quietSettings()},
         {"a"},
         {"a"},
         false,
         false},
        {"every signal off but one app shows in the bar",
         {.hiddenOwnerIDs = {"a"}, .settings = quietSettings(), .appOverrides = {{"a", showsInMenuBar()}}},
         {"a"},
         {"a"},
         false,
         true},
        {"every signal off, captured pictures",
         {.hiddenOwnerIDs = {"a"}, .settings = quietSettings(), .isScreenCaptureGranted = true},
         {"a"},
         {"a"},
         true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The version flags come from the case's major alone, with minor and patch at 0.
        const WatchedOwners owners =
            WatchedOwners::derive(c.inputs, OSVersionFlags(OSVersion{c.major, 0, 0}));
        EXPECT_EQ(owners.watched, c.watched);
        EXPECT_EQ(owners.counted, c.counted);
        EXPECT_EQ(owners.includeAll, c.includeAll);
        EXPECT_EQ(owners.isWatching, c.isWatching);
    }
}

// std::set orders bytes, and 'M' sorts before 'm', so "com.Mail" comes first although it is listed
// second. Both IDs fold into the single key "com.mail".
TEST(WatchedOwnersTest, ALowercasedLookupFindsTheFirstOfIdsDifferingInCase) {
    const WatchedOwners owners = WatchedOwners::derive({.hiddenOwnerIDs = {"com.mail", "com.Mail"}},
                                                       OSVersionFlags(OSVersion{26, 0, 0}));
    ASSERT_EQ(owners.watchedByKey.size(), 1u);
    EXPECT_EQ(owners.watchedByKey.at("com.mail"), "com.Mail");  // met first in the set's order
    EXPECT_EQ(owners.countedByKey.at("com.mail"), "com.Mail");
}

}  // namespace watched_owners_test
}  // namespace
}  // namespace ombrix
