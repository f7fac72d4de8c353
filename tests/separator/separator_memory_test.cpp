/*
 * Tests SeparatorMemory, the divider's record between applies. It checks which forget call clears
 * which parts, how interruptions turn a postponement into one with moves and set the back-off, how
 * a wait lasts across postponed applies, and when the last bar read is doubted. fullMemory fills
 * every part at one fixed instant, so each forgetting can be checked against the parts it must
 * leave.
 */
#include <gtest/gtest.h>

#include "moves/layout_fixture.h"
#include "separator/separator_memory.h"

namespace ombrix {
namespace {
namespace separator_memory_test {

using Subject = SeparatorMove::Subject;

// Fixed 100 s after the clock's origin, so instants in the expectations are this value plus a
// stated offset.
const Instant kMemoryAt = Instant() + std::chrono::seconds(100);

// A memory with something in every part: a read and a later change, a pin and a candidate, an
// unreachable subject with its reach, a postponement with its wait, an interruption, narrowing off and a
// last apply.
SeparatorMemory fullMemory() {
    SeparatorMemory memory;
    memory.noteRead(BarLayoutRead{}, kMemoryAt);
    memory.noteBarChanged(kMemoryAt + seconds(1));
    SeparatorMemory::PinInputs in;
    in.trusted = true;
    // The expanded layout holds one candidate icon, which the test expects to find as the single
    // pin candidate.
    in.layout = test::expandedLayout({test::icon("com.example.candidate", "com.example.candidate", 500)});
    in.displays = in.layout.displays;
    in.now = kMemoryAt;
    memory.updatePins(in);
    // confirmPins adds com.example.pinned as a pin beside the candidate that updatePins found.
    memory.confirmPins({"com.example.pinned"}, {});
    memory.noteUnreachable({Subject::chevron()}, {"com.example.weather"}, {test::kDisplay});
    memory.noteInterruption(kMemoryAt, {"com.example.weather"});
    memory.waitOn("a menu is open", kMemoryAt);
    memory.turnNarrowingOff("the narrowed separator showed hidden icons");
    memory.noteApply(SeparatorApplyRecord{0, 0, 0, 40,
                                          SeparatorApplyRecord::Result::postponed("a menu is open"),
                                          QuietRule::automatic, kMemoryAt});
    return memory;
}

// forgetPins clears pins, candidates, unreachable subjects and reach. clearPostponement drops the
// postponement and the back-off but keeps the wait, while forgetPostponement drops the
// postponement and the wait but keeps the interruptions and back-off.
TEST(SeparatorMemoryTest, EachForgettingForgetsItsPartsOnly) {
    struct Case {
        const char* name;
        std::function<void(SeparatorMemory&)> forget;
        bool pins;
        bool postponed;
        bool wait;
        bool backOff;
    };
    const Case cases[] = {
        {"nothing forgotten", [](SeparatorMemory&) {}, true, true, true, true},
        {"the pins forgotten", [](SeparatorMemory& m) { m.forgetPins(); }, false, true, true, true},
        {"the moves went through", [](SeparatorMemory& m) { m.clearPostponement(); }, true, false, true,
         false},
        {"a release", [](SeparatorMemory& m) { m.forgetPostponement(); }, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeparatorMemory memory = fullMemory();
        ASSERT_EQ(memory.pinCandidates().size(), 1u);
        c.forget(memory);
        // Pins, candidates, unreachable subjects and their reach go together.
        EXPECT_EQ(memory.pinned().contains("com.example.pinned"), c.pins);
        const std::set<std::string> marked{"com.example.candidate", "com.example.pinned"};
        EXPECT_EQ(memory.pinsAndCandidates(), c.pins ? marked : std::set<std::string>{});
        EXPECT_EQ(memory.unreachable().contains(Subject::chevron()), c.pins);
        EXPECT_EQ(memory.reach().has_value(), c.pins);
        EXPECT_EQ(memory.postponed().has_value(), c.postponed);
        EXPECT_EQ(memory.wait().has_value(), c.wait);
        EXPECT_EQ(memory.interruptions(), c.backOff ? 1 : 0);
        EXPECT_EQ(memory.backOffEnds(QuietRule::automatic).has_value(), c.backOff);
        // None of them forgets the read, narrowing or the last apply.
        EXPECT_EQ(memory.lastReadAt(), kMemoryAt);
        EXPECT_TRUE(memory.barChangedSinceRead());
        EXPECT_EQ(memory.narrowingOff(), "the narrowed separator showed hidden icons");
        EXPECT_TRUE(memory.lastApply().has_value());
    }
}

// An interruption replaces a pending postponement with its own subjects and marks it as one with
// moves. The automatic back-off ends 2 s after one interruption and 5 s after the newest of two.
// The requested back-off ends 0.5 s after the newest of two.
TEST(SeparatorMemoryTest, InterruptionsPutTheApplyOffWithMovesAndLengthenTheBackOff) {
    SeparatorMemory memory;
    EXPECT_EQ(memory.backOffEnds(QuietRule::automatic), std::nullopt) << "never interrupted";
    memory.postpone({"com.example.notes"}, false);
    memory.noteInterruption(kMemoryAt, {"com.example.weather"});
    EXPECT_EQ(memory.postponed(), (SeparatorMemory::Postponed{{"com.example.weather"}, true}));
    EXPECT_EQ(memory.backOffEnds(QuietRule::automatic), kMemoryAt + seconds(2));
    memory.noteInterruption(kMemoryAt + seconds(3), {"com.example.weather"});
    EXPECT_EQ(memory.interruptions(), 2);
    EXPECT_EQ(memory.backOffEnds(QuietRule::automatic), kMemoryAt + seconds(8)) << "from the newest";
    EXPECT_EQ(memory.backOffEnds(QuietRule::requested), kMemoryAt + seconds(3.5));
}

TEST(SeparatorMemoryTest, TheWaitLastsAcrossPutOffAppliesUntilAnotherEnding) {
    SeparatorMemory memory;
    // news is true for a new wait and false when the same reason is noted again. endWait returns
    // the time since the wait began, 4 s here, and nothing when no wait is under way.
    EXPECT_TRUE(memory.waitOn("a menu is open", kMemoryAt).news);
    EXPECT_FALSE(memory.waitOn("a menu is open", kMemoryAt + seconds(1)).news) << "the same wait";
    EXPECT_EQ(memory.endWait(kMemoryAt + seconds(4)), seconds(4));
    EXPECT_EQ(memory.wait(), std::nullopt);
    EXPECT_EQ(memory.endWait(kMemoryAt + seconds(5)), std::nullopt) << "no wait under way";
}

// A change at the same instant as the read counts as after it. A change with no read at all also
// doubts it, and with neither nothing is doubted.
TEST(SeparatorMemoryTest, TheLastReadIsDoubtedOnceTheBarMayHaveChangedAtOrAfterIt) {
    const Instant t = kMemoryAt;
    struct Case {
        const char* name;
        std::optional<Instant> readAt;
        std::optional<Instant> changedAt;
        bool changed;
    };
    const Case cases[] = {
        {"neither", std::nullopt, std::nullopt, false},
        {"change before the read", t, t - milliseconds(1), false},
        {"change at the read", t, t, true},
        {"change after the read", t, t + milliseconds(1), true},
        {"a change and no read", std::nullopt, t, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeparatorMemory memory;
        if (c.readAt) {
            memory.noteRead(BarLayoutRead{}, *c.readAt);
        }
        if (c.changedAt) {
            memory.noteBarChanged(*c.changedAt);
        }
        EXPECT_EQ(memory.barChangedSinceRead(), c.changed);
    }
}

}  // namespace separator_memory_test
}  // namespace
}  // namespace ombrix
