/*
 * Checks that roundedMilliseconds turns a nanosecond Duration into whole milliseconds. It rounds
 * halves away from zero for both signs, so 500,000 ns gives 1 and -500,000 ns gives -1. It also
 * checks that the extreme durations convert without overflowing.
 */
#include <gtest/gtest.h>

#include "runtime/rounded_milliseconds.h"

namespace ombrix {
namespace {
namespace rounded_milliseconds_test {

TEST(RoundedMillisecondsTest, RoundsHalvesAwayFromZero) {
    struct Case {
        Duration duration;
        int64_t expected;
    };
    const Case cases[] = {
        {seconds(0.3), 300},        {seconds(1.5), 1500},           {Duration(0), 0},
        {Duration(499'999), 0},     {Duration(500'000), 1},         {Duration(1'500'000), 2},
        {Duration(2'499'999), 2},   {Duration(-499'999), 0},        {Duration(-500'000), -1},
        {Duration(-1'500'000), -2}, {seconds(1003.0 / 1000), 1003},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(roundedMilliseconds(c.duration), c.expected) << c.duration.count() << " ns";
    }
}

TEST(RoundedMillisecondsTest, TheLongestDurationsDoNotOverflow) {
    // Duration::max() is 9,223,372,036,854,775,807 ns, which is 9,223,372,036,854.775… ms, so the
    // value rounds up to …855 and min rounds to its negative.
    EXPECT_EQ(roundedMilliseconds(Duration::max()), 9'223'372'036'855);
    EXPECT_EQ(roundedMilliseconds(Duration::min()), -9'223'372'036'855);
}

}  // namespace rounded_milliseconds_test
}  // namespace
}  // namespace ombrix
