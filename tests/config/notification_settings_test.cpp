/*
 * Checks, for each chevron indicator, whether it shows a count and whether it shows a count or an
 * app icon.
 */
#include "config/notification_settings.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace notification_settings_test {

TEST(NotificationSettingsTest, ChevronIndicatorTests) {
    struct Case {
        ChevronIndicator indicator;
        bool count;
        bool countOrIcon;
    };
    // Only count and countTemplate show a count; appIcon shows an icon without a count, and off
    // and dot show neither.
    const Case cases[] = {
        {ChevronIndicator::off, false, false},    {ChevronIndicator::dot, false, false},
        {ChevronIndicator::count, true, true},    {ChevronIndicator::countTemplate, true, true},
        {ChevronIndicator::appIcon, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(showsCount(c.indicator), c.count) << storedName(c.indicator);
        EXPECT_EQ(showsCountOrIcon(c.indicator), c.countOrIcon) << storedName(c.indicator);
    }
}

}  // namespace notification_settings_test
}  // namespace
}  // namespace ombrix
