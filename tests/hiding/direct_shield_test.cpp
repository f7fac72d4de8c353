// The direct-move shield on a simulated macOS 15: where it stands, when it refuses to move, what the
// cover check sees over it, how arriving presses are matched, and when it comes down.
#include "hiding/direct_shield.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hiding/own_event_tag.h"
#include "sim/sim_world.h"
#include "support/log_capture.h"
#include "support/status_item_world.h"

namespace ombrix {
namespace {
namespace direct_shield_test {

// Nanoseconds in a millisecond: press timestamps here are in nanoseconds, so 1050 * kMs is 1050 ms
// and a 5 ms gap logs as 5000000.
constexpr uint64_t kMs = 1'000'000;

// Builds the status item world, takes its platform services and makes a shield on them with the
// program's own pid; each test gets a fresh world and shield.
class DirectShieldTest : public testing::WorldTest {
protected:
    void SetUp() override {
        world = build(testing::statusItemWorld());
        platform = world->platform();
        runUntilIdle();
        shield = DirectShield::make(DirectShield::Services{
            platform.windows, platform.screens, platform.statusBar, platform.windowList, world->ownPID()});
    }

    // Finds a window by number in the full window list; nullopt when the list call fails or the
    // number is not there.
    std::optional<WindowInfo> listed(WindowNumber number) {
        auto all = platform.windowList->copyWindowInfo(WindowListOption::all);
        for (const WindowInfo& w : all.value_or(std::vector<WindowInfo>{})) {
            if (w.number == number) {
                return w;
            }
        }
        return std::nullopt;
    }

    // False when the shield has no panel yet, as well as when its window is hidden.
    bool shieldVisible() { return shield->panel() && shield->panel()->window().isVisible(); }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<DirectShield> shield;
};

// Without a point the press point is (4, 1) and the window spans x -2 to 10. It is 12 points wide,
// centred on the press point's x (4 - 6 = -2), as tall as the menu bar, at layer 26 and owned by
// the program. A point of (300, 1) puts it at 294 to 306.
TEST_F(DirectShieldTest, WithoutAPointItCoversTheAppleMenuCorner) {
    auto up = shield->show(std::nullopt);
    runUntilIdle();
    ASSERT_TRUE(up);
    EXPECT_GT(up->windowNumber, 0u);
    EXPECT_EQ(up->pressPoint, (Point{4, 1}));
    auto window = listed(up->windowNumber);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->bounds, Rect(-2, 0, 12, platform.statusBar->thickness()));
    EXPECT_EQ(window->layer, 26);
    EXPECT_EQ(window->ownerPID, world->ownPID());
    // With nothing above it, the shield's own window does not count as a cover.
    EXPECT_EQ(shield->coveringWindowLevel(up->windowNumber, up->pressPoint),
              DirectShield::Cover{DirectShield::Clear{}});

