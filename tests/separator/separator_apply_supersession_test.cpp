/*
 * Runs one apply and, at one of its suspension points, raises either a release or a second apply
 * for the same target, with each case and action combined into its own test. The apply is scripted
 * either as an expansion from collapsed or as a direct move of Notes after Weather is already
 * hidden. The older apply's completion callback takes a snapshot of its outcome, the divider's
 * look, the in-flight flag, what the divider holds and the memory's postponement and interruption
 * count. The test then checks that the outcome is superseded and that each action left the divider
 * as it expects.
 */
#include <gtest/gtest.h>

#include "separator_apply_world.h"
#include "sim/sim_quartz_record.h"

namespace ombrix {
namespace {
namespace separator_apply_supersession_test {

using Kind = ApplyOutcome::Kind;

// One scripted apply, and a release or a newer apply raised at one of its suspension points: the apply
// ends superseded and writes nothing more.
enum class Script { expandFromCollapsed, moveDirectly };
// The read point is reached through a hook on the bar-layout read; every other point is reached by
// letting `after` pass.
enum class SuspensionPoint { ownChangeWait, read, settleAfterExpanding, directMove, directLanding };
enum class Action { release, newerApply };

struct Case {
    const char* name;
    Script script;
    SuspensionPoint point;
    // Unused for the read point, which is why its row gives zero.
    Duration after;  // for the points reached by time
};

class SeparatorApplySupersessionTest : public testing::ApplyWorldTest,
                                       public ::testing::WithParamInterface<std::tuple<Case, Action>> {
protected:
    // What the divider holds, as its diagnostics line tells it: "holding nothing", "holding 1 apps ...".
    std::string holding() const {
        // Cuts from "holding " up to the next ", ", so "..., holding 1 apps, 0 pinned" gives
        // "holding 1 apps"; without a following ", " the substring runs to the end, and without
        // "holding " the whole line comes back.
        const std::string line = dividerLine();
        const size_t at = line.find("holding ");
        return at == std::string::npos ? line : line.substr(at, line.find(", ", at) - at);
    }

    void runCase(const Case& c, Action action) {
        // Declared before the world is built because the read hook captures it by reference, while
        // its body is only assigned further down.
        std::function<void()> act;
        buildApplyWorld(15, true, [&](SeparatorMechanism::Environment& env) {
            if (c.point != SuspensionPoint::read) {
                return;
            }
            // The wrapper runs `act` at most once: std::exchange empties it before the call, so
            // later reads just forward. Reads made before `act` is assigned, during setup, pass
            // straight through.
            env.readBarLayout = [read = env.readBarLayout, &act](BarContext context) {
                if (act) {
                    std::exchange(act, nullptr)();
                }
                return read(std::move(context));
            };
        });
        const HidingTarget weather = hiding({"com.example.weather"});
        HidingTarget target = weather;
        // A direct move needs Weather already hidden and a target that adds Notes.
        if (c.script == Script::moveDirectly) {
            ASSERT_EQ(applyFor(weather)->kind, Kind::applied);
            advance(seconds(2));
            target = hiding({"com.example.weather", "com.example.notes"});
            if (c.point == SuspensionPoint::directLanding) {
                // A 300 ms late landing keeps the move landing when the 200 ms of this case have
                // passed.
                world->setDirectMoveLanding(SimDirectMoveLanding::late, milliseconds(300));
            }
        }
        if (c.point == SuspensionPoint::ownChangeWait) {
            // Stamping an own change makes the apply wait for the bar to calm, and it is still
            // waiting after 200 ms.
            program->ownChange().note();
        }
        // Taken before the apply starts, so a newer apply that writes nothing leaves the same
        // text.
        const std::string heldBefore = holding();
        bool acted = false;
        bool newerBegun = false;
        act = [&] {
            acted = true;
            if (action == Action::release) {
                mechanism->release(ReleaseReason::probe);
            } else {
                // The newer apply begins at once and then waits for the bar to calm after an own
                // change, so it is still in flight, having written nothing, when the older one ends.
                spawn(mechanism->apply(target), [](ApplyOutcome) {});
                program->ownChange().note();
                newerBegun = true;
            }
        };
        // What the older apply left when it ended.
        struct AtEnd {
            ApplyOutcome outcome;
            bool expanded = false;
            bool inFlight = false;
            std::string held;
            std::optional<SeparatorMechanism::Postponed> postponed;
            int interruptions = 0;
        };
        std::optional<AtEnd> done;
        spawn(mechanism->apply(target), [&](ApplyOutcome outcome) {
            const SeparatorMemory memory = mechanism->memory();
            done = AtEnd{outcome,   isExpanded(),       applyInFlight(),
                         holding(), memory.postponed(), memory.interruptions()};
        });
        // For the read point there is nothing to advance to, since the hook calls `act` itself.
        if (c.point != SuspensionPoint::read) {
            advance(c.after);
            ASSERT_FALSE(done.has_value()) << "the apply ended before the point";
            act();
        }
        // Gives both applies time to end; `acted` then proves that the suspension point was
        // reached.
        advance(seconds(3));
        ASSERT_TRUE(acted);
        ASSERT_TRUE(done.has_value());
        EXPECT_EQ(done->outcome.kind, Kind::superseded);
        EXPECT_EQ(done->postponed, std::nullopt);
        EXPECT_EQ(done->interruptions, 0);
        if (action == Action::release) {
            EXPECT_FALSE(done->expanded);
            EXPECT_LT(item(SeparatorBar::kAutosaveName).length, SeparatorBar::kCollapsedBelow)
                << "a release leaves the divider collapsed";
            EXPECT_EQ(done->held, "holding nothing");
        } else {
            EXPECT_TRUE(newerBegun);
            // The newer apply is still waiting on the own change stamped in `act`, so the flag is
            // its own.
            EXPECT_TRUE(done->inFlight) << "the newer apply's flag stays";
            EXPECT_EQ(done->held, heldBefore) << "nothing more written";
        }
    }
};

const Case kCases[] = {
    {"OwnChangeWait", Script::expandFromCollapsed, SuspensionPoint::ownChangeWait, milliseconds(200)},
    {"Read", Script::expandFromCollapsed, SuspensionPoint::read, Duration(0)},
    {"SettleAfterExpanding", Script::expandFromCollapsed, SuspensionPoint::settleAfterExpanding,
     milliseconds(50)},
    {"DirectMove", Script::moveDirectly, SuspensionPoint::directMove, milliseconds(20)},
    {"DirectLanding", Script::moveDirectly, SuspensionPoint::directLanding, milliseconds(200)},
};

TEST_P(SeparatorApplySupersessionTest, EndsTheApplySupersededAndWritesNothingMore) {
    runCase(std::get<0>(GetParam()), std::get<1>(GetParam()));
}

// Names each test from the case and the action, for example "OwnChangeWaitRelease".
INSTANTIATE_TEST_SUITE_P(SuspensionPoints, SeparatorApplySupersessionTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Action::release, Action::newerApply)),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).name) +
                                    (std::get<1>(param.param) == Action::release ? "Release" : "NewerApply");
                         });

}  // namespace separator_apply_supersession_test
}  // namespace
}  // namespace ombrix
