// The settle wait over scripted readings on the virtual clock: when it settles, and every way it ends
// unsettled.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "separator/settle_wait.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace settle_wait_test {

using Settling = SettleWait::Settling;
using Request = SettleWait::Request;
using std::chrono::milliseconds;

// Wraps a reading that is already made in a task that completes at once, so taking a reading costs
// no virtual time and only the wait's own delays move the clock.
Task<SettleWait::Refresh> ready(SettleWait::Refresh refresh) {
    co_return refresh;
}

// Drives SettleWait::wait with synthetic readings. bar() builds the reading for the time elapsed
// since start(), the generation callback answers from `current`, and the virtual clock of
// RuntimeTest decides when each reading is taken.
class SettleWaitTest : public testing::RuntimeTest {
protected:
    // The bar `elapsed` after the change: an expanded divider, and one status window that moves until
    // `movesUntil`.
    SettleWait::Refresh bar(Duration elapsed) const {
        SettleWait::Refresh refresh;
        // A 10000-point-wide divider is what showsExpected accepts as expanded, as the
        // default-test cases below confirm.
        refresh.layout.separator = Rect(0, 0, 10000, 24);
        // The window's x tracks the elapsed milliseconds until movesUntil and then stays put. With
        // movesUntil at 300 ms, readings at 300 and 320 ms both give x 300, so the last change is
        // at 300 ms.
        const double x = static_cast<double>(toMilliseconds(std::min(elapsed, movesUntil)));
        refresh.windows = {StatusWindow{7, 100, Rect(x, 0, 20, 24), true}};
        return refresh;
    }

    // Starts a wait for the expanded divider changed now; the slot holds its end.
    std::shared_ptr<std::optional<Settling>> start(Request request) {
        // The request's base and the fixture's base are both now, so the elapsed time bar() sees
        // and the milliseconds the wait reports count from the same instant.
        request.base = now();
        request.expectsExpanded = true;
        base = now();
        auto slot = std::make_shared<std::optional<Settling>>();
        // The generation callback ignores the number it is given and returns `current`, so setting
        // `current` to false makes every later reading see its generation as replaced.
        handle = spawn(SettleWait::wait([this] { return ready(bar(now() - base)); },
                                        [this](uint64_t) { return current; }, std::move(request)),
                       [slot](Settling settling) { *slot = std::move(settling); });
        return slot;
    }
    // Runs a wait to its end; none when it never ends.
    std::optional<Settling> wait(Request request) {
        const auto slot = start(std::move(request));
        advanceUntilEnded(*slot);
        return *slot;
    }
    void advanceUntilEnded(const std::optional<Settling>& slot) {
        // The cap is 300 steps of 10 ms, 3 s of virtual time. The slot stays empty if the wait has
        // not ended by then.
        for (int step = 0; step < 300 && !slot; ++step) {
            advance(milliseconds(10));
        }
    }
    static int64_t toMilliseconds(Duration d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    }

    Duration movesUntil{0};
    bool current = true;
    Instant base;
    TaskHandle handle;
};

// Readings come at 100 ms and then every 20 ms. Still windows settle at 260 = 100 + 160, and
// windows moving until 300 ms settle at 460 = 300 + 160, so stillness is needed for 160 ms after
// the last change. A passing quick test ends at the second reading, 120 ms. A failing settle test
// runs to 1000 ms unsettled. A first delay of 1200 ms gives a single reading at 1200 ms,
// unsettled, without asking the settle test.
TEST_F(SettleWaitTest, WhenItSettles) {
    struct Case {
        std::string name;
        Duration firstDelay = milliseconds(100);
        Duration movesUntil{0};
        bool settleTestPasses = true;
        bool withSettleTest = false;
        bool quickTestPasses = false;
        bool settled = true;
        int64_t waited = 0;         // milliseconds
        int settleTestsAsked = -1;  // -1: not counted
    };
    const std::vector<Case> cases{
        // Readings every 20 ms from 100 ms; the windows last changed at the first.
        {.name = "still from the first reading", .waited = 260},
        {.name = "windows moving until 300 ms", .movesUntil = milliseconds(300), .waited = 460},
        {.name = "a quick test on the second reading", .quickTestPasses = true, .waited = 120},
        {.name = "a failing settle test waits for the deadline",
         .settleTestPasses = false,
         .withSettleTest = true,
         .settled = false,
         .waited = 1000},
        {.name = "a first delay past the deadline gives one reading",
         .firstDelay = milliseconds(1200),
         .withSettleTest = true,
         .settled = false,
         .waited = 1200,
         .settleTestsAsked = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        movesUntil = c.movesUntil;
        int asked = 0;
        Request request;
        request.firstDelay = c.firstDelay;
        if (c.withSettleTest) {
            request.settleTest = [&asked, passes = c.settleTestPasses](const SeparatorLayout&) {
                ++asked;
                return passes;
            };
        }
        if (c.quickTestPasses) {
            request.quickTest = [](const SeparatorLayout&) { return true; };
        }
        const std::optional<Settling> settling = wait(std::move(request));
        ASSERT_TRUE(settling);
        EXPECT_EQ(settling->settled, c.settled);
        EXPECT_EQ(settling->milliseconds, c.waited);
        if (c.settleTestsAsked >= 0) {
            EXPECT_EQ(asked, c.settleTestsAsked);
        }
    }
}

// Expanded needs the wide frame: 10000 wide shows when expanded is expected and fails when
// collapsed is expected. A collapsed divider shows at 20 wide, but never with zero height or a
// null frame.
TEST_F(SettleWaitTest, TheDefaultTestWantsTheExpectedWidth) {
    struct Case {
        Rect divider;
        bool expanded;
        bool shows;
    };
    for (const Case& c : {Case{Rect(0, 0, 10000, 24), true, true}, Case{Rect(0, 0, 10000, 24), false, false},
                          Case{Rect(0, 0, 20, 24), false, true}, Case{Rect(0, 0, 20, 0), false, false},
                          Case{Rect::null(), false, false}}) {
        SeparatorLayout layout;
        layout.separator = c.divider;
        EXPECT_EQ(SettleWait::showsExpected(layout, c.expanded), c.shows);
    }
}

// The windows move for the whole 5 s, so stillness never ends the wait. `current` turns false at
// 150 ms, and the next reading at 160 ms (100 + 3 × 20) sees the replaced generation and ends
// unsettled with 160 ms.
TEST_F(SettleWaitTest, AGenerationReplacedEndsTheWaitAtItsNextReading) {
    movesUntil = seconds(5);
    Request request;
    request.firstDelay = milliseconds(100);
    const auto slot = start(request);
    advance(milliseconds(150));
    current = false;
    advance(milliseconds(10));
    ASSERT_TRUE(*slot);
    EXPECT_FALSE((*slot)->settled);
    EXPECT_EQ((*slot)->milliseconds, 160);
    EXPECT_EQ(SettleWait::text(**slot), "not after 160 ms");
}

// The cancel comes at 130 ms, between the readings at 120 and 140 ms. The wait ends at once with
// 130 ms instead of taking another reading.
TEST_F(SettleWaitTest, ACancelledWaitEndsAtOnceInsteadOfPollingForever) {
    movesUntil = seconds(5);
    Request request;
    request.firstDelay = milliseconds(100);
    const auto slot = start(request);
    advance(milliseconds(130));
    handle.cancel();
    runUntilIdle();
    ASSERT_TRUE(*slot);
    EXPECT_FALSE((*slot)->settled);
    EXPECT_EQ((*slot)->milliseconds, 130);
}

}  // namespace settle_wait_test
}  // namespace
}  // namespace ombrix
