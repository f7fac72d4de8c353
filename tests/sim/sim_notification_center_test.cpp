// Notification Center on the simulated Mac: the clock toggles its panel unless a restriction holds the
// bar back; and sleep, in which uptime stands still.
#include <gtest/gtest.h>

#include <optional>

#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_notification_center_test {

using testing::WorldBuilder;

// Bundle identifiers the helpers search for: panel() finds the window owned by kCenter's process,
// and agentClocks() keeps only elements whose AXIdentifier equals kClock.
constexpr const char* kCenter = "com.apple.notificationcenterui";
constexpr const char* kClock = "com.apple.menuextra.clock";

class SimNotificationCenterTest : public testing::WorldTest {
protected:
    // Builds a world with two displays, the 1200 by 800 one placed at x 1440 so it sits just right
    // of the 1440-wide first one. It then runs the loop until idle, so the menu bar agent's clocks
    // exist before a test looks them up.
    void make(int major = 27) {
        world =
            build(WorldBuilder().version(major).display(1440, 900).display(1200, 800, 2, {}, Point{1440, 0}));
        runUntilIdle();
    }
    // Notification Center's panel, when listed.
    std::optional<SimWindowView> panel() const {
        // Dereferences pidOf, so the Notification Center process must be running in the built
        // world.
        const pid_t center = *world->pidOf(kCenter);
        // The first window owned by that process counts as the panel, so the panel is listed
        // exactly when that process has any window on screen.
        for (const SimWindowView& w : world->screen().windows) {
            if (w.ownerPID == center) {
                return w;
            }
        }
        return std::nullopt;
    }
    // The elements an attribute lists.
    std::vector<AXUIElement> listed(AXUIElement element, const char* attribute) const {
        // A failed read or a value that is not an array gives an empty list, so a walk over an
        // element with no such attribute simply finds nothing.
        const AXCopyResult read = world->platform().accessibility->copyAttributeValue(element, attribute);
        const std::optional<AXArray> array = read.value ? read.value->asArray() : std::nullopt;
        std::vector<AXUIElement> elements;
        for (const AXObject& object : array.value_or(AXArray{})) {
            // Each array entry is dereferenced as an element; an entry of another kind is not
            // allowed here.
            elements.push_back(*object.asElement());
        }
        return elements;
    }
    // The clocks the menu bar agent draws, one per bar: their Accessibility elements.
    std::vector<AXUIElement> agentClocks() const {
        const std::shared_ptr<Accessibility> ax = world->platform().accessibility;
        std::vector<AXUIElement> clocks;
        const AXUIElement agent = ax->createApplication(*world->pidOf("com.apple.MenuBarAgent"));
        for (AXUIElement window : listed(agent, "AXWindows")) {
            for (AXUIElement wrapper : listed(window, "AXChildren")) {
                for (AXUIElement element : listed(wrapper, "AXChildren")) {
                    if (ax->copyAttributeValue(element, "AXIdentifier").value == AXObject(kClock)) {
                        clocks.push_back(element);
                    }
                }
            }
        }
        return clocks;
    }
    // Combines the element's AXPosition and AXSize into a rect; both attributes must be readable,
    // since each result is dereferenced without a check.
    Rect clockFrame(AXUIElement clock) const {
        const std::shared_ptr<Accessibility> ax = world->platform().accessibility;
        return Rect(*ax->copyAttributeValue(clock, "AXPosition").value->asValue()->point(),
                    *ax->copyAttributeValue(clock, "AXSize").value->asValue()->size());
    }
    // Activates one restriction and waits the world's completion delay so it is live before
    // returning. Because the ASSERTs sit inside a void helper, a failure only leaves the helper,
    // and the test goes on.
    void restrict() {
        const std::shared_ptr<RestrictionFramework> framework = world->platform().restrictionFramework;
        auto assertion = std::get<std::shared_ptr<RestrictionAssertion>>(framework->makeAssertion());
        auto config =
            std::get<std::shared_ptr<RestrictionConfiguration>>(framework->makeConfiguration({2}, {}));
        // A nullopt from activate means no error; the completion callback is ignored.
        ASSERT_EQ(assertion->activate(config, [](auto) {}), std::nullopt);
        advance(world->restrictionSwitches().completionDelay);
        ASSERT_FALSE(world->liveAssertions().empty());
        // Kept so a test can later end the restriction through assertions.front()->invalidate().
        assertions.push_back(assertion);
    }

    // Set by make(); each helper reads through it, so make() must run first.
    std::shared_ptr<SimWorld> world;
    std::vector<std::shared_ptr<RestrictionAssertion>> assertions;
};

// For each display's clock, a click opens a panel at a positive layer, at least 200 by 200, on
// that clock's display. A click on the panel keeps it open and a second click on the clock closes
// it.
TEST_F(SimNotificationCenterTest, AClickOnEitherDisplaysClockTogglesThePanelThereAndAClickElsewhereClosesIt) {
    make();
    const std::vector<AXUIElement> clocks = agentClocks();
    ASSERT_EQ(clocks.size(), 2u);
    for (AXUIElement clock : clocks) {
        const Rect frame = clockFrame(clock);
        world->click(frame.center());
        // Only the first click is followed by runUntilIdle; the clicks after it are checked at
        // once, so their effect on the panel has to show without running the loop.
        runUntilIdle();
        const std::optional<SimWindowView> shown = panel();
        ASSERT_TRUE(shown);
        EXPECT_GT(shown->layer, 0);
        EXPECT_GE(shown->bounds.width(), 200);
        EXPECT_GE(shown->bounds.height(), 200);
        // The panel hangs on the clicked clock's display (the second one starts at x 1440).
        EXPECT_EQ(shown->bounds.midX() >= 1440, frame.midX() >= 1440);
        // A press on the panel is its own; one on the clock again closes it.
        world->click(shown->bounds.center());
        EXPECT_TRUE(panel());
        world->click(frame.center());
        EXPECT_FALSE(panel());
    }
    // Reopens the panel from the first clock, then clicks a point on the first display that is not
    // the clock, which must close it.
    world->click(clockFrame(clocks[0]).center());
    world->click(Point{700, 500});
    EXPECT_FALSE(panel());
}

