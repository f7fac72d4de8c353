/*
 * Checks the signed milliseconds between an instant and the landing time, rounded to nearest with
 * halves away from zero: 1.499 ms gives 1, 1.5 ms gives 2, -1.5 ms gives -2 and -1.499 ms gives
 * -1.
 */
#include <gtest/gtest.h>

#include "hiding/peek_landing.h"

namespace ombrix {
namespace {
namespace peek_landing_test {

TEST(PeekLandingTest, MillisecondsUntilRoundHalvesAwayFromZero) {
    PeekLanding landing;
    landing.at = Instant{} + std::chrono::seconds(10);
    const struct {
        Duration after;
        int64_t expected;
    } cases[] = {
        {Duration{0}, 0},
        {std::chrono::microseconds(1499), 1},
        {std::chrono::microseconds(1500), 2},
        {std::chrono::microseconds(-1500), -2},
        {std::chrono::microseconds(-1499), -1},
        {std::chrono::seconds(3), 3000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(landing.milliseconds(landing.at + c.after), c.expected) << c.after.count() << " ns";
    }
}

}  // namespace peek_landing_test
}  // namespace
}  // namespace ombrix
