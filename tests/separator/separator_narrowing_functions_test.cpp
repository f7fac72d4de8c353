// Narrowing the divider and reading the menu bar owner's menus, on a simulated Mac.
#include <gtest/gtest.h>

#include "apply_phase_world.h"
#include "runtime/rounded_milliseconds.h"
#include "separator/menu_bar_owner_reader.h"
#include "separator/separator_mechanism.h"
#include "separator_world.h"

namespace ombrix {
namespace {
namespace separator_narrowing_functions_test {

using testing::AppBuilder;
using testing::WorldBuilder;

class SeparatorNarrowingFunctionsTest : public testing::SeparatorWorldTest {
protected:
    Instant now() { return Runtime::current().clock().now(); }
    // A reader over the same simulated Mac the divider reads.
    MenuBarOwnerReader ownerReader() const {
        const SeparatorMechanism::Environment env = environment();
        return MenuBarOwnerReader(env.program, env.geometry, env.workspace, env.accessibility);
    }
};

class SeparatorNarrowingInApplyTest : public testing::ApplyPhaseWorldTest {};

TEST_F(SeparatorNarrowingInApplyTest, NarrowingCountsAsExpandedAndKeepsAnEarlierExpansionsInstant) {
    start();
    const Rect before = item("OmbrixSeparator").frame;
    struct Press {
        bool expanded = false;
        size_t activities = 0;
        double length = 0;
        std::optional<Instant> ownChange;
    };
    std::vector<Press> presses;
    world->setAfterPost([&](const SimQuartzRecord& record) {
        if (record.isPost() && record.tap == QuartzEventTap::hid &&
            record.event.type == HIDEventType::leftMouseDown) {
            presses.push_back({isExpanded(), world->openActivities().size(), item("OmbrixSeparator").length,
                               program->ownChange().last()});
        }
    });
    auto outcome = std::make_shared<std::optional<ApplyOutcome>>();
    spawn(mechanism->apply(hidingApps({"com.example.a"})), [outcome](ApplyOutcome o) { *outcome = o; });
    // The second drag comes after the divider was narrowed anew: a release then tells how long it has
    // counted as expanded.
    std::optional<Instant> releasedAt;
    for (int step = 0; step < 3000 && !*outcome; ++step) {
        advance(milliseconds(1));
        if (presses.size() == 2 && !releasedAt) {
            releasedAt = now();
            mechanism->release(ReleaseReason::user);
        }
    }
    world->setAfterPost(nullptr);
    ASSERT_TRUE(releasedAt) << log.text();
    EXPECT_EQ(*outcome, ApplyOutcome::superseded());
    ASSERT_EQ(presses.size(), 2u) << log.text();
    // Narrowed to the divider's right end, so that its left end lies just beyond the display's edge.
    EXPECT_TRUE(presses[0].expanded);
    EXPECT_EQ(presses[0].activities, 1u);
    EXPECT_EQ(presses[0].length, before.maxX());
    ASSERT_TRUE(presses[0].ownChange);
    // Narrowed anew over the same expansion: one activity, and the instant of the first narrowing.
    EXPECT_TRUE(presses[1].expanded);
    EXPECT_EQ(presses[1].activities, 1u);
    EXPECT_NE(presses[1].length, presses[0].length);
    EXPECT_TRUE(log.contains("separator released: user, expanded for " +
                             std::to_string(roundedMilliseconds(*releasedAt - *presses[0].ownChange)) +
                             " ms"))
        << log.text();
}

struct StaleCase {
    const char* name;
    ReleaseReason reason;
};

class SeparatorStaleNarrowingTest : public testing::ApplyPhaseWorldTest,
                                    public ::testing::WithParamInterface<StaleCase> {};

TEST_P(SeparatorStaleNarrowingTest, NarrowingAfterAReleaseChangesNothing) {
    // A release while the apply samples the bar before its moves raises the generation, as a newer
    // apply would; the person's own release also latches the stop.
    bool armed = false;
    std::optional<double> length;  // the divider's length right after the release
    const ReleaseReason reason = GetParam().reason;
    start(defaultWorld(), [&](SeparatorMechanism::Environment& env) {
        env.menuSessions = testing::menuSessions([&] {
            if (std::exchange(armed, false)) {
                mechanism->release(reason);
                length = item("OmbrixSeparator").length;
            }
            return false;
        });
    });
    armed = true;
    const std::optional<ApplyOutcome> outcome = applyHiding({"com.example.b"});
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(armed) << "the apply sampled the bar";
    EXPECT_EQ(*outcome, ApplyOutcome::superseded());
    EXPECT_EQ(item("OmbrixSeparator").length, length);
    EXPECT_FALSE(isExpanded()) << dividerLine();
    EXPECT_TRUE(world->openActivities().empty());
    EXPECT_EQ(commandPresses(), 0);
}

INSTANTIATE_TEST_SUITE_P(Releases, SeparatorStaleNarrowingTest,
                         ::testing::Values(StaleCase{"newerGeneration", ReleaseReason::probe},
                                           StaleCase{"stopLatched", ReleaseReason::user}),
                         [](const ::testing::TestParamInfo<StaleCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(SeparatorNarrowingFunctionsTest, TheOwnersMenusAreOneFrameOrNone) {
    build(WorldBuilder()
              .version(15, 4)
              .display(1440, 900)
              .app(AppBuilder("com.example.inkpad", "Inkpad").regular({"File", "Edit", "View"}))
              .app(AppBuilder("com.example.slow", "Slow").regular({"File"}).latency(seconds(0.2)))
              .app(AppBuilder("com.example.agent", "Agent").agent())
              .front("Inkpad"));
    const MenuBarOwnerReader reader = ownerReader();
    const MenuBarOwnerReader::Owner owner = reader.ownerAndNotches();
    ASSERT_TRUE(owner.app);
    EXPECT_EQ(MenuBarOwnerReader::identity(*owner.app).bundleID, "com.example.inkpad");
    EXPECT_TRUE(owner.notches.empty());

    // The menus' union: from the Apple menu to the last menu, one bar high.
    double left = 1e9;
    double right = -1e9;
    for (const SimMenuTitleView& menu : world->screen().menus) {
        left = std::min(left, menu.frame.minX());
        right = std::max(right, menu.frame.maxX());
    }
    const std::optional<Rect> menus = reader.menus(*world->pidOf("Inkpad"));
    ASSERT_TRUE(menus);
    EXPECT_DOUBLE_EQ(menus->minX(), left);
    EXPECT_DOUBLE_EQ(menus->maxX(), right);
    EXPECT_GT(menus->height(), 0);

    // An app that answers after the 0.1 s timeout, and one without a menu bar, give none.
    EXPECT_EQ(reader.menus(*world->pidOf("Slow")), std::nullopt);
    EXPECT_EQ(reader.menus(*world->pidOf("Agent")), std::nullopt);
}

TEST_F(SeparatorNarrowingFunctionsTest, TheNotchesComeWithTheOwner) {
    build(WorldBuilder().version(15, 4).display(1512, 982, 2, 185));
    const MenuBarOwnerReader::Owner owner = ownerReader().ownerAndNotches();
    ASSERT_EQ(owner.notches.size(), 1u);
    EXPECT_NEAR(owner.notches[0].width(), 185, 1);
}

TEST_F(SeparatorNarrowingFunctionsTest, WithoutTheWorkspaceOrAccessibilityNothingOwnsTheBar) {
    build(WorldBuilder()
              .version(15, 4)
              .app(AppBuilder("com.example.inkpad", "Inkpad").regular({"File"}))
              .front("Inkpad"));
    const SeparatorMechanism::Environment env = environment();
    const MenuBarOwnerReader reader(env.program, env.geometry, nullptr, nullptr);
    EXPECT_FALSE(reader.ownerAndNotches().app);
    EXPECT_EQ(reader.menus(*world->pidOf("Inkpad")), std::nullopt);
}

TEST_F(SeparatorNarrowingFunctionsTest, AnOwnerWithoutABundleIdentifierIsAQuestionMark) {
    build(WorldBuilder()
              .version(15, 4)
              .app(AppBuilder("unused", "Bare").noBundleIdentifier().regular({"File"}))
              .front("Bare"));
    const MenuBarOwnerReader::Owner owner = ownerReader().ownerAndNotches();
    ASSERT_TRUE(owner.app);
    const MenuBarOwnerReader::Identity identity = MenuBarOwnerReader::identity(*owner.app);
    EXPECT_EQ(identity.bundleID, "?");
    EXPECT_EQ(identity.pid, *world->pidOf("Bare"));
}

}  // namespace separator_narrowing_functions_test
}  // namespace
}  // namespace ombrix
