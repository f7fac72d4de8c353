// The opener's click at an icon and the waits around it, on the virtual clock.
#include <gtest/gtest.h>

#include "hiding/bar_drag_monitor.h"
#include "opener_fixture.h"
#include "opening/opener_click.h"
#include "platform/application.h"
#include "platform/hid_state.h"

namespace ombrix {
namespace {
namespace opener_click_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::kApp;
using testing::WorldBuilder;

// Well below the menu bar, so it stands for the person's own pointer position. A click has to warp
// the pointer back here once it is done.
constexpr Point kRestingPointer{700, 500};

class ClickTest : public testing::ItemOpenerTest {
protected:
    // A macOS 26 world with one app whose item has a two-entry menu. The pointer is moved before
    // the records are cleared, so that move is not counted among the click's records.
    void SetUp() override {
        make(WorldBuilder().version(26).app(
            AppBuilder("com.example.a", "A").pid(kApp).item(ItemBuilder().menu({"About", "Quit"}))));
        world->movePointer(kRestingPointer);
        world->clearQuartzRecords();
        click = std::make_shared<OpenerClick>(
            OpenerClick::Services{program, platform.windows, platform.quartzEvents},
            ScreenGeometry(platform.displays, platform.screens, platform.statusBar));
    }
    // The click aims at the middle of the app's first item, as the fixture's view lists it.
    Point centre() const { return view(kApp)->frame.center(); }
    bool menuOpen() const {
        for (const SimWindowView& window : world->screen().windows) {
            if (window.kind == SimWindowKind::menu && window.ownerPID == kApp) {
                return true;
            }
        }
        return false;
    }
    // Keeps only posted events and leaves out the warp and associate records, which a click adds
    // after its posts.
    std::vector<SimQuartzRecord> posts() const {
        std::vector<SimQuartzRecord> posts;
        for (const SimQuartzRecord& record : world->quartzRecords()) {
            if (record.isPost()) {
                posts.push_back(record);
            }
        }
        return posts;
    }

