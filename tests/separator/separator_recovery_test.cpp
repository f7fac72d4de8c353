#include <gtest/gtest.h>

#include "apply_phase_world.h"
#include "runtime/main_loop.h"
#include "sim/sim_quartz_record.h"

namespace ombrix {
namespace {
namespace separator_recovery_test {

// The person took the mouse during the drags: the apply is put off and the divider goes back to what
// the person had before.
class SeparatorRecoveryTest : public testing::ApplyPhaseWorldTest {
protected:
    static HidingTarget hiding(std::set<std::string> bundleIDs, QuietRule rule) {
        HidingTarget target;
        target.hiddenBundleIDs = std::move(bundleIDs);
        target.quietRule = rule;
        return target;
    }

    // After the first ⌘-drag's release, `act` runs once (the person presses a key, ...).
    void afterFirstDrag(std::function<void()> act) {
        world->setAfterPost([act = std::move(act), acted = false](const SimQuartzRecord& record) mutable {
            if (!acted && record.isPost() && record.tap == QuartzEventTap::hid &&
                record.event.type == HIDEventType::leftMouseUp &&
                (record.event.flags & SimModifier::command)) {
                acted = true;
                act();
            }
        });
    }

    bool ownMenuOpen = false;
};

TEST_F(SeparatorRecoveryTest, PutsTheDividerBackAsThePersonHadIt) {
    struct Case {
        const char* name;
        bool narrowed;
        bool hadHidden;
        bool ownMenuOpen;
        bool expandedAfter;
        std::set<std::string> hides;  // what the interrupted apply hides: two drags at least
    };
    const Case cases[] = {
        {"narrowed over nothing hidden", true, false, false, false, {"com.example.a", "com.example.b"}},
        {"narrowed over hidden icons", true, true, false, true, {"com.example.a", "com.example.b"}},
        {"collapsed over hidden icons, a quiet bar",
         false,
         true,
         false,
         true,
         {"com.example.a", "com.example.b"}},
        {"collapsed over hidden icons, a menu open",
         false,
         true,
         true,
         false,
         {"com.example.a", "com.example.b"}},
        // Both apps from a collapsed divider would be one move of the divider itself.
        {"collapsed over nothing hidden", false, false, false, false, {"com.example.a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        endWorld();
        ownMenuOpen = false;
        start(defaultWorld(), [this, narrows = c.narrowed](SeparatorMechanism::Environment& env) {
            env.menuSessions = testing::menuSessions([this] { return ownMenuOpen; });
            if (!narrows) {
                env.workspace = nullptr;  // the menu bar's owner is unknown: no narrowing plan
            }
        });
        const HidingTarget previous = hiding({"com.example.b"}, QuietRule::requested);
        if (c.hadHidden) {
            ASSERT_EQ(applyNow(previous)->kind, ApplyOutcome::Kind::applied);
            ASSERT_TRUE(mechanism->holds(previous));
            // The direct moves under the expanded divider do not land: the divider makes room instead.
            world->setDirectMoveLanding(SimDirectMoveLanding::never);
            advance(seconds(2));
        }
        std::optional<Instant> pressedAt;
        afterFirstDrag([&] {
            world->keyDown(0);
            pressedAt = now();
            ownMenuOpen = c.ownMenuOpen;
        });
        log.clear();
        const HidingTarget target = hiding(c.hides, QuietRule::automatic);
        const auto outcome = applyNow(target, seconds(30));
        world->setAfterPost(nullptr);

        ASSERT_TRUE(outcome);
        EXPECT_EQ(*outcome, ApplyOutcome::postponed());
        const std::string line = applyLine();
        EXPECT_NE(line.find("interrupted: a key was pressed between drags"), std::string::npos) << line;
        EXPECT_EQ(line.find("narrowed, hidden icons not shown") != std::string::npos, c.narrowed) << line;
        EXPECT_EQ(line.find("expand settled") != std::string::npos, c.expandedAfter) << line;
        EXPECT_EQ(isExpanded(), c.expandedAfter) << dividerLine();
        EXPECT_EQ(item("OmbrixSeparator").length, c.expandedAfter ? SeparatorBar::kExpandedLength : 0);
        EXPECT_EQ(mechanism->holds(previous), c.expandedAfter);
        if (!c.expandedAfter) {
            EXPECT_NE(dividerLine().find("holding nothing"), std::string::npos) << dividerLine();
        }
        const SeparatorMemory memory = mechanism->memory();
        EXPECT_EQ(memory.interruptions(), 1);
        ASSERT_TRUE(pressedAt && memory.interruptedAt());
        EXPECT_GE(*memory.interruptedAt(), *pressedAt) << "counted when the apply noticed the person";
        EXPECT_LE(*memory.interruptedAt(), now());
        EXPECT_EQ(memory.postponed(), (SeparatorMechanism::Postponed{c.hides, true}));
        // The diagnostics tell when the moves may go again, until they may.
        const Instant movesAgain = *memory.backOffEnds(QuietRule::automatic);
        ASSERT_LT(now(), movesAgain);
        EXPECT_NE(diagnosticLine("Moves wait until: "), "");
        advance(movesAgain - now());
        EXPECT_EQ(diagnosticLine("Moves wait until: "), "");
        EXPECT_FALSE(applyInFlight());
        EXPECT_TRUE(diagnosticLine("Last apply: ")
                        .starts_with("Last apply: postponed (a key was pressed between drags)"))
            << diagnosticLine("Last apply: ");
        EXPECT_TRUE(log.logged("interrupted: a key was pressed between drags"));
    }
}

TEST_F(SeparatorRecoveryTest, AReleaseFirstLeavesTheDividerToTheRelease) {
    start();
    // The release comes from the main loop right after the drag, not from inside its post.
    TimerHandle release;
    afterFirstDrag([&] {
        world->mouseDown();
        release = runtime().mainLoop().schedule(Duration(0), [&] { mechanism->release(ReleaseReason::ttl); });
    });
    const auto outcome = applyNow(hiding({"com.example.a"}, QuietRule::automatic), seconds(30));
    world->setAfterPost(nullptr);
    world->mouseUp();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, ApplyOutcome::superseded());
    EXPECT_EQ(mechanism->memory().interruptions(), 0) << "a stale apply counts nothing";
    EXPECT_EQ(mechanism->memory().postponed(), std::nullopt);
    EXPECT_LT(item("OmbrixSeparator").length, SeparatorBar::kCollapsedBelow);
}

}  // namespace separator_recovery_test
}  // namespace
}  // namespace ombrix
