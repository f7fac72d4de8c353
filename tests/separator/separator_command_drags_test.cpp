// The apply's ⌘-drags while the divider is narrowed or briefly collapsed, on a simulated Mac.
#include <gtest/gtest.h>

#include "apply_phase_world.h"
#include "menubar/screen_geometry.h"

namespace ombrix {
namespace {
namespace separator_command_drags_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;

class SeparatorCommandDragsTest : public testing::ApplyPhaseWorldTest {
protected:
    // The default world on a display with a notch: narrowing is refused and the drags follow a brief
    // collapse.
    static WorldBuilder collapsingWorld() { return WorldBuilder(defaultWorld()).display(1512, 982, 2, 185); }

    std::vector<LogEntry> unreachableEntries() const {
        std::vector<LogEntry> found;
        for (const LogEntry& entry : log.entries()) {
            if (entry.message.starts_with("unreachable after the ")) {
                found.push_back(entry);
            }
        }
        return found;
    }
    // After the first ⌘-drag's release, `act` runs once.
    void afterFirstDrag(std::function<void()> act) {
        world->setAfterPost([act = std::move(act), acted = false](const SimQuartzRecord& record) mutable {
            if (!acted && record.isPost() && record.event.type == HIDEventType::leftMouseUp) {
                acted = true;
                act();
            }
        });
    }
};

TEST_F(SeparatorCommandDragsTest, EverySubjectGetsOneDragPerApplyLandedOrNot) {
    start(collapsingWorld());
    world->setCommandDragLandingDelay(seconds(5));
    ASSERT_TRUE(applyHiding({"com.example.a"}));
    EXPECT_TRUE(collapsedBriefly()) << applyLine();
    EXPECT_EQ(commandPresses(), 2);
    EXPECT_EQ(movesPiece(), "2 moves planned, 2 dragged, 0 unreachable, 2 not landed") << applyLine();
}

struct UnreachableCase {
    const char* name;
    bool collapseSettles;
    bool quietNotes;
    bool remembered;
    const char* line;
};

class SeparatorUnreachableTest : public SeparatorCommandDragsTest,
                                 public ::testing::WithParamInterface<UnreachableCase> {};

TEST_P(SeparatorUnreachableTest, OutOfReachSubjectsAreLookedAtThreeTimesMoreThenCounted) {
    const UnreachableCase& c = GetParam();
    // Forty icons of C left of the divider push the one icon of D, left of them all, beyond the
    // display's left edge, where no drag can press on it; it must show.
    WorldBuilder builder = defaultWorld();
    AppBuilder crowd("com.example.c", "C");
    for (int i = 0; i < 40; ++i) {
        crowd.item(ItemBuilder().autosaveName("c" + std::to_string(i)).position(1000 + i));
    }
    builder.app(crowd)
        .app(AppBuilder("com.example.d", "D").item(ItemBuilder().autosaveName("d1").position(2000)))
        .domainValue("com.velmorn.ombrix", "NSStatusItem Preferred Position OmbrixChevron",
                     PropertyListValue(7.0))
        .domainValue("com.velmorn.ombrix", "NSStatusItem Preferred Position OmbrixSeparator",
                     PropertyListValue(500.0));
    start(builder);
    ASSERT_LT(item("d1").frame.midX(), 0);
    if (!c.collapseSettles) {
        world->setBarNeverSettles(true);
    }
    ASSERT_TRUE(applyHiding({"com.example.c"}, QuietRule::requested, c.quietNotes));
    world->setBarNeverSettles(false);
    EXPECT_TRUE(collapsedBriefly()) << applyLine();
    // Three uncounted re-reads 0.15 s apart, then the counted pass.
    const std::vector<LogEntry> unreachable = unreachableEntries();
    ASSERT_EQ(unreachable.size(), 4u) << log.text();
    EXPECT_GE(unreachable.back().instant - unreachable.front().instant, milliseconds(450));
    EXPECT_TRUE(log.contains(c.line)) << log.text();
    EXPECT_EQ(movesPiece(), "1 moves planned, 0 dragged, 1 unreachable, 0 not landed") << applyLine();
    EXPECT_EQ(commandPresses(), 0);
    EXPECT_NE(dividerLine().find(c.remembered ? ", 1 unreachable" : ", 0 unreachable"), std::string::npos)
        << dividerLine();
    if (!c.remembered) {
        return;
    }
    const auto reach = mechanism->memory().reach();
    ASSERT_TRUE(reach);
    EXPECT_EQ(reach->keys, std::set<std::string>{"com.example.c"});
    EXPECT_EQ(reach->displays,
              ScreenGeometry(platform.displays, platform.screens, platform.statusBar).displayBounds());

    // A release keeps the memory: the next apply for the same apps leaves the remembered icon out of
    // its plan.
    mechanism->release(ReleaseReason::probe);
    runUntilIdle();
    EXPECT_EQ(mechanism->memory().reach(), reach);
    log.clear();
    ASSERT_TRUE(applyHiding({"com.example.c"}, QuietRule::requested, c.quietNotes));
    EXPECT_EQ(movesPiece(), std::nullopt) << applyLine();
    EXPECT_TRUE(unreachableEntries().empty()) << log.text();

    // Forgetting the pins forgets it: the next apply plans it and finds it out of reach again.
    mechanism->systemItemMoves()->forgetPins();
    EXPECT_NE(dividerLine().find("0 pinned, 0 pin candidates, 0 unreachable"), std::string::npos)
        << dividerLine();
    EXPECT_EQ(mechanism->memory().reach(), std::nullopt);
    log.clear();
    ASSERT_TRUE(applyHiding({"com.example.c"}, QuietRule::requested, c.quietNotes));
    EXPECT_EQ(movesPiece(), "1 moves planned, 0 dragged, 1 unreachable, 0 not landed") << applyLine();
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
    bool holds;  // the divider reaches its new length in time
};

class SeparatorRenarrowTest : public SeparatorCommandDragsTest,
                              public ::testing::WithParamInterface<RenarrowCase> {};

TEST_P(SeparatorRenarrowTest, ANarrowedDividerWhoseRightEndMovedIsNarrowedAnew) {
    const RenarrowCase& c = GetParam();
    start();
    // The first icon that crosses moves the divider's right end by its width.
    afterFirstDrag([&] {
        if (!c.holds) {
            world->setResizeSettleDelay(seconds(5));
        }
    });
    ASSERT_TRUE(applyHiding({"com.example.a"}));
    world->setAfterPost(nullptr);
    EXPECT_TRUE(narrowed()) << applyLine();
    if (c.holds) {
        EXPECT_EQ(interrupted(), std::nullopt) << applyLine();
        EXPECT_EQ(movesPiece(), "2 moves planned, 2 dragged, 0 unreachable, 0 not landed") << applyLine();
    } else {
        EXPECT_EQ(interrupted(), "the separator did not narrow anew") << applyLine();
        EXPECT_EQ(movesPiece(), "2 moves planned, 1 dragged, 0 unreachable, 0 not landed") << applyLine();
    }
}

INSTANTIATE_TEST_SUITE_P(Settles, SeparatorRenarrowTest,
                         ::testing::Values(RenarrowCase{"inTime", true}, RenarrowCase{"tooLate", false}),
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
    start(collapsingWorld());
    // After the first drag's release, the person presses a key once.
    afterFirstDrag([&] { world->keyDown(0); });
    ASSERT_TRUE(applyHiding({"com.example.a"}, c.rule));
    world->setAfterPost(nullptr);
    if (*c.interrupted) {
        EXPECT_EQ(interrupted(), c.interrupted) << applyLine();
        EXPECT_EQ(commandPresses(), 1);
    } else {
        EXPECT_EQ(interrupted(), std::nullopt) << applyLine();
        EXPECT_EQ(commandPresses(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SeparatorPersonBetweenDragsTest,
    ::testing::Values(PersonCase{"automatic", QuietRule::automatic, "a key was pressed between drags"},
                      PersonCase{"requested", QuietRule::requested, ""}),
    [](const ::testing::TestParamInfo<PersonCase>& param) { return std::string(param.param.name); });

}  // namespace separator_command_drags_test
}  // namespace
}  // namespace ombrix