    std::shared_ptr<OpenerClick> click;
};

TEST_F(ClickTest, PostsDownThenUpAtTheHIDTapAndPutsThePointerBack) {
    struct Case {
        int32_t button;
        uint32_t down;
        uint32_t up;
    };
    // Button 1 posts right-button events. Buttons 0 and 2 are both expected to post left-button
    // events.
    for (const Case c : {Case{0, HIDEventType::leftMouseDown, HIDEventType::leftMouseUp},
                         Case{1, HIDEventType::rightMouseDown, HIDEventType::rightMouseUp},
                         Case{2, HIDEventType::leftMouseDown, HIDEventType::leftMouseUp}}) {
        SCOPED_TRACE(c.button);
        world->clearQuartzRecords();
        // The person holds Option during the click, but each posted event must carry zero flags,
        // so held modifiers do not reach the app.
        world->setModifierFlags(ModifierFlag::option);
        const Instant start = now();
        EXPECT_TRUE(await(click->postClick(c.button, centre())));
        world->setModifierFlags(0);

        const std::vector<SimQuartzRecord> records = world->quartzRecords();
        ASSERT_EQ(records.size(), 4u);
        EXPECT_EQ(records[0].event.type, c.down);
        EXPECT_EQ(records[1].event.type, c.up);
        for (const SimQuartzRecord& post : {records[0], records[1]}) {
            EXPECT_EQ(post.tap, QuartzEventTap::hid);
            EXPECT_FALSE(post.pid);
            EXPECT_EQ(post.event.location, centre());
            EXPECT_EQ(post.event.flags, 0u);
            EXPECT_EQ(post.event.field(QuartzEventField::mouseEventClickState), 1);
            // No tag of the program's: the click is to pass for the person's.
            EXPECT_EQ(post.event.field(QuartzEventField::sourceUserData), 0);
        }
        // The button goes down at once and up 40 ms later. The pointer is warped back 20 ms after
        // that, at 60 ms, and is then associated with the mouse again.
        EXPECT_EQ(records[0].at, start);
        EXPECT_EQ(records[1].at, start + milliseconds(40));
        EXPECT_EQ(records[2].kind, SimQuartzRecord::Kind::warp);
        EXPECT_EQ(records[2].point, kRestingPointer);
        EXPECT_EQ(records[2].at, start + milliseconds(60));
        EXPECT_EQ(records[3].kind, SimQuartzRecord::Kind::associate);
        EXPECT_TRUE(records[3].associated);
        EXPECT_EQ(world->screen().pointer, kRestingPointer);
        // The icon's menu opened, as the person's own click would open it.
        EXPECT_TRUE(menuOpen());
        // Sends a key press and settles the world before the next case clears the records.
        world->keyDown(53);
        runUntilIdle();
    }
}

// Cancelling after the down event was posted still posts the up event, at the moment of the cancel
// rather than 40 ms on. The task still answers true.
TEST_F(ClickTest, ACancelBetweenDownAndUpStillReleasesAndRestores) {
    auto running = run(click->postClick(0, centre()));
    runUntilIdle();
    ASSERT_EQ(posts().size(), 1u);
    const Instant cancelledAt = now();
    running.handle.cancel();
    runUntilIdle();
    ASSERT_TRUE(running.finished());
    EXPECT_TRUE(*running);
    ASSERT_EQ(posts().size(), 2u);
    EXPECT_EQ(posts()[1].event.type, HIDEventType::leftMouseUp);
    EXPECT_EQ(posts()[1].at, cancelledAt);
    EXPECT_EQ(world->screen().pointer, kRestingPointer);
    EXPECT_TRUE(world->isMouseAssociated());
}

// When events cannot be made, the click answers false and posts nothing. It also records no warp
// or associate, and no menu opens.
TEST_F(ClickTest, EventsThatCannotBeMadePostNothing) {
    world->setEventCreationFails(true);
    EXPECT_FALSE(await(click->postClick(0, centre())));
    EXPECT_TRUE(world->quartzRecords().empty());
    EXPECT_FALSE(menuOpen());
}

// With the pointer position unreadable, only the down and up posts are recorded. The pointer stays
// where the click left it.
TEST_F(ClickTest, AnUnreadablePointerIsNotPutBack) {
    world->setPointerUnreadable(true);
    EXPECT_TRUE(await(click->postClick(0, centre())));
    EXPECT_EQ(posts().size(), 2u);
    EXPECT_EQ(world->quartzRecords().size(), 2u);
    EXPECT_EQ(world->screen().pointer, centre());
}

// A click posted while Command is held must not start or end a drag in the monitor. It must not
// move the icon either, yet the menu still opens.
TEST_F(ClickTest, TheDragMonitorNeverTakesTheClickForACommandDrag) {
    BarDragMonitor::Services services{world->platform().eventMonitors, world->platform().hidState,
                                      world->platform().windows, program};
    const Platform platform = world->platform();
    auto monitor = BarDragMonitor::make(
        services, ScreenGeometry(platform.displays, platform.screens, platform.statusBar),
        {[](Point) { return false; }});
    monitor->install();
    const Rect before = view(kApp)->frame;
    // The person holds Command while the click goes in.
    world->setModifierFlags(ModifierFlag::command);
    auto running = run(click->postClick(0, centre()));
    runUntilIdle();
    EXPECT_FALSE(monitor->isDragging());
    advance(seconds(1));
    ASSERT_TRUE(running.finished());
    EXPECT_FALSE(monitor->isDragging());
    EXPECT_TRUE(monitor->dragStarts().empty());
    EXPECT_FALSE(monitor->lastEndedAt());
    EXPECT_EQ(view(kApp)->frame, before);
    EXPECT_TRUE(menuOpen());
}

// With no recent change of the program's own, the wait answers at once.
TEST_F(ClickTest, WaitsForOwnChangesToSettle) {
    EXPECT_TRUE(await(click->waitForOwnChangesToSettle()));

    // A change is noted 200 ms before the call, and another 100 ms after it. The wait ends 600 ms
    // after the call, which is 500 ms after the later note, so each new note restarts the quiet
    // period.
    program->ownChange().note();
    advance(milliseconds(200));
    const Instant called = now();
    auto running = run(click->waitForOwnChangesToSettle());
    runUntilIdle();
    advance(milliseconds(100));
    program->ownChange().note();
    advance(seconds(1));
    ASSERT_TRUE(running.finished());
    EXPECT_TRUE(*running);
    EXPECT_EQ(**running.finishedAt - called, milliseconds(600));

    // Cancelling a wait that is still pending answers false.
    program->ownChange().note();
    auto cancelled = run(click->waitForOwnChangesToSettle());
    runUntilIdle();
    cancelled.handle.cancel();
    runUntilIdle();
    ASSERT_TRUE(cancelled.finished());
    EXPECT_FALSE(*cancelled);
}

// A release at 300 ms is seen at 300 ms and answers true. A button held for 1 s makes the wait
// give up at 400 ms and answer false.
TEST_F(ClickTest, WaitsForTheButtonsToGoUp) {
    struct Case {
        Duration held;
        bool up;
        Duration ends;
    };
    for (const Case c :
         {Case{milliseconds(300), true, milliseconds(300)}, Case{seconds(1), false, milliseconds(400)}}) {
        SCOPED_TRACE(toMilliseconds(c.held));
        world->mouseDown();
        TimerHandle release = Runtime::current().mainLoop().schedule(c.held, [this] { world->mouseUp(); });
        const Instant start = now();
        auto running = run(click->waitForButtonsUp());
        runUntilIdle();
        advance(seconds(2));
        ASSERT_TRUE(running.finished());
        EXPECT_EQ(*running, c.up);
        EXPECT_EQ(**running.finishedAt - start, c.ends);
    }
}

// The wait answers with how long it waited.
TEST_F(ClickTest, WaitsWhileThePointerRestsInTheMenuBar) {
    struct Case {
        const char* name;
        Point pointer;
        std::optional<Duration> leavesAfter;
        Duration waited;
    };
    // A pointer outside every bar gives no wait. One resting in the bar gives at most 5 s. One
    // leaving at 1250 ms is noticed at the next periodic look, at 1300 ms.
    const Case cases[] = {
        {"outside every bar", Point{700, 500}, std::nullopt, Duration{0}},
        {"resting in the bar: at most 5 s", Point{700, 10}, std::nullopt, seconds(5)},
        {"leaving the bar: at the next look", Point{700, 10}, milliseconds(1250), milliseconds(1300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->movePointer(c.pointer);
        TimerHandle leave;
        if (c.leavesAfter) {
            leave = Runtime::current().mainLoop().schedule(*c.leavesAfter, [this] {
                world->movePointer(Point{700, 500});
            });
        }
        EXPECT_EQ(await(click->waitForPointerToLeaveBar()), c.waited);
    }
}

// Cancelling the pointer wait answers at once with the time spent so far, here 250 ms.
TEST_F(ClickTest, ACancelledPointerWaitEndsAtOnce) {
    world->movePointer(Point{700, 10});
    auto running = run(click->waitForPointerToLeaveBar());
    runUntilIdle();
    advance(milliseconds(250));
    running.handle.cancel();
    runUntilIdle();
    ASSERT_TRUE(running.finished());
    EXPECT_EQ(*running, milliseconds(250));
}

// The task is made while the click object exists and runs only at the await, after it was
// released. It then posts nothing and answers false.
TEST_F(ClickTest, AClickAskedForAfterItsOwnerWentPostsNothing) {
    Task<bool> posting = click->postClick(0, centre());
    click.reset();
    EXPECT_FALSE(await(std::move(posting)));
    EXPECT_TRUE(posts().empty());
}

}  // namespace opener_click_test
}  // namespace
}  // namespace ombrix