    auto at = shield->show(Point{300, 1});
    ASSERT_TRUE(at);
    EXPECT_EQ(at->pressPoint, (Point{300, 1}));
    EXPECT_EQ(listed(at->windowNumber)->bounds, Rect(294, 0, 12, platform.statusBar->thickness()));
}

// Each show takes a token one higher than the last. Lowering with an older token leaves the shield
// up even after a second; the current token takes it down.
TEST_F(DirectShieldTest, EveryPlacementTakesANewTokenAndAnOldTokenCannotLowerIt) {
    auto first = shield->show(std::nullopt);
    auto second = shield->show(std::nullopt);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->token, first->token + 1);
    shield->lower(first->token);
    advance(seconds(1));
    EXPECT_TRUE(shieldVisible());
    shield->lower(second->token);
    runUntilIdle();
    EXPECT_FALSE(shieldVisible());
}

// A recorded press pins the shield to its place. A show at the same point succeeds, one elsewhere
// is refused and logged, and one second later the same move goes through.
TEST_F(DirectShieldTest, ItWillNotMoveWhileAPressIsOnItsWayToWhereItStands) {
    testing::LogCapture log(true);
    ASSERT_TRUE(shield->show(Point{100, 1}));
    shield->recordPress(5 * kMs);
    advance(seconds(1));
    EXPECT_TRUE(shield->show(Point{100, 1})) << "the same place is fine";
    EXPECT_FALSE(shield->show(Point{300, 1}));
    EXPECT_TRUE(
        log.logged("direct move: a press of ours is still on its way to the shield elsewhere; not moving"));
    advance(seconds(1));
    EXPECT_TRUE(shield->show(Point{300, 1}));
}

TEST_F(DirectShieldTest, NoScreenNoShield) {
    // A Mac whose screens are all gone.
    struct NoScreens final : Screens {
        std::vector<ScreenInfo> screens() const override { return {}; }
        std::optional<ScreenInfo> mainScreen() const override { return std::nullopt; }
        bool screensHaveSeparateSpaces() const override { return false; }
    };
    // With no screen at all, show gives nothing, even without a point.
    auto bare =
        DirectShield::make(DirectShield::Services{platform.windows, std::make_shared<NoScreens>(),
                                                  platform.statusBar, platform.windowList, world->ownPID()});
    EXPECT_FALSE(bare->show(std::nullopt));
}

// Another app's window at layer 101 counts wherever it is, unless its alpha is 0.01 or it is the
// program's own. A window at layer 30 counts only over the press point at (4, 1), not when
// transparent and not at x 6 beside it. A missing alpha is taken as opaque, a missing layer as 0,
// and a window at the cursor level is ignored.
TEST_F(DirectShieldTest, TheCoverCheck) {
    const pid_t notes = *world->pidOf("com.example.notes");
    // Read from the window list, so the cursor case uses the level the platform reports.
    const double cursorLevel = platform.windowList->windowLevel(WindowLevelKey::cursor);
    struct Case {
        std::string name;
        std::function<void()> arrange;
        DirectShield::Cover cover;
    };
    // Contains the press point (4, 1); farAway below lies nowhere near it or the shield.
    const Rect overPoint(0, 0, 20, 20);
    const Rect farAway(800, 300, 200, 200);
    const std::vector<Case> cases{
        {"nothing", [] {}, DirectShield::Clear{}},
        {"another app's menu anywhere", [&] { world->placeWindow(notes, 101, farAway, 0.5); },
         DirectShield::OtherAppMenu{}},
        {"another app's menu at alpha 0.01", [&] { world->placeWindow(notes, 101, farAway, 0.01); },
         DirectShield::Clear{}},
        {"another app's menu without alpha",
         [&] {
             const SimWindowNumber menu = world->placeWindow(notes, 101, farAway, 0.5);
             world->setWindowKeyFault(WindowInfoKey::alpha, SimWindowKeyFault::missing, menu);
         },
         DirectShield::OtherAppMenu{}},
        {"the program's own menu", [&] { world->placeWindow(world->ownPID(), 101, farAway, 1); },
         DirectShield::Clear{}},
        {"a window over the point", [&] { world->placeWindow(notes, 30, overPoint, 1); },
         DirectShield::Covered{30}},
        {"a window over the point without alpha",
         [&] {
             const SimWindowNumber over = world->placeWindow(notes, 30, overPoint, 1);
             world->setWindowKeyFault(WindowInfoKey::alpha, SimWindowKeyFault::missing, over);
         },
         DirectShield::Covered{30}},
        {"a window over the point without a layer",
         [&] {
             const SimWindowNumber over = world->placeWindow(notes, 30, overPoint, 1);
             world->setWindowKeyFault(WindowInfoKey::layer, SimWindowKeyFault::missing, over);
         },
         DirectShield::Covered{0}},
        {"a transparent window over the point", [&] { world->placeWindow(notes, 30, overPoint, 0.01); },
         DirectShield::Clear{}},
        {"the cursor over the point",
         [&] { world->placeWindow(notes, static_cast<int>(cursorLevel), overPoint, 1); },
         DirectShield::Clear{}},
        {"a window over the shield beside the point",
         [&] { world->placeWindow(notes, 30, Rect(6, 0, 20, 20), 1); }, DirectShield::Clear{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // The shield is shown after the window is placed, so the check runs with both in the list.
        auto up = shield->show(std::nullopt);
        ASSERT_TRUE(up);
        EXPECT_EQ(shield->coveringWindowLevel(up->windowNumber, up->pressPoint), c.cover);
        const auto all = platform.windowList->copyWindowInfo(WindowListOption::all);
        for (const WindowInfo& w : all.value_or(std::vector<WindowInfo>{})) {
            // Removes every window but the shield (the program's own at layer 26), so a window
            // placed for one case cannot cover the next.
            if (w.ownerPID != world->ownPID() || w.layer != 26) {
                world->removePlacedWindow(*w.number);
            }
        }
        // Also drops the injected key faults, so a missing alpha or layer affects only its case.
        world->clearWindowKeyFaults();
    }
}

// NotUp comes for another window number, a point outside the narrowed bounds, a missing bounds or
// on-screen key, a level of 24 or an ordered-out window. The narrowed bounds take in x 0 but not
// -0.5 or 8, though the window spans -2 to 10.
TEST_F(DirectShieldTest, TheShieldIsNotUp) {
    auto up = shield->show(std::nullopt);
    ASSERT_TRUE(up);
    const WindowNumber number = up->windowNumber;
    struct Case {
        std::string name;
        std::function<void()> arrange;
        WindowNumber window;
        Point point;
    };
    const std::vector<Case> cases{
        {"another window number", [] {}, number + 1000, Point{4, 1}},
        {"the point at the narrowed right edge", [] {}, number, Point{8, 1}},
        {"the point left of the narrowed bounds", [] {}, number, Point{-0.5, 1}},
        {"no bounds",
         [&] { world->setWindowKeyFault(WindowInfoKey::bounds, SimWindowKeyFault::missing, number); }, number,
         Point{4, 1}},
        {"not said to be on screen",
         [&] { world->setWindowKeyFault(WindowInfoKey::isOnScreen, SimWindowKeyFault::missing, number); },
         number, Point{4, 1}},
        {"no higher than the menu bar", [&] { shield->panel()->window().setLevel(24); }, number, Point{4, 1}},
        {"ordered out", [&] { shield->panel()->window().orderOut(); }, number, Point{4, 1}},
    };
    // Baseline: at x 0, inside the narrowed bounds, the shield is up and clear.
    EXPECT_EQ(shield->coveringWindowLevel(number, Point{0, 1}), DirectShield::Cover{DirectShield::Clear{}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        EXPECT_EQ(shield->coveringWindowLevel(c.window, c.point), DirectShield::Cover{DirectShield::NotUp{}});
        // Only key faults are undone here; the level change and the order-out are not.
        world->clearWindowKeyFaults();
    }
}

// A press matches a record within 1 ms, inclusive: 1050.5 ms and 1051 ms both take the 1050 ms
// record. A press 5 ms after every record, with no timestamp, or at the largest value takes the
// oldest record and logs. One more than 1 ms before every record, or with nothing recorded, takes
// nothing and logs nothing.
TEST_F(DirectShieldTest, ArrivedPressesAreMatchedToRecordedOnes) {
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    struct Case {
        std::string name;
        std::vector<uint64_t> recorded;
        uint64_t arrived;
        std::vector<uint64_t> left;
        bool logged;
    };
    const std::vector<Case> cases{
        {"within 1 ms of a record", {1000 * kMs, 1050 * kMs}, 1050 * kMs + kMs / 2, {1000 * kMs}, false},
        {"exactly 1 ms off", {1000 * kMs, 1050 * kMs}, 1051 * kMs, {1000 * kMs}, false},
        {"5 ms after every record", {1000 * kMs, 1050 * kMs}, 1055 * kMs, {1050 * kMs}, true},
        {"more than 1 ms before every record",
         {1000 * kMs, 1050 * kMs},
         998 * kMs,
         {1000 * kMs, 1050 * kMs},
         false},
        {"no timestamp", {1000 * kMs, 1050 * kMs}, 0, {1050 * kMs}, true},
        {"far beyond a small timestamp", {5, 2 * kMs}, kMax, {2 * kMs}, true},
        {"nothing recorded", {}, 1000 * kMs, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::LogCapture log(true);
        for (uint64_t t : c.recorded) {
            shield->recordPress(t);
        }
        // Matching removes the record it takes, so what stays in flight shows which record was
        // used.
        shield->pressArrived(c.arrived);
        std::vector<uint64_t> left;
        for (const DirectShield::PendingPress& p : shield->pressesInFlight()) {
            left.push_back(p.timestamp);
        }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(log.contains("a press reached the shield with no timestamp near one posted"), c.logged);
        // Presses still pending after 2 s are dropped by the take-down; clear them for the next case.
        for (uint64_t t : left) {
            shield->pressArrived(t);
        }
    }
    // The log names the gap to the nearest record: 1055 ms against 1050 ms is 5000000 ns.
    testing::LogCapture log(true);
    shield->recordPress(1000 * kMs);
    shield->recordPress(1050 * kMs);
    shield->pressArrived(1055 * kMs);
    EXPECT_TRUE(log.logged("(nearest 5000000 off); taken for the oldest"));
}

// A press that reaches the panel is matched only when it carries the program's tag. The untagged
// press at 4242 leaves both records; the tagged one removes the 4242 record and leaves 9999 ms.
TEST_F(DirectShieldTest, TheProgramsTaggedPressesReachingThePanelAreMatched) {
    auto up = shield->show(std::nullopt);
    ASSERT_TRUE(up);
    runUntilIdle();
    shield->recordPress(4242);
    shield->recordPress(9999 * kMs);
    EXPECT_TRUE(world->postSessionTapPress(up->pressPoint, 4242, 0));
    runUntilIdle();
    EXPECT_EQ(shield->pressesInFlight().size(), 2u) << "an untagged press is the person's";
    EXPECT_TRUE(world->postSessionTapPress(up->pressPoint, 4242, kOwnEventTag));
    runUntilIdle();
    ASSERT_EQ(shield->pressesInFlight().size(), 1u);
    EXPECT_EQ(shield->pressesInFlight()[0].timestamp, 9999 * kMs);
}

// With no press in flight, lowering takes the shield down and logs nothing at all.
TEST_F(DirectShieldTest, LoweringWithNothingPendingTakesItDownAtOnceAndSilently) {
    testing::LogCapture log(true);
    auto up = shield->show(std::nullopt);
    ASSERT_TRUE(up);
    shield->lower(up->token);
    runUntilIdle();
    EXPECT_FALSE(shieldVisible());
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(DirectShieldTest, TheTakeDownWaitsForALatePressAndGivesUpOnALostOne) {
    testing::LogCapture log(true);
    auto up = shield->show(std::nullopt);
    ASSERT_TRUE(up);
    runUntilIdle();

    // A late press: the shield comes down within one poll of its arrival.
    world->setSessionTapDelivery(SimSessionTapDelivery::late, milliseconds(300));
    // The press is recorded and posted before lowering, so the take-down has one press to wait
    // for, delivered 300 ms late.
    shield->recordPress(7 * kMs);
    world->postSessionTapPress(up->pressPoint, 7 * kMs, kOwnEventTag);
    shield->lower(up->token);
    advance(milliseconds(299));
    EXPECT_TRUE(shieldVisible());
    // The take-down polls every kTakeDownPoll, so it may lag the arrival at 300 ms by up to one
    // poll.
    advance(milliseconds(1) + DirectShield::kTakeDownPoll);
    EXPECT_FALSE(shieldVisible());
    EXPECT_FALSE(log.contains("had not reached the shield"));

    // A lost press holds it for 2 s after it was posted, then it comes down anyway.
    up = shield->show(std::nullopt);
    ASSERT_TRUE(up);
    // Delivery never happens, so only the 2 s limit can take the shield down.
    world->setSessionTapDelivery(SimSessionTapDelivery::never);
    shield->recordPress(8 * kMs);
    world->postSessionTapPress(up->pressPoint, 8 * kMs, kOwnEventTag);
    // Lowering 500 ms after the post shows that the 2 s limit runs from the post. At 500 + 1490 =
    // 1990 ms the shield is still up; 10 ms more plus one poll takes it down.
    advance(milliseconds(500));
    shield->lower(up->token);
    advance(milliseconds(1490));
    EXPECT_TRUE(shieldVisible());
    advance(milliseconds(10) + DirectShield::kTakeDownPoll);
    EXPECT_FALSE(shieldVisible());
    EXPECT_TRUE(
        log.logged("direct move: 1 press(es) of ours had not reached the shield after 2 s; it comes down "
                   "anyway"));
    // Giving up also drops the lost press from those in flight.
    EXPECT_TRUE(shield->pressesInFlight().empty());
}

// A show during a take-down that waits on a press cancels it. Three seconds later, past the 2 s
// limit, the shield is still up, and only lowering the new token takes it down.
TEST_F(DirectShieldTest, ANewPlacementCancelsATakeDown) {
    auto up = shield->show(std::nullopt);
    ASSERT_TRUE(up);
    shield->recordPress(9 * kMs);
    shield->lower(up->token);
    advance(milliseconds(100));
    auto again = shield->show(std::nullopt);
    ASSERT_TRUE(again);
    advance(seconds(3));
    EXPECT_TRUE(shieldVisible());
    shield->lower(again->token);
    runUntilIdle();
    EXPECT_FALSE(shieldVisible());
}

}  // namespace direct_shield_test
}  // namespace
}  // namespace ombrix
