// How the endings of applies move the wait for a quiet menu bar on.
#include "separator/moves/separator_wait.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ombrix {
namespace {
namespace separator_wait_test {

// Builds an Instant from fractional seconds cast to Duration, so a case can sit just past a 10 s
// boundary, as 21.001 does.
Instant waitAt(double seconds) {
    return Instant{std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds))};
}

TEST(SeparatorWaitTest, TheSameReasonAgainIsNoNews) {
    std::optional<SeparatorWait> wait;
    EXPECT_TRUE(SeparatorWait::postpone(wait, "a menu is open", waitAt(0)).news);
    const SeparatorWait::Postponement repeat = SeparatorWait::postpone(wait, "a menu is open", waitAt(9));
    EXPECT_FALSE(repeat.news);
    EXPECT_FALSE(repeat.lastLoggedChange);
    // A repeat of the same reason only moves the last-asked time to 9; the start, the reason's
    // start and the change count of 0 stay.
    EXPECT_EQ(wait, (SeparatorWait{waitAt(0), "a menu is open", waitAt(0), waitAt(9), 0}));
}

// The first postpone is no change; the next ten are news, the tenth is flagged as the last logged,
// and the eleventh is counted but silent.
TEST(SeparatorWaitTest, TheTenthChangeIsTheLastOneLogged) {
    std::optional<SeparatorWait> wait;
    SeparatorWait::postpone(wait, "reason 0", waitAt(0));
    for (int change = 1; change <= 11; ++change) {
        const SeparatorWait::Postponement p =
            SeparatorWait::postpone(wait, "reason " + std::to_string(change), waitAt(change));
        EXPECT_EQ(p.news, change <= 10) << change;
        EXPECT_EQ(p.lastLoggedChange, change == 10) << change;
    }
    ASSERT_TRUE(wait);
    EXPECT_EQ(wait->changes, 11);
    EXPECT_EQ(wait->reason, "reason 11");
    EXPECT_EQ(wait->reasonSince, waitAt(11));
    EXPECT_EQ(wait->since, waitAt(0));
}

TEST(SeparatorWaitTest, AGapOverTenSecondsStartsANewWait) {
    std::optional<SeparatorWait> wait;
    SeparatorWait::postpone(wait, "a menu is open", waitAt(0));
    SeparatorWait::postpone(wait, "the panel is open", waitAt(1));
    EXPECT_FALSE(SeparatorWait::postpone(wait, "the panel is open", waitAt(11)).news)
        << "10 s is still current";
    // The gap runs from the last postpone at 11, not from the start; 21.001 is past 10 s, so the
    // wait restarts with every time at 21.001 and no changes.
    EXPECT_TRUE(SeparatorWait::postpone(wait, "the panel is open", waitAt(21.001)).news);
    EXPECT_EQ(wait, (SeparatorWait{waitAt(21.001), "the panel is open", waitAt(21.001), waitAt(21.001), 0}));
}

TEST(SeparatorWaitTest, AnotherEndingEndsTheWaitAndTellsHowLongItLasted) {
    std::optional<SeparatorWait> wait;
    SeparatorWait::postpone(wait, "a menu is open", waitAt(0));
    SeparatorWait::postpone(wait, "the panel is open", waitAt(3));
    // The duration runs from the wait's start at 0, not from the later reason at 3, and the wait
    // is cleared.
    EXPECT_EQ(SeparatorWait::end(wait, waitAt(12.1)), waitAt(12.1) - waitAt(0));
    EXPECT_EQ(wait, std::nullopt);

    EXPECT_EQ(SeparatorWait::end(wait, waitAt(13)), std::nullopt) << "no wait";
    SeparatorWait::postpone(wait, "a menu is open", waitAt(20));
    // Ending more than 10 s after the last postpone at 20 returns no duration, yet still clears
    // the wait.
    EXPECT_EQ(SeparatorWait::end(wait, waitAt(30.001)), std::nullopt) << "ended by the gap";
    EXPECT_EQ(wait, std::nullopt);
}

}  // namespace separator_wait_test
}  // namespace
}  // namespace ombrix
