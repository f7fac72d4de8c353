#include <gtest/gtest.h>

#include "separator_apply_world.h"

namespace ombrix {
namespace {

using Kind = ApplyOutcome::Kind;

class SeparatorApplyGatesTest : public testing::ApplyWorldTest {
protected:
    std::string lastApply() const { return diagnosticLine("Last apply: "); }
    std::string lastRead() const { return diagnosticLine("Last full read: "); }
    std::optional<SeparatorMechanism::Postponed> postponed() const { return mechanism->memory().postponed(); }
};

// A window list that lists nothing: the divider never shows in the bar.
class EmptyWindowList final : public WindowList {
public:
    std::optional<PropertyListValue> copyWindowInfoList(WindowListOption, WindowNumber) const override {
        return PropertyListValue(PropertyListArray{});
    }
    int windowLevel(WindowLevelKey) const override { return 0; }
};

TEST_F(SeparatorApplyGatesTest, TheStopLatchRefusesAtOnceAndRecordsNothing) {
    buildApplyWorld(15, true);
    mechanism->release(ReleaseReason::user);
    runUntilIdle();
    const auto outcome = applyFor(hiding({"com.example.weather"}));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Kind::failed);
    EXPECT_EQ(outcome->error->kind, RestrictionError::Kind::stoppedByUser);
    EXPECT_FALSE(outcome->stillEngaged);
    EXPECT_EQ(lastApply(), "Last apply: none");
}

TEST_F(SeparatorApplyGatesTest, NothingToHideReleasesWithoutReadingTheBar) {
    buildApplyWorld(15, true);
    ASSERT_EQ(applyFor(hiding({"com.example.weather"}))->kind, Kind::applied);
    const std::string readAt = lastRead();
    ASSERT_NE(readAt, "Last full read: never");
    const auto outcome = applyFor(hiding({}), Duration(0));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Kind::released);
    EXPECT_EQ(lastRead(), readAt) << "read as long ago as before";
    EXPECT_FALSE(mechanism->isExpanded());
    EXPECT_TRUE(isOnScreen("weather"));
}

TEST_F(SeparatorApplyGatesTest, ARepeatOfAPutOffApplyIsSampledBeforeTheRead) {
    struct Case {
        const char* name;
        std::string putOff;  // what the apply put off for the busy bar hid
        bool reads;
    };
    const Case cases[] = {
        {"the same keys in another case", "com.example.weather", false},
        {"other keys", "com.example.notes", true},
    };
    int reads = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildApplyWorld(15, true, [&reads](SeparatorMechanism::Environment& env) {
            env.readBarLayout = [read = env.readBarLayout, &reads](BarContext context) {
                ++reads;
                return read(std::move(context));
            };
        });
        world->mouseDown();
        ASSERT_EQ(applyFor(hiding({c.putOff}))->kind, Kind::postponed);
        ASSERT_TRUE(postponed()) << lastApply();
        ASSERT_EQ(postponed()->hiddenKeys, std::set<std::string>{c.putOff});
        reads = 0;
        const auto outcome = applyFor(hiding({"com.example.Weather"}));
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->kind, Kind::postponed);
        EXPECT_TRUE(lastApply().starts_with("Last apply: postponed (a mouse button is down)")) << lastApply();
        EXPECT_EQ(reads != 0, c.reads);
        world->mouseUp();
    }
}

TEST_F(SeparatorApplyGatesTest, ADividerMissingFromTheBarIsWaitedForFiveSecondsThenFails) {
    buildApplyWorld(15, true);
    rebuildMechanism(
        [](SeparatorMechanism::Environment& env) { env.windowList = std::make_shared<EmptyWindowList>(); });
    installDivider();

    const auto early = applyFor(hiding({"com.example.weather"}), seconds(0.1));
    ASSERT_TRUE(early);
    EXPECT_EQ(early->kind, Kind::postponed);
    EXPECT_TRUE(lastApply().starts_with("Last apply: postponed (the separator is still being placed)"))
        << lastApply();
    EXPECT_EQ(postponed(), (SeparatorMechanism::Postponed{{"com.example.weather"}, false}));

    advance(seconds(5));
    const auto late = applyFor(hiding({"com.example.weather"}), seconds(0.1));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->kind, Kind::failed);
    EXPECT_EQ(late->error->kind, RestrictionError::Kind::unavailable);
    EXPECT_EQ(late->error->message, "the separator is not in the menu bar");
    EXPECT_FALSE(late->stillEngaged);
}

TEST_F(SeparatorApplyGatesTest, ADividerMacOSHidIsShownAgainBeforeTheBarIsRead) {
    buildApplyWorld(15, true);
    const HidingTarget weather = hiding({"com.example.weather"});
    ASSERT_EQ(applyFor(weather)->kind, Kind::applied);
    // Long after the divider was made, macOS takes it out of the bar.
    advance(seconds(10));
    const auto divider = world->findItem(world->ownPID(), SeparatorBar::kAutosaveName);
    ASSERT_TRUE(divider);
    world->setItemVisible(*divider, false);
    runUntilIdle();

    // The next apply shows it again and finds it in the bar: it hides Weather again at once.
    const auto outcome = applyFor(weather);
    ASSERT_TRUE(outcome);
    EXPECT_NE(outcome->kind, Kind::failed) << lastApply();
    EXPECT_TRUE(item(SeparatorBar::kAutosaveName).isOnScreen);
    EXPECT_EQ(item(SeparatorBar::kAutosaveName).length, SeparatorBar::kExpandedLength);
    EXPECT_FALSE(isOnScreen("weather"));
    EXPECT_TRUE(mechanism->holds(weather));
}

TEST(SeparatorBackOffTest, MovesWaitLongerAfterEachInterruptionUnderTheAutomaticRule) {
    struct Case {
        int interruptions;
        QuietRule rule;
        Duration lasts;
    };
    const Case cases[] = {
        {0, QuietRule::automatic, Duration(0)},       {1, QuietRule::automatic, seconds(2)},
        {2, QuietRule::automatic, seconds(5)},        {3, QuietRule::automatic, seconds(15)},
        {7, QuietRule::automatic, seconds(15)},       {1, QuietRule::requested, milliseconds(500)},
        {3, QuietRule::requested, milliseconds(500)},
    };
    const Instant at = Instant() + seconds(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.interruptions << " " << rawValue(c.rule));
        SeparatorMechanism::Start start;
        start.interruptions = c.interruptions;
        start.interruptedAt = at;
        if (c.lasts > Duration(0)) {
            EXPECT_EQ(SeparatorMechanism::moveBackOff(start, c.rule, at + c.lasts - milliseconds(1)),
                      "moves back off after the person took the mouse");
        }
        EXPECT_EQ(SeparatorMechanism::moveBackOff(start, c.rule, at + c.lasts), std::nullopt);
    }
    EXPECT_EQ(SeparatorMechanism::moveBackOff(SeparatorMechanism::Start{}, QuietRule::automatic, at),
              std::nullopt)
        << "never interrupted";
}

}  // namespace
}  // namespace ombrix
