#include <gtest/gtest.h>

#include "separator_apply_world.h"

namespace ombrix {
namespace {
namespace separator_apply_gates_test {

using Kind = ApplyOutcome::Kind;

class SeparatorApplyGatesTest : public testing::ApplyWorldTest {
protected:
    std::string lastApply() const { return diagnosticLine("Last apply: "); }
    std::string lastRead() const { return diagnosticLine("Last full read: "); }
    std::optional<SeparatorMechanism::Postponed> postponed() const { return mechanism->memory().postponed(); }

    // What the mechanism has at each read of the bar: whether it counts as expanded, whether it holds
    // `held`, and the power activities still open.
    struct AtRead {
        bool expanded = false;
        bool holds = false;
        size_t activities = 0;
    };
    // Neighbours whose every read of the bar is noted in `reads`.
    std::function<void(SeparatorMechanism::Environment&)> notingReads(const HidingTarget& held) {
        return [this, held](SeparatorMechanism::Environment& env) {
            env.readBarLayout = [read = env.readBarLayout, this, held](BarContext context) {
                reads.push_back(
                    {mechanism->isExpanded(), mechanism->holds(held), world->openActivities().size()});
                return read(std::move(context));
            };
        };
    }
    // The apply after macOS hid the divider: by its first read the divider was collapsed, held nothing
    // and its power activity had ended; then it hid `autosaveName`'s icon again and holds `target`.
    void expectShownAgainThenHidden(const std::optional<ApplyOutcome>& outcome, const HidingTarget& target,
                                    const std::string& autosaveName) {
        ASSERT_TRUE(outcome);
        ASSERT_FALSE(reads.empty());
        EXPECT_FALSE(reads.front().expanded);
        EXPECT_FALSE(reads.front().holds);
        EXPECT_EQ(reads.front().activities, 0u);
        EXPECT_NE(outcome->kind, Kind::failed) << lastApply();
        EXPECT_TRUE(item(SeparatorBar::kAutosaveName).isOnScreen);
        EXPECT_EQ(item(SeparatorBar::kAutosaveName).length, SeparatorBar::kExpandedLength);
        EXPECT_FALSE(isOnScreen(autosaveName));
        EXPECT_TRUE(mechanism->holds(target));
    }
    // Builds the world of `buildApplyWorld(15, true)` with every read of the bar noted in `reads`.
    void buildNotingReads(const HidingTarget& held) { buildApplyWorld(15, true, notingReads(held)); }
    // macOS takes the divider out of the bar.
    void hideDivider() {
        const auto divider = world->findItem(world->ownPID(), SeparatorBar::kAutosaveName);
        ASSERT_TRUE(divider);
        world->setItemVisible(*divider, false);
        runUntilIdle();
    }

    std::vector<AtRead> reads;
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
    const HidingTarget weather = hiding({"com.example.weather"});
    buildNotingReads(weather);
    ASSERT_EQ(applyFor(weather)->kind, Kind::applied);
    ASSERT_TRUE(mechanism->isExpanded());
    ASSERT_EQ(world->openActivities().size(), 1u);
    // Long after the divider was made, macOS takes it out of the bar.
    advance(seconds(10));
    hideDivider();

    // The next apply shows it again and finds it in the bar: it hides Weather again at once. By its
    // first read the divider is collapsed, holds nothing and its power activity has ended.
    reads.clear();
    const auto outcome = applyFor(weather);
    expectShownAgainThenHidden(outcome, weather, "weather");
}

TEST_F(SeparatorApplyGatesTest,
       ADividerMacOSHidRightAfterAnApplyThatMovedAnIconIsCollapsedBeforeTheNextRead) {
    // Three apps, WeatherDrop's icon on the shown side: the first apply moves it.
    testing::WorldBuilder builder;
    builder.version(15, 4).display(1440, 900);
    for (const std::string name : {"weatherdrop", "notes", "tunewell"}) {
        builder.app(
            testing::AppBuilder("com.example." + name, name).item(testing::ItemBuilder().autosaveName(name)));
    }
    build(builder);
    world->movePointer(kHome);
    const HidingTarget weatherDrop = hiding({"com.example.weatherdrop"});
    rebuildMechanism(notingReads(weatherDrop));
    mechanism->install();
    ASSERT_EQ(applyFor(weatherDrop)->kind, Kind::applied) << lastApply();
    ASSERT_TRUE(mechanism->holds(weatherDrop));
    ASSERT_EQ(world->openActivities().size(), 1u);

    const auto divider = world->findItem(world->ownPID(), SeparatorBar::kAutosaveName);
    ASSERT_TRUE(divider);
    world->setItemVisible(*divider, false);
    reads.clear();
    const auto outcome = applyFor(weatherDrop);
    expectShownAgainThenHidden(outcome, weatherDrop, "weatherdrop");
    EXPECT_EQ(world->openActivities().size(), 1u);
}

TEST_F(SeparatorApplyGatesTest, AnApplyOvertakenWhileItSamplesLeavesAHiddenDividerToTheNewerOne) {
    const HidingTarget weather = hiding({"com.example.weather"});
    const HidingTarget both = hiding({"com.example.weather", "com.example.notes"});
    buildNotingReads(both);
    ASSERT_EQ(applyFor(weather)->kind, Kind::applied);
    // Notes must cross too, but a mouse button is down: the apply is put off with moves still to make.
    world->mouseDown();
    ASSERT_EQ(applyFor(both)->kind, Kind::postponed);
    ASSERT_TRUE(postponed() && postponed()->movesNeeded) << lastApply();
    ASSERT_TRUE(mechanism->isExpanded());
    advance(seconds(10));
    hideDivider();

    // The button has just come up: each repeat of the put-off apply samples the bar again once the
    // mouse-up is old enough. A newer repeat begins while the older one waits for that.
    world->mouseUp();
    reads.clear();
    auto older = std::make_shared<std::optional<ApplyOutcome>>();
    auto newer = std::make_shared<std::optional<ApplyOutcome>>();
    spawn(mechanism->apply(both), [older](ApplyOutcome outcome) { *older = std::move(outcome); });
    spawn(mechanism->apply(both), [newer](ApplyOutcome outcome) { *newer = std::move(outcome); });
    advance(seconds(10));
    ASSERT_TRUE(*older);
    EXPECT_EQ((*older)->kind, Kind::superseded);
    ASSERT_TRUE(*newer);
    EXPECT_NE((*newer)->kind, Kind::failed) << lastApply();

    // The newer one showed the divider again itself, so it knew to forget the expansion before reading.
    ASSERT_FALSE(reads.empty());
    EXPECT_FALSE(reads.front().expanded);
    EXPECT_EQ(reads.front().activities, 0u);
    EXPECT_FALSE(isOnScreen("weather"));
    EXPECT_FALSE(isOnScreen("notes"));
    EXPECT_TRUE(mechanism->holds(both));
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

}  // namespace separator_apply_gates_test
}  // namespace
}  // namespace ombrix
