// The apply's ⌘-drags while the divider is narrowed or briefly collapsed, on a simulated Mac.
#include <gtest/gtest.h>

#include "apply_phase_world.h"
#include "separator/moves/narrowing_plan.h"

namespace ombrix {
namespace {

using Subject = SeparatorMove::Subject;

class SeparatorCommandDragsTest : public testing::ApplyPhaseWorldTest {
protected:
    // The hand-off of a brief collapse that the test did not make: the divider stays as it is.
    SeparatorMechanism::DragHandOff collapsedHandOff(const SeparatorMechanism::ApplyRun& run) {
        SeparatorMechanism::DragHandOff handOff;
        handOff.collapsed = true;
        handOff.collapseSettled = true;
        handOff.current.layout = run.layout;
        handOff.sample = finish(mechanism->quietSample(true, run.read, run.rule))->first;
        return handOff;
    }
    int unreachableLines() const {
        int count = 0;
        for (const std::string& line : log.lines()) {
            count += line.starts_with("unreachable after the ") ? 1 : 0;
        }
        return count;
    }
};

TEST_F(SeparatorCommandDragsTest, EverySubjectGetsOneDragPerApplyLandedOrNot) {
    start();
    world->setCommandDragLandingDelay(seconds(5));
    SeparatorMechanism::ApplyRun run = makeRun({"com.example.a"});
    ASSERT_EQ(run.moves.size(), 2u);
    runPhase(mechanism->commandDragPhase(run, collapsedHandOff(run)));
    EXPECT_EQ(commandPresses(), 2);
    EXPECT_EQ(run.report.dragged, 2);
    EXPECT_EQ(run.report.notLanded, 2);
}

struct UnreachableCase {
    const char* name;
    bool collapseSettled;
    bool quietNotes;
    bool remembered;
    const char* line;
};

class SeparatorUnreachableTest : public SeparatorCommandDragsTest,
                                 public ::testing::WithParamInterface<UnreachableCase> {};

TEST_P(SeparatorUnreachableTest, OutOfReachSubjectsAreLookedAtThreeTimesMoreThenCounted) {
    const UnreachableCase& c = GetParam();
    start();
    SeparatorMechanism::ApplyRun run = makeRun({"com.example.b"}, QuietRule::requested, c.quietNotes);
    // A drop point on no display: no drag to the hidden side can be made.
    SeparatorMechanism::DragHandOff handOff = collapsedHandOff(run);
    handOff.collapsed = false;
    handOff.dropX = -5000;
    handOff.collapseSettled = c.collapseSettled;
    const Instant begun = Runtime::current().clock().now();
    const auto done = finish(mechanism->commandDragPhase(run, handOff), seconds(30));
    ASSERT_TRUE(done);
    // Three uncounted re-reads 0.15 s apart, then the counted pass.
    EXPECT_GE(done->second - begun, milliseconds(450));
    EXPECT_EQ(unreachableLines(), 4);
    EXPECT_TRUE(log.contains(c.line)) << log.text();
    EXPECT_EQ(run.report.unreachable, 1);
    EXPECT_EQ(commandPresses(), 0);
    const SeparatorMechanism::State state = mechanism->state();
    const std::string key = "com.example.b/b1";
    EXPECT_EQ(state.unreachable.contains(Subject::item(key)), c.remembered);
    if (c.remembered) {
        ASSERT_TRUE(state.unreachableFor);
        EXPECT_EQ(state.unreachableFor->keys, std::set<std::string>{"com.example.b"});
        EXPECT_EQ(state.unreachableFor->displays, run.layout.displays);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Collapses, SeparatorUnreachableTest,
    ::testing::Values(UnreachableCase{"settled", true, false, true, "unreachable after the collapse: "},
                      UnreachableCase{"notSettled", false, false, false, "unreachable after the collapse: "},
                      UnreachableCase{"quietNotes", true, true, true,
                                      "unreachable after the collapse: 1 subjects"}),
    [](const ::testing::TestParamInfo<UnreachableCase>& param) { return std::string(param.param.name); });

struct RenarrowCase {
    const char* name;
    double off;  // how far the hand-off's length lies from the one the divider needs
    bool renarrows;
};

class SeparatorRenarrowTest : public SeparatorCommandDragsTest,
                              public ::testing::WithParamInterface<RenarrowCase> {};

TEST_P(SeparatorRenarrowTest, ANarrowedDividerIsNarrowedAnewOnlyBeyondAPoint) {
    const RenarrowCase& c = GetParam();
    start();
    SeparatorMechanism::ApplyRun run = makeRun({"com.example.b"});
    const SeparatorMechanism::MenuBarOwner owner = mechanism->menuBarOwnerAndNotches();
    const std::optional<Rect> menus =
        mechanism->readMenuBarOwnerMenus(SeparatorMechanism::ownerIdentity(*owner.owner).pid);
    const auto planned = SeparatorPolicy::narrowing(run.layout, run.moves, menus, owner.notches);
    ASSERT_TRUE(std::holds_alternative<SeparatorPolicy::NarrowingPlan>(planned));
    const auto plan = std::get<SeparatorPolicy::NarrowingPlan>(planned);
    ASSERT_TRUE(finish(mechanism->narrow(run.start.bar, plan.length, run.generation())));
    advance(seconds(1));
    run.narrowed = true;

    SeparatorMechanism::DragHandOff handOff;
    handOff.narrowed = true;
    handOff.narrowedLength = plan.length - c.off;
    handOff.dropX = plan.dropX;
    // Without the menus' frame a re-narrowing cannot hold: it shows as an interruption.
    handOff.menus = std::nullopt;
    handOff.current = finish(mechanism->refresh(run.read))->first;
    handOff.sample = finish(mechanism->quietSample(true, run.read, run.rule))->first;
    runPhase(mechanism->commandDragPhase(run, handOff));
    if (c.renarrows) {
        EXPECT_EQ(run.report.interrupted, "the separator did not narrow anew");
        EXPECT_EQ(run.report.dragged, 0);
    } else {
        EXPECT_FALSE(run.report.interrupted.has_value()) << *run.report.interrupted;
        EXPECT_EQ(run.report.dragged, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Offsets, SeparatorRenarrowTest,
                         ::testing::Values(RenarrowCase{"halfAPoint", 0.5, false},
                                           RenarrowCase{"aPointAndAHalf", 1.5, true}),
                         [](const ::testing::TestParamInfo<RenarrowCase>& param) {
                             return std::string(param.param.name);
                         });

struct PersonCase {
    const char* name;
    QuietRule rule;
    const char* interrupted;  // empty when the drags go on
};

class SeparatorPersonBetweenDragsTest : public SeparatorCommandDragsTest,
                                        public ::testing::WithParamInterface<PersonCase> {};

TEST_P(SeparatorPersonBetweenDragsTest, TheRuleDecidesWhetherThePersonStopsTheDrags) {
    const PersonCase& c = GetParam();
    start();
    SeparatorMechanism::ApplyRun run = makeRun({"com.example.a"}, c.rule);
    bool acted = false;
    world->setAfterPost([&](const SimQuartzRecord& record) {
        // After the first drag's release, the person presses a key once.
        if (!acted && record.isPost() && record.event.type == HIDEventType::leftMouseUp) {
            acted = true;
            world->keyDown(0);
        }
    });
    runPhase(mechanism->commandDragPhase(run, collapsedHandOff(run)));
    world->setAfterPost(nullptr);
    if (*c.interrupted) {
        EXPECT_EQ(run.report.interrupted, c.interrupted);
        EXPECT_EQ(commandPresses(), 1);
    } else {
        EXPECT_FALSE(run.report.interrupted.has_value()) << *run.report.interrupted;
        EXPECT_EQ(commandPresses(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SeparatorPersonBetweenDragsTest,
    ::testing::Values(PersonCase{"automatic", QuietRule::automatic, "a key was pressed between drags"},
                      PersonCase{"requested", QuietRule::requested, ""}),
    [](const ::testing::TestParamInfo<PersonCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace ombrix