// AXPress toggles the panel just as a click does. While a restriction is live, both a click and an
// AXPress leave it closed, even though AXPress still reports success.
TEST_F(SimNotificationCenterTest,
       APressThroughAccessibilityTogglesItAndARestrictionKeepsTheClockFromOpeningIt) {
    make();
    const std::shared_ptr<Accessibility> ax = world->platform().accessibility;
    const AXUIElement clock = agentClocks()[0];
    EXPECT_EQ(ax->performAction(clock, "AXPress"), AXError::success);
    EXPECT_TRUE(panel());
    EXPECT_EQ(ax->performAction(clock, "AXPress"), AXError::success);
    EXPECT_FALSE(panel());

    restrict();
    world->click(clockFrame(clock).center());
    EXPECT_FALSE(panel());
    EXPECT_EQ(ax->performAction(clock, "AXPress"), AXError::success);
    EXPECT_FALSE(panel());
    // Ending the assertion and running the loop lifts the restriction, so the next clock click
    // opens the panel again.
    assertions.front()->invalidate();
    runUntilIdle();
    world->click(clockFrame(clock).center());
    EXPECT_TRUE(panel());
}

// With a 300 ms slide in and a 200 ms slide out, the panel is listed from exactly 300 ms after the
// opening click and unlisted exactly 200 ms after the closing one.
TEST_F(SimNotificationCenterTest, ThePanelSlidesInAndOutAndIgnoredClicksOpenNothing) {
    make();
    const Rect clock = clockFrame(agentClocks()[0]);
    world->setNotificationCenterSlide(milliseconds(300), milliseconds(200));
    world->click(clock.center());
    // At 299 ms it is still sliding in and not yet listed; the last 1 ms crosses the boundary.
    advance(milliseconds(299));
    EXPECT_FALSE(panel());
    advance(milliseconds(1));
    EXPECT_TRUE(panel());
    world->click(clock.center());
    advance(milliseconds(199));
    EXPECT_TRUE(panel());
    advance(milliseconds(1));
    EXPECT_FALSE(panel());
    // A second click while it slides in closes it before it ever shows.
    world->click(clock.center());
    world->click(clock.center());
    advance(seconds(1));
    EXPECT_FALSE(panel());

    // Zero-length slides make the panel appear with no time advanced, which the check right after
    // AXPress relies on.
    world->setNotificationCenterSlide(Duration{0}, Duration{0});
    // With clicks ignored, a click on the clock opens nothing, but AXPress on the same clock still
    // opens the panel.
    world->setClockIgnoresClicks(true);
    world->click(clock.center());
    EXPECT_FALSE(panel());
    EXPECT_EQ(world->platform().accessibility->performAction(agentClocks()[0], "AXPress"), AXError::success);
    EXPECT_TRUE(panel());
}

// Uptime counts only awake time. Five seconds in, 60 seconds asleep add nothing, and 2 awake
// seconds add 2,000,000,000 ns, while wall time moves 62 s. A click afterwards carries that uptime
// as its event timestamp.
TEST_F(SimNotificationCenterTest, UptimeStandsStillWhileTheMacSleepsAndEventsCarryIt) {
    make();
    const std::shared_ptr<HIDState> hid = world->platform().hidState;
    std::vector<Event> seen;
    // Held in a local optional so the global monitor stays registered for the whole test.
    std::optional<Subscription> monitor = world->platform().eventMonitors->addGlobalMonitor(
        eventMask(EventType::leftMouseDown), [&](const Event& event) { seen.push_back(event); });
    advance(seconds(5));
    const uint64_t before = hid->uptimeNanoseconds();
    const Instant asleep = now();
    world->goToSleep();
    advance(seconds(60));
    EXPECT_EQ(hid->uptimeNanoseconds(), before);
    world->wakeFromSleep();
    advance(seconds(2));
    EXPECT_EQ(now() - asleep, seconds(62));
    EXPECT_EQ(hid->uptimeNanoseconds(), before + 2'000'000'000u);
    world->click(Point{700, 500});
    runUntilIdle();
    ASSERT_EQ(seen.size(), 1u);
    // The Quartz timestamp is the raw uptime in nanoseconds, and the event's own timestamp is the
    // same value in seconds, that is divided by 1e9.
    EXPECT_EQ(seen[0].quartz->timestamp, before + 2'000'000'000u);
    EXPECT_DOUBLE_EQ(seen[0].timestamp, static_cast<double>(before + 2'000'000'000u) / 1e9);
}

// With a 5 ms read time set, one window list copy moves the simulated clock forward by exactly 5
// ms.
TEST_F(SimNotificationCenterTest, ASlowWindowServerTakesItsTimeToList) {
    make();
    world->setWindowListReadTime(milliseconds(5));
    const Instant asked = now();
    EXPECT_TRUE(world->platform().windowList->copyWindowInfoList(WindowListOption::onScreenOnly, 0));
    EXPECT_EQ(now() - asked, milliseconds(5));
}

}  // namespace sim_notification_center_test
}  // namespace
}  // namespace ombrix
