/*
 * Checks the virtual clock, conversions between the 1970 and reference-date epochs, and that
 * double-to-Duration conversions saturate rather than overflow.
 */
#include "runtime/clock.h"

#include <limits>

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace clock_test {

TEST(VirtualClockTest, AdvancesBothReadingsTogether) {
    VirtualClock clock(Date::fromTimeIntervalSince1970(1'768'467'600));  // 2026-01-15 09:00:00 UTC
    Instant start = clock.now();
    clock.advance(seconds(2));
    EXPECT_EQ(clock.now() - start, seconds(2));
    EXPECT_EQ(clock.date().iso8601(), "2026-01-15T09:00:02.000Z");
    // An instant earlier than now leaves the clock where it is, so the difference stays two
    // seconds.
    clock.advanceTo(start);  // never backwards
    EXPECT_EQ(clock.now() - start, seconds(2));
}

TEST(DateTest, ReferenceDateConversions) {
    Date d = Date::fromTimeIntervalSinceReferenceDate(0);
    EXPECT_EQ(d.iso8601(), "2001-01-01T00:00:00.000Z");
    // 978,307,200 seconds separate the 1970 epoch from the reference date.
    EXPECT_DOUBLE_EQ(d.timeIntervalSince1970(), 978'307'200.0);
    // 3661.5 seconds is one hour, one minute and 1.5 seconds.
    EXPECT_EQ(Date::fromTimeIntervalSince1970(3661.5).timeOfDay(), "01:01:01.500");
}

// Durations read from outside can be any finite number; none may wrap to the other sign.
TEST(DurationTest, ConversionsSaturateInsteadOfOverflowing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Duration converted;
        Duration expected;
    };
    // 1e10 seconds, and 1e13 milliseconds, which is the same span, lie beyond Duration's range and
    // clamp to its ends. NaN becomes zero. 8.3e9 seconds after the reference date adds 978,307,200
    // and lands past the maximum.
    const Case cases[] = {
        {seconds(0.25), std::chrono::milliseconds(250)},
        {milliseconds(-1.5), std::chrono::microseconds(-1500)},
        {seconds(1e10), Duration::max()},
        {seconds(-1e10), Duration::min()},
        {seconds(std::numeric_limits<double>::max()), Duration::max()},
        {milliseconds(1e13), Duration::max()},
        {seconds(std::numeric_limits<double>::infinity()), Duration::max()},
        {seconds(nan), Duration(0)},
        {Date::fromTimeIntervalSinceReferenceDate(8.3e9).sinceEpoch, Duration::max()},
        {Date::fromTimeIntervalSince1970(-1e300).sinceEpoch, Duration::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.converted, c.expected);
    }
    // Duration::min is -9,223,372,036.854775808 seconds, as the last check shows, so 9.2e9 seconds
    // fits and 9.3e9 in either sign does not.
    EXPECT_TRUE(fitsDuration(9.2e9));
    EXPECT_FALSE(fitsDuration(9.3e9));
    EXPECT_FALSE(fitsDuration(-9.3e9));
    EXPECT_FALSE(fitsDuration(nan));
    EXPECT_DOUBLE_EQ(Date{Duration::min()}.timeIntervalSinceReferenceDate(),
                     -9'223'372'036.854775808 - 978'307'200);
}

}  // namespace clock_test
}  // namespace
}  // namespace ombrix
