/*
 * Tests SeparatorPeek, which brings one hidden menu bar icon into view: its finish step that
 * counts and logs every ending, the refusals made before any move, the quiet gate that waits for a
 * calm bar, the reuse of an earlier layout read and the landing without a move when the icon
 * already shows. Some tests drive a simulated world through PeekWorldTest and the mechanism's peek
 * capability; others build a SeparatorPeek directly over PeekTestDivider, which hands over a
 * prepared start and records the generations that ended. Log lines are caught with LogCapture and
 * compared word for word, and counts() is compared with a PeekCounts built by hand.
 */
#include <gtest/gtest.h>

#include "moves/layout_fixture.h"
#include "peek_world.h"
#include "support/log_capture.h"

namespace ombrix {
namespace {
namespace peek_test {

using testing::LogCapture;

// A divider that hands the peek the start the test made and notes the peeks that ended; its samples
// are quiet, it reads nothing afresh and it moves nothing.
class PeekTestDivider final : public SeparatorPeek::Divider {
public:
    // Returned by beginPeek; while empty, isCurrent is false for every generation.
    std::optional<SeparatorPeek::Start> start;
    std::vector<uint64_t> ended;  // the generations whose peek ended

    std::optional<SeparatorPeek::Start> beginPeek(const HidingTarget&) override { return start; }
    void endPeek(uint64_t generation) override { ended.push_back(generation); }
    // Runs the write only for the generation of the held start and tells whether it ran.
    bool whileCurrent(uint64_t generation, const std::function<void()>& write) override {
        if (!isCurrent(generation)) {
            return false;
        }
        write();
        return true;
    }
    bool isCurrent(uint64_t generation) const override { return start && start->generation == generation; }
    void storePeekRead(uint64_t, const BarLayoutRead&, Instant) override {}
    void storeLayout(const SeparatorLayout&) override {}
    std::shared_ptr<const SeparatorCurrency> currency() const override { return nullptr; }
    Task<QuietBarSample> sample(std::optional<BarLayoutRead>) override {
        QuietBarSample quiet;
        // Five seconds is well past the 0.3 s mouse-up limit that peekVerdict applies below.
        quiet.activity.secondsSinceLastMouseEvent = 5;
        quiet.activity.secondsSinceLastKeyEvent = 5;
        quiet.activity.secondsSinceLastMouseUp = 5;
        co_return quiet;
    }
    Task<void> waitAfterOwnChange() override { co_return; }
    Task<SettleWait::Refresh> refresh(BarLayoutRead read) override {
        co_return SettleWait::Refresh{read.layout, {}};
    }
    std::optional<Instant> expand(uint64_t, SeparatorBar&) override { return std::nullopt; }
    std::optional<Instant> collapse(uint64_t, SeparatorBar&) override { return std::nullopt; }
    Task<std::optional<Instant>> narrow(std::shared_ptr<SeparatorBar>, double, uint64_t) override {
        co_return std::nullopt;
    }
    Task<SettleWait::Settling> settle(BarLayoutRead, SettleWait::Request) override {
        co_return SettleWait::Settling{};
    }
    SeparatorPeek::MenusAndNotches menusAndNotches() const override { return {}; }
    bool isButtonDown() const override { return false; }
    bool hidePointer() override { return false; }
    void showPointer() override {}
    void recordUnitMove(const std::string&, const SeparatorLayout&, const std::set<std::string>&) override {}
};

class PeekTest : public testing::PeekWorldTest {
protected:
    const std::string notes = std::string(kNotes) + "/idx:0";
    const std::string weather = std::string(kWeather) + "/idx:0";
    const std::string timer = std::string(kTimer) + "/idx:0";

