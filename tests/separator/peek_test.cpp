#include <gtest/gtest.h>

#include "peek_world.h"
#include "support/log_capture.h"

namespace ombrix {
namespace {

using testing::LogCapture;

class PeekTest : public testing::PeekWorldTest {
protected:
    const std::string notes = std::string(kNotes) + "/idx:0";
    const std::string weather = std::string(kWeather) + "/idx:0";
    const std::string timer = std::string(kTimer) + "/idx:0";

    std::string reasonOf(const std::optional<PeekOutcome>& outcome) {
        if (!outcome) {
            return "(did not finish)";
        }
        return outcome->isLanded() ? "(landed)" : outcome->reason;
    }
    std::vector<std::string> peekLines(const LogCapture& log) {
        std::vector<std::string> lines;
        for (const LogEntry& entry : log.entries("separator")) {
            if (entry.message.starts_with("peek ")) {
                lines.push_back(entry.message);
            }
        }
        return lines;
    }
    // A new generation with a peek in flight, as a peek's start takes it.
    uint64_t peekInFlight() {
        return mechanism->withState([](SeparatorMechanism::State& state) {
            state.applyInFlight = true;
            return ++state.generation;
        });
    }
};

TEST_F(PeekTest, TheFinishStepCountsEveryEndingAndLogsItsLine) {
    buildPeekWorld(15);
    PeekLanding collapsed;
    collapsed.tier = PeekTier::collapse;
    collapsed.othersShownMilliseconds = 420;
    PeekLanding direct;
    direct.tier = PeekTier::direct;
    struct Case {
        PeekOutcome outcome;
        std::vector<std::string> notes;
        std::string line;
    };
    const Case cases[] = {
        {PeekOutcome::refused("the item is pinned or out of reach", false),
         {},
         "peek refused after 12 ms: the item is pinned or out of reach"},
        {PeekOutcome::refused("the drag was cut short", true),
         {"collapsed, the item in view 40 ms"},
         "peek refused after 12 ms: the drag was cut short; the item may be right of the separator; the next "
         "apply puts it back; collapsed, the item in view 40 ms"},
        {PeekOutcome::landedAt(collapsed),
         {"landed 260 ms after the release"},
         "peek by brief collapse: in place in 12 ms; the other hidden icons in view 420 ms; landed 260 ms "
         "after the release"},
        {PeekOutcome::landedAt(direct), {}, "peek by direct move: in place in 12 ms"},
    };
    for (const Case& c : cases) {
        const Instant startedAt = runtime().clock().now();
        const uint64_t generation = peekInFlight();
        advance(milliseconds(12));
        LogCapture log(true);
        EXPECT_EQ(mechanism->peekCapability()->finish(c.outcome, startedAt, generation, c.notes), c.outcome);
        ASSERT_EQ(log.entries("separator").size(), 1u);
        EXPECT_EQ(log.entries("separator")[0].message, c.line);
        EXPECT_EQ(log.entries("separator")[0].level, LogLevel::info);
        EXPECT_FALSE(applyInFlight());
    }
    PeekCounts expected;
    expected.direct = 1;
    expected.collapse = 1;
    expected.refused = 2;
    expected.lastRefusal = "the drag was cut short";
    expected.lastRefusalMilliseconds = 12;
    expected.lastMilliseconds = 12;
    expected.lastOthersShown = std::nullopt;  // the direct landing came last
    EXPECT_EQ(mechanism->peekCapability()->counts(), expected);
}

TEST_F(PeekTest, AnEndingOfAReplacedPeekCountsButLeavesTheNewerFlag) {
    buildPeekWorld(15);
    // Both peeks wait at the quiet gate; the newer one replaces the older, which ends stale while the
    // newer still runs.
    ownMenuOpen = true;
    auto older = finish(mechanism->peekCapability()->peek(notes, target), milliseconds(10));
    EXPECT_FALSE(older);
    auto newer = finish(mechanism->peekCapability()->peek(notes, target), milliseconds(100));
    EXPECT_FALSE(newer);
    EXPECT_TRUE(applyInFlight());
    const PeekCounts counts = mechanism->peekCapability()->counts();
    EXPECT_EQ(counts.refused, 1);
    EXPECT_EQ(counts.lastRefusal, SeparatorPeek::kStale);
}

TEST_F(PeekTest, APeekWhileTheDividerDoesNotHoldTheTargetRefusesAtOnceWithoutACountOrALine) {
    struct Case {
        const char* name;
        std::function<void(SeparatorMechanism&, HidingTarget&)> change;
    };
    const Case cases[] = {
        {"stop latched", [](SeparatorMechanism& m, HidingTarget&) { m.release(ReleaseReason::user); }},
        {"released", [](SeparatorMechanism& m, HidingTarget&) { m.release(ReleaseReason::ttl); }},
        {"another target", [](SeparatorMechanism&, HidingTarget& t) { t.hiddenBundleIDs.erase(kWeather); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildPeekWorld(15);
        c.change(*mechanism, target);
        runUntilIdle();
        LogCapture log(true);
        const auto outcome = finish(mechanism->peekCapability()->peek(notes, target));
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->first,
                  PeekOutcome::refused("the separator does not hold what is hidden now", false));
        EXPECT_EQ(mechanism->peekCapability()->counts(), PeekCounts{});
        EXPECT_TRUE(peekLines(log).empty());
    }
}

TEST_F(PeekTest, TheQuietGateWaitsFor800MillisecondsAtMost) {
    buildPeekWorld(15);
    ownMenuOpen = true;
    const Instant start = runtime().clock().now();
    auto done = finish(mechanism->peekCapability()->peek(notes, target), seconds(2));
    ASSERT_TRUE(done);
    EXPECT_EQ(reasonOf(done->first), "waited 800 ms for: a menu is open");
    EXPECT_GE(done->second - start, milliseconds(800));
    EXPECT_LT(done->second - start, milliseconds(850));
    EXPECT_EQ(mechanism->peekCapability()->counts().refused, 1);
}

TEST_F(PeekTest, ARecentMouseUpHoldsTheGateButNotTheMove) {
    buildPeekWorld(15);
    world->mouseDown();
    advance(milliseconds(50));
    world->mouseUp();
    advance(milliseconds(100));
    const Instant start = runtime().clock().now();
    auto done = finish(mechanism->peekCapability()->peek(notes, target), seconds(2));
    ASSERT_TRUE(done);
    ASSERT_TRUE(done->first.isLanded()) << reasonOf(done->first);
    EXPECT_EQ(done->first.landing->tier, PeekTier::direct);
    // The gate waited until the mouse-up was 0.3 s old; the move itself did not wait again.
    EXPECT_GE(done->second - start, milliseconds(200));
    EXPECT_LT(done->second - start, milliseconds(400));

    MenuBarActivity justUp;
    justUp.secondsSinceLastMouseEvent = 5;
    justUp.secondsSinceLastKeyEvent = 5;
    justUp.secondsSinceLastMouseUp = 0.1;
    EXPECT_EQ(justUp.peekVerdict(), "a mouse button went up less than 0.3 s ago");
    EXPECT_EQ(SeparatorPeek::changeVerdict(justUp), std::nullopt);
}

TEST_F(PeekTest, TheLastReadIsReusedOnlyWhileNoBarChangeCameAfterIt) {
    buildPeekWorld(15);
    const Instant t = runtime().clock().now();
    struct Case {
        const char* name;
        std::optional<Instant> readAt;
        std::optional<Instant> changedAt;
        int fullReads;
    };
    const Case cases[] = {
        {"neither", std::nullopt, std::nullopt, 0},
        {"change before the read", t, t - milliseconds(1), 0},
        {"change at the read", t, t, 1},
        {"change after the read", t, t + milliseconds(1), 1},
        {"a change and no read instant", std::nullopt, t, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeRead(c.readAt, c.changedAt);
        fullReads = 0;
        // The icon stays where it is: the peek ends at its checks, after the read.
        mechanism->withState([&](SeparatorMechanism::State& state) { state.pinned = {notes}; });
        EXPECT_EQ(reasonOf(peek(notes)), "the item is pinned or out of reach");
        EXPECT_EQ(fullReads, c.fullReads);
        mechanism->withState([&](SeparatorMechanism::State& state) { state.pinned.clear(); });
    }
    // A fresh read is kept as the last one.
    const std::vector<std::string> lines = mechanism->diagnosticLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_NE(lines[3], "Last full read: never");
}

TEST_F(PeekTest, PinsCandidatesAndUnreachableIconsAreNotPeeked) {
    const std::function<void(SeparatorMechanism::State&, const std::string&)> marks[] = {
        [](SeparatorMechanism::State& s, const std::string& key) { s.pinned.insert(key); },
        [](SeparatorMechanism::State& s, const std::string& key) { s.pinCandidates[key] = Instant{}; },
        [](SeparatorMechanism::State& s, const std::string& key) {
            s.unreachable.insert(SeparatorMove::Subject::item(key));
        },
    };
    for (const auto& mark : marks) {
        buildPeekWorld(15);
        mechanism->withState([&](SeparatorMechanism::State& state) { mark(state, notes); });
        world->clearQuartzRecords();
        EXPECT_EQ(reasonOf(peek(notes)), "the item is pinned or out of reach");
        EXPECT_TRUE(world->quartzRecords().empty());
    }
}

TEST_F(PeekTest, TheChecksRefuseWhatCannotBePeeked) {
    buildPeekWorld(15);
    EXPECT_EQ(reasonOf(peek(timer)), "the item is not hidden or not drawn");
    EXPECT_EQ(reasonOf(peek("com.example.gone/idx:0")), "the item is not hidden or not drawn");
    world->setItemKeptOutOfBar(icon("weather").id, true);
    advance(seconds(1));
    EXPECT_EQ(reasonOf(peek(weather)), "macOS keeps the item out of the menu bar");
    divider()->setLength(0);  // macOS shows the divider collapsed
    advance(seconds(1));
    EXPECT_EQ(reasonOf(peek(notes)), "the separator is not expanded");
}

TEST_F(PeekTest, AnIconAlreadyBesideTheChevronLandsWithoutAMove) {
    buildPeekWorld(15);
    ASSERT_TRUE(peek(notes)->isLanded());
    world->clearQuartzRecords();
    const auto again = peek(notes);
    ASSERT_TRUE(again && again->isLanded()) << reasonOf(again);
    EXPECT_EQ(again->landing->tier, PeekTier::alreadyShown);
    EXPECT_EQ(again->landing->windowID, icon("notes").windowNumber);
    EXPECT_EQ(again->landing->frame, icon("notes").frame);
    EXPECT_EQ(mechanism->peekCapability()->counts().alreadyShown, 1);
    EXPECT_TRUE(world->quartzRecords().empty());
}

}  // namespace
}  // namespace ombrix
