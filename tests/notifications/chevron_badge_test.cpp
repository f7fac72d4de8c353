/*
 * Tests how the chevron's badge is resolved from the owners' Dock badges and the settings.
 * Resolution first checks whether hiding is in force and the indicator is on. It then keeps the
 * counted owners that have no dot turned off, matching identifiers regardless of case, and
 * presents them as a count, a template count, a dot or one app's icon. For the icon, the owner
 * with the latest rise wins, ties go to the smaller identifier, and the dot is used when the icon
 * is withheld or every owner already shows in the bar. Other tests cover sums beyond 32 bits and
 * which settings make watching needed.
 */
#include <gtest/gtest.h>

#include <limits>

#include "notifications/chevron_badge.h"

namespace ombrix {
namespace {
namespace chevron_badge_test {

using CI = ChevronIndicator;

// The defaults describe an active count of apps with nothing counted, so each case sets only the
// fields it varies.
struct ResolveCase {
    const char* name;
    CI indicator = CI::count;
    CountSource source = CountSource::apps;
    std::map<std::string, DockBadge> badges{};
    std::set<std::string> counted{};
    std::set<std::string> dotsOff{};
    bool hidingInForce = true;
    std::map<std::string, double> lastRise{};
    bool iconWithheld = false;
    std::set<std::string> shownInBar{};
    ChevronBadge expected{};
};

TEST(ChevronBadgeTest, Resolve) {
    // com.c has a badge with no count, and com.b's 99 is an at-least count.
    const std::map<std::string, DockBadge> three{{"com.a", {3, false}}, {"com.b", {99, true}}, {"com.c", {}}};
    const std::set<std::string> all{"com.a", "com.b", "com.c"};
    const ResolveCase cases[] = {
        {.name = "paused by the person",
         .badges = three,
         .counted = all,
         .hidingInForce = false,
         .expected = ChevronBadge::none()},
        {.name = "indicator off",
         .indicator = CI::off,
         .badges = three,
         .counted = all,
         .expected = ChevronBadge::none()},
        {.name = "nothing counted", .badges = three, .expected = ChevronBadge::none()},
        {.name = "notifications",
         .source = CountSource::notifications,
         .badges = three,
         .counted = all,
         .expected = ChevronBadge::ofCount(103)},
        {.name = "apps", .badges = three, .counted = all, .expected = ChevronBadge::ofCount(3)},
        {.name = "template",
         .indicator = CI::countTemplate,
         .badges = three,
         .counted = all,
         .expected = ChevronBadge::ofTemplateCount(3)},
        {.name = "counted ignoring case, dot off never counts",
         .badges = three,
         .counted = {"COM.A", "com.b"},
         .dotsOff = {"Com.B"},
         .expected = ChevronBadge::ofCount(1)},
        {.name = "dot",
         .indicator = CI::dot,
         .badges = three,
         .counted = all,
         .expected = ChevronBadge::dot()},
        {.name = "icon withheld while mirroring",
         .indicator = CI::appIcon,
         .badges = three,
         .counted = all,
         .lastRise = {{"com.a", 5}},
         .iconWithheld = true,
         .expected = ChevronBadge::dot()},
        {.name = "every owner shows in the bar",
         .indicator = CI::appIcon,
         .badges = three,
         .counted = all,
         .shownInBar = {"COM.A", "com.b", "com.c"},
         .expected = ChevronBadge::dot()},
        {.name = "newest rise wins, in the badge's spelling",
         .indicator = CI::appIcon,
         .badges = {{"Com.A", {1, false}}, {"com.b", {1, false}}},
         .counted = {"com.a", "com.b"},
         .lastRise = {{"com.a", 9}, {"com.b", 4}},
         .expected = ChevronBadge::appIcon("Com.A")},
        {.name = "the later of two spellings' rises counts",
         .indicator = CI::appIcon,
         .badges = {{"com.a", {1, false}}, {"com.b", {1, false}}},
         .counted = {"com.a", "com.b"},
         .lastRise = {{"COM.A", 1}, {"com.a", 8}, {"com.b", 4}},
         .expected = ChevronBadge::appIcon("com.a")},
        {.name = "equal rises: the smaller identifier",
         .indicator = CI::appIcon,
         .badges = {{"com.z", {1, false}}, {"com.b", {1, false}}},
         .counted = {"com.z", "com.b"},
         .lastRise = {{"com.z", 4}, {"com.b", 4}},
         .expected = ChevronBadge::appIcon("com.b")},
        {.name = "an owner without a rise loses even to a rise at 0",
         .indicator = CI::appIcon,
         .badges = {{"com.a", {1, false}}, {"com.b", {1, false}}},
         .counted = {"com.a", "com.b"},
         .lastRise = {{"com.b", 0}},
         .expected = ChevronBadge::appIcon("com.b")},
        {.name = "no rises at all: the smaller identifier",
         .indicator = CI::appIcon,
         .badges = {{"com.z", {1, false}}, {"Com.B", {1, false}}},
         .counted = {"com.z", "com.b"},
         .expected = ChevronBadge::appIcon("Com.B")},
        {.name = "two spellings of one owner count once",
         .badges = {{"Com.A", {1, false}}, {"com.a", {1, false}}},
         .counted = {"com.a"},
         .expected = ChevronBadge::ofCount(1)},
        {.name = "a dot-off owner is never the icon",
         .indicator = CI::appIcon,
         .badges = {{"com.a", {1, false}}, {"com.b", {1, false}}},
         .counted = {"com.a", "com.b"},
         .dotsOff = {"com.a"},
         .lastRise = {{"com.a", 9}},
         .expected = ChevronBadge::appIcon("com.b")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChevronBadge::resolve(c.indicator, c.source, c.badges, c.counted, c.dotsOff,
                                        c.hidingInForce, c.lastRise, c.iconWithheld, c.shownInBar),
                  c.expected)
            << c.name;
    }
}

// 300 at-least counts of 9'999'999 sum to 2'999'999'700, which is above the 32-bit signed maximum
// of 2'147'483'647.
TEST(ChevronBadgeTest, ManyLargeCountsSumBeyond32Bits) {
    std::map<std::string, DockBadge> badges;
    std::set<std::string> counted;
    for (int i = 0; i < 300; ++i) {
        const auto owner = "com.app" + std::to_string(i);
        badges[owner] = {9'999'999, true};
        counted.insert(owner);
    }
    EXPECT_EQ(ChevronBadge::resolve(CI::count, CountSource::notifications, badges, counted, {}, true, {},
                                    false, {}),
              ChevronBadge::ofCount(int64_t{2'999'999'700}));
}

TEST(ChevronBadgeTest, DotsOffAndWhetherToWatch) {
    std::map<std::string, AppOverride> overrides;
    BadgeSetting dotOff;
    dotOff.showsDot = false;
    // Only the override with showsDot false counts as having its dot off. The result lowercases
    // its identifier, so Com.Off is reported as com.off.
    overrides["Com.Off"].badge = dotOff;
    BadgeSetting shows;
    shows.reaction = ReactionChoice::showInMenuBar;
    overrides["com.unset"].badge = shows;
    overrides["com.label"].label = "Mail";
    EXPECT_EQ(ownersWithDotsOff(overrides), (std::set<std::string>{"com.off"}));

    // The indicator is off and the cell dots are hidden, so neither of these settings needs the
    // Dock to be watched.
    NotificationSettings quiet;
    quiet.indicator = CI::off;
    quiet.showsCellDots = false;
    // The overrides carry no reaction here, and with the last argument at 0 nothing calls for
    // watching.
    EXPECT_FALSE(shouldWatch(quiet, overrides, true, 0));
    EXPECT_TRUE(shouldWatch(quiet, {}, true, 1));
    EXPECT_TRUE(shouldWatch(NotificationSettings{}, {}, false, 1));
    EXPECT_TRUE(shouldWatch(quiet, overrides, false, 1));  // a reaction shows the app in the bar
    EXPECT_FALSE(shouldWatch(quiet, {}, false, 1));
}

}  // namespace chevron_badge_test
}  // namespace
}  // namespace ombrix