    // Turns an outcome into one comparable string: the refusal reason, or a marker for a landing
    // or for a peek that did not finish.
    std::string reasonOf(const std::optional<PeekOutcome>& outcome) {
        if (!outcome) {
            return "(did not finish)";
        }
        return outcome->isLanded() ? "(landed)" : outcome->reason;
    }
    // Keeps the separator channel's lines that begin "peek ", the single line that finish writes
    // for each ending.
    std::vector<std::string> peekLines(const LogCapture& log) {
        std::vector<std::string> lines;
        for (const LogEntry& entry : log.entries("separator")) {
            if (entry.message.starts_with("peek ")) {
                lines.push_back(entry.message);
            }
        }
        return lines;
    }
    // Services for OS 15.4, for peeks built outside the simulated world.
    static SeparatorPeek::Services peekTestServices() {
        return SeparatorPeek::Services(OSVersionFlags(OSVersion{15, 4, 0}));
    }
};

TEST_F(PeekTest, TheFinishStepCountsEveryEndingAndLogsItsLine) {
    PeekTestDivider divider;
    SeparatorPeek peek(divider, peekTestServices());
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
    // Each expected line names the kind of ending and the 12 ms since the start, then appends the
    // notes after "; "; a refusal made with true adds the sentence that the item may be right of
    // the separator.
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
    // Every case uses a new generation, and finish must end exactly that one on the divider.
    uint64_t generation = 0;
    for (const Case& c : cases) {
        // Taken before the 12 ms advance, which gives every line its "12 ms".
        const Instant startedAt = runtime().clock().now();
        ++generation;
        advance(milliseconds(12));
        LogCapture log(true);
        EXPECT_EQ(peek.finish(c.outcome, startedAt, generation, c.notes), c.outcome);
        ASSERT_EQ(log.entries("separator").size(), 1u);
        EXPECT_EQ(log.entries("separator")[0].message, c.line);
        EXPECT_EQ(log.entries("separator")[0].level, LogLevel::info);
        EXPECT_EQ(divider.ended, std::vector<uint64_t>{generation}) << "the peek in flight ends";
        divider.ended.clear();
    }
    // The counts add up over the four cases; lastRefusal and lastRefusalMilliseconds follow the
    // second refusal, and lastMilliseconds follows the final case.
    PeekCounts expected;
    expected.direct = 1;
    expected.collapse = 1;
    expected.refused = 2;
    expected.lastRefusal = "the drag was cut short";
    expected.lastRefusalMilliseconds = 12;
    expected.lastMilliseconds = 12;
    expected.lastOthersShown = std::nullopt;  // the direct landing came last
    EXPECT_EQ(peek.counts(), expected);
}

TEST_F(PeekTest, AnEndingOfAReplacedPeekCountsButLeavesTheNewerFlag) {
    buildPeekWorld(15);
    // Both peeks wait at the quiet gate; the newer one replaces the older, which ends stale while the
    // newer still runs.
    ownMenuOpen = true;
    // Ten ms is far short of the 800 ms gate, so the older peek has not finished when the newer
    // one replaces it.
    auto older = finish(mechanism->peekCapability()->peek(notes, target), milliseconds(10));
    EXPECT_FALSE(older);
    auto newer = finish(mechanism->peekCapability()->peek(notes, target), milliseconds(100));
    EXPECT_FALSE(newer);
    EXPECT_TRUE(applyInFlight());
    const PeekCounts counts = mechanism->peekCapability()->counts();
    // Only the replaced peek has ended, as one refusal with the stale reason.
    EXPECT_EQ(counts.refused, 1);
    EXPECT_EQ(counts.lastRefusal, SeparatorPeek::kStale);
}

TEST_F(PeekTest, APeekWhileTheDividerDoesNotHoldTheTargetRefusesAtOnceWithoutACountOrALine) {
    struct Case {
        const char* name;
        std::function<void(SeparatorMechanism&, HidingTarget&)> change;
    };
    // A stop by the user, a release on ttl and a target that no longer hides the weather app each
    // leave the divider not holding the target.
    const Case cases[] = {
        {"stop latched", [](SeparatorMechanism& m, HidingTarget&) { m.release(ReleaseReason::user); }},
        {"released", [](SeparatorMechanism& m, HidingTarget&) { m.release(ReleaseReason::ttl); }},
        {"another target", [](SeparatorMechanism&, HidingTarget& t) { t.hiddenBundleIDs.erase(kWeather); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for every case, since no change is undone.
        buildPeekWorld(15);
        c.change(*mechanism, target);
        // Lets the release or the target change take effect before the peek starts.
        runUntilIdle();
        LogCapture log(true);
        const auto outcome = finish(mechanism->peekCapability()->peek(notes, target));
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->first,
                  PeekOutcome::refused("the separator does not hold what is hidden now", false));
        // Equal to a default PeekCounts, so not even the refused count moves.
        EXPECT_EQ(mechanism->peekCapability()->counts(), PeekCounts{});
        EXPECT_TRUE(peekLines(log).empty());
    }
}

TEST_F(PeekTest, TheQuietGateWaitsFor800MillisecondsAtMost) {
    buildPeekWorld(15);
    // An open menu keeps the gate shut for the whole wait.
    ownMenuOpen = true;
    const Instant start = runtime().clock().now();
    auto done = finish(mechanism->peekCapability()->peek(notes, target), seconds(2));
    ASSERT_TRUE(done);
    EXPECT_EQ(reasonOf(done->first), "waited 800 ms for: a menu is open");
    // The second member is the instant the peek finished, so the difference is the time spent at
    // the gate.
    EXPECT_GE(done->second - start, milliseconds(800));
    EXPECT_LT(done->second - start, milliseconds(850));
    // A gate that times out counts as one refusal.
    EXPECT_EQ(mechanism->peekCapability()->counts().refused, 1);
}

TEST_F(PeekTest, ARecentMouseUpHoldsTheGateButNotTheMove) {
    buildPeekWorld(15);
    // The button goes up 100 ms before the peek starts, so the gate must hold about 200 ms more
    // for the mouse-up to reach 0.3 s.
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
    // peekVerdict rejects a mouse-up 0.1 s old while changeVerdict finds nothing against it, which
    // is why only the gate waits.
    EXPECT_EQ(justUp.peekVerdict(), "a mouse button went up less than 0.3 s ago");
    EXPECT_EQ(SeparatorPeek::changeVerdict(justUp), std::nullopt);
}

TEST_F(PeekTest, TheLastReadIsReusedOnlyWhileNoBarChangeCameAfterIt) {
    buildPeekWorld(15);
    // One peek after another, each reading afresh or reusing the read the one before kept.
    struct Step {
        const char* name;
        bool changeBefore;  // the bar may have changed before the peek
        bool changeAtRead;  // the bar may have changed just as a fresh read began
        int fullReads;
    };
    // Step 3 also fires a change inside its own fresh read, so step 4 must read again: a change at
    // the same instant as a read makes that read stale.
    const Step steps[] = {
        {"a change after the apply's read", false, false, 1},
        {"nothing changed since the last peek's read", false, false, 0},
        {"a change after the last read", true, true, 1},
        {"a change at the last read's instant", false, false, 1},
        {"nothing changed since", false, false, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.changeBefore) {
            mechanism->barMayHaveChanged(BarChange::layout);
        }
        if (step.changeAtRead) {
            // Runs during the peek's full read; cleared right after each peek so later steps are
            // unaffected.
            onFullRead = [this] { mechanism->barMayHaveChanged(BarChange::layout); };
        }
        fullReads = 0;
        const auto outcome = peek(notes);
        onFullRead = nullptr;
        ASSERT_TRUE(outcome && outcome->isLanded()) << reasonOf(outcome);
        EXPECT_EQ(fullReads, step.fullReads);
        // Each step then starts at a later instant than the read before it.
        advance(seconds(1));
    }
}

TEST_F(PeekTest, PinsCandidatesAndUnreachableIconsAreNotPeeked) {
    // What the divider hands over: the pins with the candidates, and the unreachable subjects.
    SeparatorMemory memory;
    SeparatorMemory::PinInputs in;
    in.trusted = true;
    in.layout = test::expandedLayout({test::icon(weather, kWeather, 500)});
    in.displays = in.layout.displays;
    in.now = runtime().clock().now();
    memory.updatePins(in);
    // Notes become a confirmed pin and the timer an unreachable subject; one pin candidate remains
    // from the layout above.
    memory.confirmPins({notes}, {});
    memory.noteUnreachable({SeparatorMove::Subject::item(timer)}, {}, {});
    ASSERT_EQ(memory.pinCandidates().size(), 1u);
    // Each of the three keys is among the pins, the candidates or the unreachable subjects, so
    // each is refused alike and generation 1 still ends.
    for (const std::string& key : {notes, weather, timer}) {
        SCOPED_TRACE(key);
        PeekTestDivider divider;
        divider.start = SeparatorPeek::Start{};
        divider.start->generation = 1;
        divider.start->lastRead = BarLayoutRead{};
        // Each peek gets a trusted read holding a window for its key, together with the memory's
        // pins, candidates and unreachable subjects.
        divider.start->lastRead->windowIDs = {{key, 42}};
        divider.start->trustsLastRead = true;
        divider.start->pins = memory.pinsAndCandidates();
        divider.start->unreachable = memory.unreachable();
        SeparatorPeek peek(divider, peekTestServices());
        auto done = finish(peek.peek(key, target), seconds(1));
        ASSERT_TRUE(done);
        EXPECT_EQ(reasonOf(done->first), "the item is pinned or out of reach");
        EXPECT_EQ(divider.ended, std::vector<uint64_t>{1});
    }
}

TEST_F(PeekTest, TheChecksRefuseWhatCannotBePeeked) {
    buildPeekWorld(15);
    EXPECT_EQ(reasonOf(peek(timer)), "the item is not hidden or not drawn");
    // A key with no icon at all gets the same refusal as the timer.
    EXPECT_EQ(reasonOf(peek("com.example.gone/idx:0")), "the item is not hidden or not drawn");
    world->setItemKeptOutOfBar(icon("weather").id, true);
    // The second lets the world's new state be read before the next peek.
    advance(seconds(1));
    EXPECT_EQ(reasonOf(peek(weather)), "macOS keeps the item out of the menu bar");
    // At zero length even the notes icon, otherwise peekable, is refused.
    divider()->setLength(0);  // macOS shows the divider collapsed
    advance(seconds(1));
    EXPECT_EQ(reasonOf(peek(notes)), "the separator is not expanded");
}

TEST_F(PeekTest, AnIconAlreadyBesideTheChevronLandsWithoutAMove) {
    buildPeekWorld(15);
    ASSERT_TRUE(peek(notes)->isLanded());
    // Clearing the records lets the check below prove that the second peek recorded nothing.
    world->clearQuartzRecords();
    const auto again = peek(notes);
    ASSERT_TRUE(again && again->isLanded()) << reasonOf(again);
    EXPECT_EQ(again->landing->tier, PeekTier::alreadyShown);
    // The landing reports the icon's current window number and frame.
    EXPECT_EQ(again->landing->windowID, icon("notes").windowNumber);
    EXPECT_EQ(again->landing->frame, icon("notes").frame);
    EXPECT_EQ(mechanism->peekCapability()->counts().alreadyShown, 1);
    EXPECT_TRUE(world->quartzRecords().empty());
}

}  // namespace peek_test
}  // namespace
}  // namespace ombrix
