#include <gtest/gtest.h>

#include "notifications/badge_change.h"
#include "notifications/dock_badge.h"
#include "notifications/dock_reading.h"

namespace ombrix {
namespace {

constexpr std::nullopt_t kNoBadge = std::nullopt;

DockBadge counted(int64_t count, bool isAtLeast = false) {
    return DockBadge{count, isAtLeast};
}
const DockBadge kCountless{};

TEST(DockBadgeTest, ReadsTheTileLabel) {
    const struct {
        std::optional<std::string_view> label;
        std::optional<DockBadge> badge;
    } cases[] = {
        {std::nullopt, kNoBadge},
        {"", kNoBadge},
        {"   \n", kNoBadge},
        {"3", counted(3)},
        {" 12 ", counted(12)},
        {"99+", counted(99, true)},
        {"99\uFF0B", counted(99, true)},  // fullwidth plus sign
        {"1,234", counted(1234)},
        {"1 234", counted(1234)},
        {"1\u2019234", counted(1234)},
        {"1'234", counted(1234)},
        {"1.234", counted(1234)},
        {"1\u00A0234", counted(1234)},                      // no-break space
        {"1\u202F234", counted(1234)},                      // narrow no-break space
        {"\u0661\u066C\u0662\u0663\u0664", counted(1234)},  // Arabic-Indic, Arabic thousands separator
        {"007", counted(7)},
        {"0", kNoBadge},
        {"000", kNoBadge},
        {"0+", kCountless},
        {"+", kCountless},
        {",", kCountless},
        {"!", kCountless},
        {"New", kCountless},
        {"1.5K", kCountless},
        {"12+3", kCountless},  // a plus sign only counts at the end
        {"5!+", kCountless},   // not a number: no at-least either
        {"12345678", counted(9'999'999, true)},
        {"99999999999999999999999", counted(9'999'999, true)},  // would overflow 64 bits
        {"00001234567", counted(1'234'567)},                    // leading zeros are not significant
        {"9999999", counted(9'999'999)},
        {"\u0661\u0662", counted(12)},  // Arabic-Indic one and two
        {"\u0967\u0968", counted(12)},  // Devanagari
        {"\uFF11\uFF12", counted(12)},  // fullwidth digits
        {"\u00B2", kCountless},         // a superscript is a number but not a decimal digit
        {"\u2166", kCountless},         // a Roman numeral likewise
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DockBadge::fromLabel(c.label), c.badge) << (c.label ? *c.label : "(no label)");
    }
}

TEST(DockReadingTest, CombinesAnOwnersTiles) {
    using R = DockReading;
    const struct {
        const char* name;
        std::vector<DockReading> readings;
        DockReading combined;
    } cases[] = {
        {"no tiles", {}, R::noTile()},
        {"only gone tiles", {R::noTile(), R::noTile()}, R::noTile()},
        {"a tile without badge", {R::tile(kNoBadge), R::noTile()}, R::tile(kNoBadge)},
        {"an unreadable tile spoils the read", {R::tile(counted(3)), R::unreadable()}, R::unreadable()},
        {"unreadable first", {R::unreadable(), R::tile(counted(3))}, R::unreadable()},
        {"the greater count", {R::tile(counted(3)), R::tile(counted(5))}, R::tile(counted(5))},
        {"at least outranks its number",
         {R::tile(counted(5)), R::tile(counted(5, true))},
         R::tile(counted(5, true))},
        {"a count outranks none", {R::tile(kCountless), R::tile(counted(1))}, R::tile(counted(1))},
        {"a badge outranks no badge", {R::tile(kNoBadge), R::tile(kCountless)}, R::tile(kCountless)},
        {"the earlier of two countless",
         {R::tile(DockBadge{std::nullopt, true}), R::tile(kCountless)},
         R::tile(DockBadge{std::nullopt, true})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DockReading::combined(c.readings), c.combined) << c.name;
    }
}

TEST(BadgeChangeTest, ClassifiesAChange) {
    using C = BadgeChange;
    const struct {
        std::optional<DockBadge> old, now;
        std::optional<BadgeChange> change;
    } cases[] = {
        {kNoBadge, kNoBadge, std::nullopt},
        {kNoBadge, kCountless, C::appeared},
        {counted(2), kNoBadge, C::cleared},
        {kCountless, DockBadge{std::nullopt, true}, std::nullopt},  // two count-less labels
        {kCountless, counted(3), C::relabeled},
        {counted(3), kCountless, C::relabeled},
        {counted(5), counted(5, true), C::rose},
        {counted(5, true), counted(6), C::rose},
        {counted(6), counted(5, true), C::fell},
        {counted(5), counted(5), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(badgeChangeBetween(c.old, c.now), c.change);
    }
}

TEST(BadgeChangeTest, TextsAndNewNotifications) {
    for (auto change : allCases<BadgeChange>()) {
        EXPECT_EQ(caseNamed<BadgeChange>(badgeChangeText(change)), change);
        EXPECT_EQ(isNewNotification(change), change == BadgeChange::appeared || change == BadgeChange::rose);
    }
    EXPECT_EQ(badgeChangeText(BadgeChange::relabeled), "relabeled");
    EXPECT_EQ(caseNamed<BadgeChange>("Rose"), std::nullopt);
}

}  // namespace
}  // namespace ombrix
