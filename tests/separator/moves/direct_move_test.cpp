/*
 * Tests SeparatorDrag's direct move on a DragWorldTest world. A direct move posts press and
 * release events that carry a target window's fields. On macOS 26 the tests check how many copies
 * of each event go out and to which process, the fields each copy carries, when a person's click
 * cuts the hold short, and how the simulated window server's landing modes show in the icon order.
 * On macOS 15 they check the shield probe and the events sent to the app, cursor hiding, the
 * fallback press point, the refusals when the shield is covered, missing or shares the screen with
 * another display, the ten-minute rest after three covered refusals in a row, and a recheck that
 * leaves a person's moved pointer alone.
 */
#include <gtest/gtest.h>

#include "drag_world.h"
#include "hiding/own_event_tag.h"

namespace ombrix {
namespace {
namespace direct_move_test {

using Result = SeparatorDrag::Result;
using testing::DragWorldTest;

class DirectMoveTest : public DragWorldTest {
protected:
    // The right icon's move to the left icon's left edge, and the order that move gives.
    SeparatorDrag::Direct swapMove(std::vector<std::string>& swapped) {
        // Expects exactly two icons. Fills swapped with their reversed order and aims the drop at
        // the left icon's left edge, at mid-height.
        const std::vector<std::string> before = appOrder();
        EXPECT_EQ(before.size(), 2u);
        swapped = {before.at(1), before.at(0)};
        const SimStatusItemView left = item(before.at(0));
        return directTo(before.at(1), Point{left.frame.minX(), left.frame.midY()});
    }
};

// ---- macOS 26 and later

TEST_F(DirectMoveTest, OnTwentySixEachEventGoesToTheAppFirstOnlyWhenAnotherProcessOwnsTheWindow) {
    // The window's owner is normally another process. Setting ownerPID to appPID makes the pass
    // where the app owns its own window.
    build(26);
    for (bool sameProcess : {false, true}) {
        SCOPED_TRACE(sameProcess);
        world->clearQuartzRecords();
        SeparatorDrag::Direct direct = directTo("weather", Point{300, 10});
        if (sameProcess) {
            direct.ownerPID = direct.appPID;
        }
        EXPECT_EQ(run(directMove(direct)), Result::completed);
        // 3 copies when the owner is another process: one to the app first, then the others ending
        // at the owner. 2 copies when the app owns the window, because the app-first copy is
        // dropped.
        const size_t copies = sameProcess ? 2 : 3;
        EXPECT_EQ(count(HIDEventType::leftMouseDown), copies);
        EXPECT_EQ(count(HIDEventType::leftMouseUp), copies);
        const std::vector<SimQuartzRecord> sent = posts();
        // All presses go out before the releases, so sent[copies] is the first release.
        ASSERT_EQ(sent.size(), 2 * copies);
        // When the app owns the window, the first copy carries no pid; otherwise it goes to the
        // app.
        EXPECT_EQ(sent[0].pid, sameProcess ? std::optional<pid_t>() : std::optional<pid_t>(direct.appPID));
        EXPECT_EQ(sent[copies - 1].pid, direct.ownerPID);
        // The first release follows the first press by 50 ms, which is the hold.
        EXPECT_EQ(sent[copies].at - sent[0].at, milliseconds(50));
        for (const SimQuartzRecord& r : sent) {
            EXPECT_EQ(r.event.location, direct.end);
            EXPECT_EQ(r.event.source, QuartzEventSource::hidSystemState);
            EXPECT_EQ(r.event.field(QuartzEventField::sourceUserData), kOwnEventTag);
            EXPECT_EQ(r.event.field(QuartzEventField::windowUnderPointer), direct.window);
            EXPECT_EQ(r.event.field(QuartzEventField::windowOwnerConnection), direct.connection);
            EXPECT_EQ(r.event.field(QuartzEventField::windowUnderMousePointerThatCanHandle), direct.window);
        }
        // Only the presses carry Command; the releases carry no flags.
        EXPECT_EQ(sent[0].event.flags, ModifierFlag::command);
        EXPECT_EQ(sent[copies].event.flags, 0u);
        EXPECT_EQ(drag->lastPress()->point, direct.end);
        EXPECT_EQ(world->screen().pointer, kHome);
    }
}

// Clicks at 20 ms and at 35 ms after the press. The 20 ms click falls inside the slack, so the
// release comes at the usual 50 ms. The 35 ms click ends the move as personClicked, and the
// release comes at 40 ms, the first check after the click.
TEST_F(DirectMoveTest, OnTwentySixAClickCountsOnlyAfterTheSlackAndEndsTheHoldAtItsNextCheck) {
    struct Case {
        Duration clickAt;
        Result result;
        Duration releaseAt;
    };
    for (const Case& c : {Case{milliseconds(20), Result::completed, milliseconds(50)},
                          Case{milliseconds(35), Result::personClicked, milliseconds(40)}}) {
        SCOPED_TRACE(toSeconds(c.clickAt));
        build(26);
        log.clear();
        // start() returns a handle read later. runUntilIdle() posts the press, so pressAt marks
        // the press's own instant.
        auto result = start(directMove(directTo("weather", Point{300, 10})));
        runUntilIdle();
        const Instant pressAt = now();
        advance(c.clickAt);
        world->mouseDown(SimMouseButton::right);
        world->mouseUp(SimMouseButton::right);
        advance(std::chrono::seconds(1));
        EXPECT_EQ(*result, c.result);
        const std::vector<SimQuartzRecord> sent = posts();
        ASSERT_EQ(sent.size(), 6u);
        // With three copies, sent[3] is the first release.
        EXPECT_EQ(sent[3].at - pressAt, c.releaseAt);
        EXPECT_EQ(
            log.contains("direct move: a mouse button of the person's went down or up: it finished at once"),
            c.result == Result::personClicked);
    }
}

// Uses a 300 ms landing delay. prompt lands at once. late lands only after the delay. secondTry
// ignores the first move and lands on the second. never does not land at all.
TEST_F(DirectMoveTest, OnTwentySixTheIconLandsAsTheWindowServerLetsIt) {
    struct Case {
        SimDirectMoveLanding landing;
        int moves;
        bool landedAtOnce;
        bool landedLater;
    };
    for (const Case& c :
         {Case{SimDirectMoveLanding::prompt, 1, true, true}, Case{SimDirectMoveLanding::late, 1, false, true},
          Case{SimDirectMoveLanding::secondTry, 2, true, true},
          Case{SimDirectMoveLanding::never, 2, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.landing));
        build(26);
        world->setDirectMoveLanding(c.landing, milliseconds(300));
        std::vector<std::string> swapped;
        const std::vector<std::string> before = appOrder();
        const SeparatorDrag::Direct direct = swapMove(swapped);
        // For the two-move cases, a first move completes as far as the events go, but the order
        // must not change yet.
        if (c.moves == 2) {
            EXPECT_EQ(run(directMove(direct), milliseconds(100)), Result::completed);
            EXPECT_EQ(appOrder(), before);
        }
        EXPECT_EQ(run(directMove(direct), milliseconds(100)), Result::completed);
        EXPECT_EQ(appOrder() == swapped, c.landedAtOnce);
        // The total wait of 100 + 400 ms passes the 300 ms delay, so a late landing shows by now.
        advance(milliseconds(400));
        EXPECT_EQ(appOrder() == swapped, c.landedLater);
    }
}

// ---- macOS 15

TEST_F(DirectMoveTest, OnFifteenTheShieldTakesTheProbeAndTheAppsOwnWindowMoves) {
    build(15);
    std::vector<std::string> swapped;
    const SeparatorDrag::Direct direct = swapMove(swapped);
    // On 15 a direct move must swap the icons in one run.
    EXPECT_EQ(run(directMove(direct)), Result::completed);
    EXPECT_EQ(appOrder(), swapped);
    const std::vector<SimQuartzRecord> sent = posts();
    ASSERT_EQ(sent.size(), 5u);
    // The probe at the shield, press and release at (0, 0) to the app, the release at the drop's x.
    EXPECT_EQ(sent[0].tap, QuartzEventTap::session);
    EXPECT_EQ(sent[0].event.location, *direct.press);
    EXPECT_EQ(sent[0].event.field(QuartzEventField::windowUnderPointer), 0);
    EXPECT_EQ(sent[0].event.field(QuartzEventField::field102), 5);
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(sent[i].pid, direct.appPID);
        EXPECT_EQ(sent[i].event.location, (Point{0, 0}));
        EXPECT_EQ(sent[i].event.flags, ModifierFlag::command);
        EXPECT_EQ(sent[i].event.field(QuartzEventField::mouseEventNumber), 1337);
        // Both app-directed events go out at the probe's instant, with no pause between them.
        EXPECT_EQ(sent[i].at, sent[0].at);
    }
    EXPECT_EQ(sent[3].tap, QuartzEventTap::session);
    EXPECT_EQ(sent[3].event.location, (Point{direct.end.x, 1}));
    EXPECT_EQ(sent[3].event.fields.count(QuartzEventField::mouseEventNumber), 0u);
    // The release at the drop's x goes out 15 ms after the probe and carries no event number.
    EXPECT_EQ(sent[3].at - sent[0].at, milliseconds(15));
    EXPECT_EQ(sent[4].pid, direct.appPID);
    EXPECT_EQ(drag->lastPress()->point, *direct.press);
    EXPECT_EQ(world->screen().pointer, kHome);
    EXPECT_FALSE(shield->panel()->window().isVisible());
    EXPECT_TRUE(shield->pressesInFlight().empty());
    // Afterwards the pointer is home, the shield panel is hidden, no presses are left in flight
    // and the cursor is not left hidden.
    EXPECT_EQ(world->cursorHideDepth(), 0);
}

// When CGSSetConnectionProperty is missing, the cursor is never hidden. Otherwise it is hidden
// once and shown once. Either way the hide depth ends at 0.
TEST_F(DirectMoveTest, OnFifteenThePointerHidesOnlyWhereTheCursorMayBeSetInTheBackground) {
    for (bool settable : {true, false}) {
        SCOPED_TRACE(settable);
        build(15);
        if (!settable) {
            world->setPrivateFunctionMissing("CGSSetConnectionProperty", true);
        }
        EXPECT_EQ(run(directMove(directTo("weather", Point{300, 10}))), Result::completed);
        const std::vector<SimQuartzRecord> records = world->quartzRecords();
        const auto hides = std::count_if(records.begin(), records.end(), [](const SimQuartzRecord& r) {
            return r.kind == SimQuartzRecord::Kind::hideCursor;
        });
        const auto shows = std::count_if(records.begin(), records.end(), [](const SimQuartzRecord& r) {
            return r.kind == SimQuartzRecord::Kind::showCursor;
        });
        EXPECT_EQ(hides, settable ? 1 : 0);
        EXPECT_EQ(shows, hides);
        EXPECT_EQ(world->cursorHideDepth(), 0);
    }
}

// Without a press point, both the probe and the recorded last press fall back to (4, 1).
TEST_F(DirectMoveTest, OnFifteenWithoutAPressPointTheShieldStandsAtTheAppleMenu) {
    build(15);
    SeparatorDrag::Direct direct = directTo("weather", Point{300, 10});
    direct.press.reset();
    run(directMove(direct));
    ASSERT_FALSE(posts().empty());
    EXPECT_EQ(posts()[0].event.location, (Point{4, 1}));
    EXPECT_EQ(drag->lastPress()->point, (Point{4, 1}));
}

// Four refusals. A second display is refused at once. A level-30 window is placed over the press
// point, so it lies over the shield. A level-101 window is placed well away from the press point
// and counts as another app's menu. An unreadable window list means the shield is never seen up.
TEST_F(DirectMoveTest, OnFifteenTheMoveIsRefusedWhenTheShieldCannotBeTrusted) {
    struct Case {
        const char* name;
        int displays;
        std::optional<int> windowLayer;  // another app's window: over the shield, or a menu elsewhere
        bool listUnreadable;             // the shield cannot be found in the window list
        const char* line;
    };
    for (const Case& c : {
             Case{"two displays", 2, std::nullopt, false,
                  "more than one display, or the shield could not go up; not moving"},
             Case{"a window over it", 1, 30, false, "a window at level 30 lies over the shield; not moving"},
             Case{"another app's menu", 1, 101, false, "another app shows a menu; not moving"},
             Case{"the shield not up", 1, std::nullopt, true,
                  "the shield was not up within 80 ms; not moving"},
         }) {
        SCOPED_TRACE(c.name);
        resetDrag();
        build(15, c.displays);
        log.clear();
        const SeparatorDrag::Direct direct = directTo("weather", Point{300, 10});
        if (c.windowLayer) {
            const Rect bounds =
                *c.windowLayer == 101 ? Rect(600, 24, 200, 100) : Rect(direct.press->x - 20, 0, 40, 40);
            world->placeWindow(*world->pidOf("com.example.notes"), *c.windowLayer, bounds);
        }
        if (c.listUnreadable) {
            world->setWindowListFault(SimWindowListFault::noList);
        }
        auto result = start(directMove(direct));
        runUntilIdle();
        // A shield that does not stand clear is waited for 80 ms; a second display is refused at once.
        advance(milliseconds(79));
        // At 79 ms only the two-display case has ended; the others are still inside their 80 ms
        // wait.
        EXPECT_EQ(result->has_value(), c.displays > 1);
        advance(std::chrono::seconds(3));
        EXPECT_EQ(*result, Result::failed);
        EXPECT_TRUE(log.logged(std::string("direct move: ") + c.line));
        // A refusal must post no press and leave the cursor shown.
        EXPECT_EQ(count(HIDEventType::leftMouseDown), 0u);
        EXPECT_EQ(world->cursorHideDepth(), 0);
        // Only the level-30 cover adds to the covered count; a menu, a missing shield and a second
        // display leave it at 0.
        EXPECT_EQ(drag->shieldRest().covered, c.windowLayer == 30 ? 1 : 0);
        // The shield panel may not exist, for example when the move was refused before the shield
        // was raised.
        if (shield->panel()) {
            EXPECT_FALSE(shield->panel()->window().isVisible());
        }
    }
}

// Trace: two covered refusals raise the count to 2, and a clear move resets it to 0. Three more
// covered refusals follow; the third logs the rest and resets the count to 0. While resting, a
// move is refused at once with nothing recorded, even with the shield clear, until 600 s have
// passed.
TEST_F(DirectMoveTest, OnFifteenThreeCoveredRefusalsInARowRestDirectMovesForTenMinutes) {
    build(15);
    const SeparatorDrag::Direct direct = directTo("weather", Point{300, 10});
    const Rect over(direct.press->x - 20, 0, 40, 40);
    const pid_t notes = *world->pidOf("com.example.notes");
    SimWindowNumber cover = world->placeWindow(notes, 30, over);
    const std::string covered = "direct move: a window at level 30 lies over the shield; not moving";
    const std::string rest = "; 3 in a row: direct moves on macOS 15 rest for 10 minutes";
    // Two refusals, a clear wait, then three more.
    EXPECT_EQ(run(directMove(direct)), Result::failed);
    EXPECT_EQ(run(directMove(direct)), Result::failed);
    world->removePlacedWindow(cover);
    EXPECT_EQ(run(directMove(direct)), Result::completed);
    EXPECT_EQ(drag->shieldRest().covered, 0);
    cover = world->placeWindow(notes, 30, over);
    log.clear();
    EXPECT_EQ(run(directMove(direct)), Result::failed);
    EXPECT_EQ(run(directMove(direct)), Result::failed);
    EXPECT_FALSE(log.contains(rest));
    EXPECT_EQ(run(directMove(direct)), Result::failed);
    EXPECT_TRUE(log.logged(covered + rest));
    EXPECT_EQ(drag->shieldRest().covered, 0);
    // Resting: refused at once, even with the shield clear, until 600 s have passed.
    world->removePlacedWindow(cover);
    world->clearQuartzRecords();
    const Instant began = now();
    EXPECT_EQ(run(directMove(direct), milliseconds(10)), Result::failed);
    EXPECT_TRUE(
        log.logged("direct move: direct moves on macOS 15 rest (a window lay over the shield); not moving"));
    EXPECT_TRUE(world->quartzRecords().empty());
    // Advances only the remainder, so that 600 s in all have passed since began, counting the time
    // the refused run used.
    advance(std::chrono::seconds(600) - (now() - began));
    EXPECT_EQ(run(directMove(direct)), Result::completed);
}

// The cover is removed 30 ms into the 80 ms wait. The probe must go out after the removal but
// before the wait would have ended.
TEST_F(DirectMoveTest, OnFifteenAShieldThatClearsWithinTheWaitLetsTheMoveGoOn) {
    build(15);
    const SeparatorDrag::Direct direct = directTo("weather", Point{300, 10});
    const SimWindowNumber cover =
        world->placeWindow(*world->pidOf("com.example.notes"), 30, Rect(direct.press->x - 20, 0, 40, 40));
    auto result = start(directMove(direct));
    runUntilIdle();
    const Instant began = now();
    advance(milliseconds(30));
    world->removePlacedWindow(cover);
    advance(std::chrono::seconds(3));
    EXPECT_EQ(*result, Result::completed);
    ASSERT_FALSE(posts().empty());
    EXPECT_GE(posts()[0].at - began, milliseconds(30));
    EXPECT_LT(posts()[0].at - began, milliseconds(80));
}

// The person moves the pointer 20 ms after the session-tap release, inside the 0.03 s recheck. The
// move must still complete, leave the pointer where the person put it, and log no "put back".
TEST_F(DirectMoveTest, OnFifteenThePersonsMouseDuringTheRecheckKeepsThePointerTheirs) {
    build(15);
    world->setAfterPost([this](const SimQuartzRecord& r) {
        if (r.event.type == HIDEventType::leftMouseUp && r.tap == QuartzEventTap::session) {
            // After the warp home, during the 0.03 s recheck.
            Runtime::current().mainLoop().schedule(milliseconds(20), [this] {
                world->movePointer(Point{50, 400});
            });
        }
    });
    EXPECT_EQ(run(directMove(directTo("weather", Point{300, 10}))), Result::completed);
    EXPECT_EQ(world->screen().pointer, (Point{50, 400}));
    EXPECT_FALSE(log.contains("put back"));
}

}  // namespace direct_move_test
}  // namespace
}  // namespace ombrix
