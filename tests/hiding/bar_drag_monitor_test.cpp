// The ⌘-drag monitor of the menu bar on a simulated macOS 15: which presses start a drag, how drags end
// (also without their mouse-up), what an ended drag leaves behind, and how readings of the bar are judged.
#include "hiding/bar_drag_monitor.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hiding/own_event_tag.h"
#include "platform/application.h"
#include "sim/sim_world.h"
#include "support/log_capture.h"
#include "support/observer_checks.h"
#include "support/status_item_world.h"

namespace ombrix {
namespace {
namespace bar_drag_monitor_test {

// The fixture builds a world with a status item, takes the item's center as the usual drag start
// and installs a monitor on a fresh ProgramContext. ended counts the calls of the ended observer.
class BarDragMonitorTest : public testing::WorldTest {
protected:
    void SetUp() override {
        world = build(testing::statusItemWorld());
        platform = world->platform();
        runUntilIdle();
        item_ = testing::statusItemOf(*world)->frame.center();
        monitor = makeMonitor();
    }

    // The hook treats a press as the program's own only when ownPress holds exactly that point.
    // Installing adds the event monitors the world counts.
    std::shared_ptr<BarDragMonitor> makeMonitor() {
        auto made = BarDragMonitor::make(
            BarDragMonitor::Services{platform.eventMonitors, platform.hidState, platform.windows, program},
            ScreenGeometry(platform.displays, platform.screens, platform.statusBar),
            BarDragMonitor::Hooks{[this](Point p) { return ownPress && *ownPress == p; }});
        endings = made->addEndedObserver([this] { ++ended; });
        made->install();
        return made;
    }

    // A ⌘-drag of the person's from the item by `dx` points along the bar.
    void personDrag(double dx, Point from = {}) {
        // Point{} serves as "no start given", so a drag from the origin itself cannot be
        // requested.
        const Point start = from == Point{} ? item_ : from;
        world->commandDrag(start, Point{start.x + dx, start.y});
        runUntilIdle();
    }

    Date date() { return runtime().clock().date(); }

    // A press that leaves no trace means no drag in progress, no end time, no kept start, default
    // shared state, no own change and no ended call.
    void expectNoTrace() {
        EXPECT_FALSE(monitor->isDragging());
        EXPECT_FALSE(monitor->lastEndedAt());
        EXPECT_TRUE(monitor->dragStarts().empty());
        EXPECT_EQ(BarDragMonitor::sharedState(*program), BarDragMonitor::Shared{});
        EXPECT_FALSE(program->ownChange().last());
        EXPECT_EQ(ended, 0);
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<BarDragMonitor> monitor;
    Point item_;
    std::optional<Point> ownPress;
    // Tests that start a fresh program replace this context before calling makeMonitor, so the new
    // monitor reads its state from the new context.
    std::shared_ptr<ProgramContext> program = std::make_shared<ProgramContext>();
    int ended = 0;
    Subscription endings;
};

// Simulated time does not move during the drag, so the end time equals the date read before it.
// The log gives the distance as 40 pt for a drag of -40.
TEST_F(BarDragMonitorTest, APersonsCommandDragInTheBarEndsWithItsStartKeptAndEveryoneTold) {
    testing::LogCapture log(true);
    const Date when = date();
    personDrag(-40);
    EXPECT_TRUE(log.logged("a ⌘-drag in the menu bar began (global)"));
    EXPECT_TRUE(log.logged("a ⌘-drag in the menu bar ended, 40 pt"));
    EXPECT_FALSE(monitor->isDragging());
    EXPECT_EQ(monitor->lastEndedAt(), when);
    EXPECT_EQ(monitor->dragStarts(), std::vector<Point>{item_});
    EXPECT_EQ(BarDragMonitor::sharedState(*program).endedAt, when);
    EXPECT_FALSE(BarDragMonitor::sharedState(*program).isDragging);
    EXPECT_TRUE(program->ownChange().last());
    EXPECT_EQ(ended, 1);
}

// A drag starting on the program's own item is reported through the local monitor rather than the
// global one.
TEST_F(BarDragMonitorTest, ADragOfTheProgramsOwnItemComesThroughTheLocalMonitor) {
    testing::LogCapture log(true);
    auto own = platform.statusBar->statusItem(30);
    own->setAutosaveName("OwnItem");
    runUntilIdle();
    std::optional<Point> center;
    for (const SimStatusItemView& view : world->screen().items) {
        if (view.isOwn) {
            center = view.frame.center();
        }
    }
    ASSERT_TRUE(center);
    personDrag(-40, *center);
    EXPECT_TRUE(log.logged("a ⌘-drag in the menu bar began (local)"));
    EXPECT_EQ(monitor->dragStarts(), std::vector<Point>{*center});
}

TEST_F(BarDragMonitorTest, EveryEndedObserverHearsUntilItsSubscriptionIsDropped) {
    testing::expectObserversHearUntilDropped(
        "ended drags", [this](std::function<void()> heard) { return monitor->addEndedObserver(heard); },
        [this] { personDrag(-40); });
}

// Moving only 3 pt counts as a ⌘-click, not a drag.
TEST_F(BarDragMonitorTest, ACommandClickLeavesNoTrace) {
    testing::LogCapture log(true);
    personDrag(3);
    EXPECT_TRUE(log.logged("a ⌘-click in the menu bar, no drag"));
    expectNoTrace();
}

// All cases run in turn on one monitor, with expectNoTrace after each, so a case that leaves a
// trace fails under its own name.
TEST_F(BarDragMonitorTest, PressesThatAreNeverADrag) {
    struct Case {
        std::string name;
        std::function<void()> act;
    };
    const std::vector<Case> cases{
        {"the program's tag",
         [&] {
             Event down;
             down.type = EventType::leftMouseDown;
             down.modifierFlags = ModifierFlag::command;
             down.quartz = QuartzEventFields{item_, kOwnEventTag, 1};
             monitor->handle(down);
         }},
        {"the program's own recent press",
         [&] {
             ownPress = item_;
             personDrag(-40);
             ownPress.reset();
         }},
        {"no Command",
         [&] {
             world->movePointer(item_);
             world->mouseDown();
             world->movePointer(Point{item_.x - 40, item_.y});
             world->mouseUp();
             runUntilIdle();
         }},
        {"outside the bar",
         [&] {
             personDrag(-40, Point{700, 400});
         }},
        {"a mouse-up alone",
         [&] {
             world->click(Point{700, 400});
             runUntilIdle();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        expectNoTrace();
    }
}

// While a drag is in progress, a second ⌘-press 100 pt away does not replace the recorded start.
TEST_F(BarDragMonitorTest, ASecondPressWhileDraggingIsIgnored) {
    world->setModifierFlags(ModifierFlag::command);
    world->movePointer(item_);
    world->mouseDown();
    runUntilIdle();
    ASSERT_TRUE(monitor->isDragging());
    EXPECT_TRUE(BarDragMonitor::sharedState(*program).isDragging);
    Event second;
    second.type = EventType::leftMouseDown;
    second.modifierFlags = ModifierFlag::command;
    second.quartz = QuartzEventFields{Point{item_.x - 100, item_.y}, 0, 1};
    monitor->handle(second);
    world->movePointer(Point{item_.x - 40, item_.y});
    world->mouseUp();
    runUntilIdle();
    EXPECT_EQ(monitor->dragStarts(), std::vector<Point>{item_});
}

// Each drag starts 1 pt further left so the starts differ; only the last eight are kept, the
// oldest dropped, while all nine ends are reported.
TEST_F(BarDragMonitorTest, NineDragsKeepTheLastEightStarts) {
    std::vector<Point> starts;
    for (int i = 0; i < 9; ++i) {
        const Point from{item_.x - i, item_.y};
        starts.push_back(from);
        personDrag(-40, from);
    }
    starts.erase(starts.begin());
    EXPECT_EQ(monitor->dragStarts(), starts);
    EXPECT_EQ(ended, 9);
}

// With mouse-ups lost, the drag ends by polling the button, exactly one kReleasePollInterval later
// and not 1 ms before.
TEST_F(BarDragMonitorTest, ALostMouseUpStillEndsTheDragWithinAPoll) {
    world->setMouseUpsLost(true);
    personDrag(-40);
    ASSERT_TRUE(monitor->isDragging());
    advance(BarDragMonitor::kReleasePollInterval - milliseconds(1));
    EXPECT_TRUE(monitor->isDragging());
    advance(milliseconds(1));
    EXPECT_FALSE(monitor->isDragging());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(monitor->dragStarts(), std::vector<Point>{item_});
}

// An infinite end point is logged as inf and still ends the drag. The final mouseUp releases the
// simulated button.
TEST_F(BarDragMonitorTest, AnEndAtNoFinitePointIsLoggedWithoutConvertingIt) {
    testing::LogCapture log(true);
    world->setModifierFlags(ModifierFlag::command);
    world->movePointer(item_);
    world->mouseDown();
    runUntilIdle();
    Event up;
    up.type = EventType::leftMouseUp;
    up.quartz = QuartzEventFields{Point{std::numeric_limits<double>::infinity(), item_.y}, 0, 1};
    monitor->handle(up);
    EXPECT_TRUE(log.logged("a ⌘-drag in the menu bar ended, inf pt"));
    runUntilIdle();
    EXPECT_EQ(ended, 1);
    world->mouseUp();
}

TEST_F(BarDragMonitorTest, JudgingReadingsOfTheBar) {
    using Verdict = BarDragMonitor::Verdict;
    // Each case: a fresh monitor, what happens, then the judge of a reading taken `snapshotAfter` after
    // the drag ended (none: no drag) with the previous check `checkedAfter` after it (none: no check).
    struct Case {
        std::string name;
        bool drag;
        Duration snapshotAfter;
        std::optional<Duration> checkedAfter;
        Verdict verdict;
    };
    // The drag counts only if it ended strictly after the earlier check and strictly before the
    // reading. At +1 s with the check at -1 s it counts; with the check at 0 s it does not. An end
    // at or after the reading gives notYet, and so does no earlier check at all.
    const std::vector<Case> cases{
        {"no drag ever ended", false, seconds(1), seconds(-1), Verdict::none},
        {"a drag between the checks", true, seconds(1), seconds(-1), Verdict::dragged},
        {"no earlier check", true, seconds(1), std::nullopt, Verdict::none},
        {"a drag before the earlier check", true, seconds(1), seconds(0), Verdict::none},
        {"the drag ended at the reading", true, seconds(0), seconds(-1), Verdict::notYet},
        {"the drag ended after the reading", true, seconds(-1), seconds(-2), Verdict::notYet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        program = std::make_shared<ProgramContext>();
        monitor = makeMonitor();
        if (c.drag) {
            personDrag(-40);
        }
        // The clock stood still during the drag, so this is its end time. Advancing 2 s puts now
        // after every reading time the cases use.
        const Date endedAt = date();
        advance(seconds(2));
        const std::optional<Date> checked =
            c.checkedAfter ? std::optional<Date>(endedAt + *c.checkedAfter) : std::nullopt;
        EXPECT_EQ(monitor->judge(endedAt + c.snapshotAfter, checked), c.verdict);
        // Any verdict but notYet consumes the drag: its start moves to takeTakenStarts and
        // judgedThrough is set, so it is no longer recent. After notYet the start stays.
        const bool consumed = c.verdict != Verdict::notYet;
        EXPECT_EQ(monitor->takeTakenStarts().size(), consumed && c.drag ? 1u : 0u);
        EXPECT_EQ(monitor->dragStarts().size(), !consumed && c.drag ? 1u : 0u);
        EXPECT_EQ(BarDragMonitor::sharedState(*program).judgedThrough.has_value(), consumed && c.drag);
        EXPECT_EQ(BarDragMonitor::sharedState(*program).isRecentDrag(), !consumed && c.drag);
    }
}

// Even with a drag between the check and the reading, judging waits until no button is down, the
// last press precedes the reading and its age is a usable number.
TEST_F(BarDragMonitorTest, JudgingWaitsForThePersonsHand) {
    using Verdict = BarDragMonitor::Verdict;
    personDrag(-40);
    advance(seconds(1));
    const Date reading = date();
    advance(seconds(1));

    // A button held down.
    world->movePointer(Point{700, 400});
    world->mouseDown();
    EXPECT_EQ(monitor->judge(reading, reading - seconds(5)), Verdict::notYet);
    world->mouseUp();
    // The last press came at or after the reading.
    EXPECT_EQ(monitor->judge(date() - seconds(1), reading - seconds(5)), Verdict::notYet);
    // Ages of the last press that cannot be trusted.
    for (double age : {-1.0, std::nan("")}) {
        world->setHIDAgeFault(age);
        EXPECT_EQ(monitor->judge(reading, reading - seconds(5)), Verdict::notYet) << age;
    }
    world->setHIDAgeFault(std::nullopt);
    advance(seconds(1));
    // The last press came at reading + 1 s, a second before this reading, so the drag is judged
    // dragged.
    EXPECT_EQ(monitor->judge(date(), reading - seconds(5)), Verdict::dragged);
}

// judge notices the released button and ends the drag whose mouse-up was lost. The verdict is
// still notYet because the drag ended at the reading, and observers hear of the end only once the
// loop runs.
TEST_F(BarDragMonitorTest, JudgingEndsADragWhoseButtonIsUp) {
    world->setMouseUpsLost(true);
    personDrag(-40);
    ASSERT_TRUE(monitor->isDragging());
    EXPECT_EQ(monitor->judge(date(), std::nullopt), BarDragMonitor::Verdict::notYet);
    EXPECT_FALSE(monitor->isDragging());
    runUntilIdle();
    EXPECT_EQ(ended, 1);
}

// A drag stays recent up to 1 ms before kRecentDragLimit after its end and stops exactly at the
// limit.
TEST_F(BarDragMonitorTest, AnUnjudgedDragStopsBeingRecentTenSecondsAfterItEnded) {
    personDrag(-40);
    EXPECT_TRUE(BarDragMonitor::sharedState(*program).isRecentDrag());
    advance(BarDragMonitor::kRecentDragLimit - milliseconds(1));
    EXPECT_TRUE(BarDragMonitor::sharedState(*program).isRecentDrag());
    advance(milliseconds(1));
    EXPECT_FALSE(BarDragMonitor::sharedState(*program).isRecentDrag());
}

// A program started again has a context of its own: a drag the ended program saw, even one it never
// judged or one still in progress, does not hold the new program back.
TEST_F(BarDragMonitorTest, ADragSeenByAnEndedProgramIsNotRecentForTheNextOne) {
    // A new ProgramContext starts empty, so neither the static nor the monitor's view of shared
    // state sees the old drag, and no own change is recorded.
    personDrag(-40);
    ASSERT_TRUE(BarDragMonitor::sharedState(*program).isRecentDrag());
    monitor.reset();

    program = std::make_shared<ProgramContext>();
    monitor = makeMonitor();
    EXPECT_FALSE(BarDragMonitor::sharedState(*program).isRecentDrag());
    EXPECT_FALSE(monitor->sharedState().isRecentDrag());
    EXPECT_FALSE(program->ownChange().last());
}

// Installing again keeps two monitors. When global monitors are refused, only the local one is
// installed.
TEST_F(BarDragMonitorTest, InstallingAddsTwoMonitorsOnceAndKeepsTheLocalOneWhenTheGlobalIsRefused) {
    EXPECT_EQ(world->eventMonitorCount(), 2u);
    monitor->install();
    EXPECT_EQ(world->eventMonitorCount(), 2u);

    monitor.reset();
    world->setGlobalMonitorsRefused(true);
    monitor = makeMonitor();
    EXPECT_EQ(monitor->installedMonitorCount(), 1u);
    EXPECT_EQ(world->eventMonitorCount(), 1u);
}

}  // namespace bar_drag_monitor_test
}  // namespace
}  // namespace ombrix
