/*
 * Tests SeparatorDrag's Command-held drag on a DragWorldTest world. Each test builds a world for a
 * major macOS version and runs commandDrag from a press point to a drop point. It then reads the
 * Quartz records the simulated world kept. The tests cover the exact event sequence and its
 * timing, and the early endings: a button already down, events that cannot be created, and a
 * person who clicks or moves the pointer off the path. They also check that the drag really
 * reorders two icons on 15 and 26.
 */
#include <gtest/gtest.h>

#include "drag_world.h"
#include "hiding/own_event_tag.h"

namespace ombrix {
namespace {
namespace command_drag_test {

using Result = SeparatorDrag::Result;
using testing::DragWorldTest;

class CommandDragTest : public DragWorldTest {
protected:
    // Keeps only the posted leftMouseDragged events, in posting order, so tests can check the step
    // count and spacing.
    std::vector<SimQuartzRecord> dragged() const {
        std::vector<SimQuartzRecord> out;
        for (const SimQuartzRecord& r : posts()) {
            if (r.event.type == HIDEventType::leftMouseDragged) {
                out.push_back(r);
            }
        }
        return out;
    }
};

// Expected timeline from the first move at t0: Command press at 20 ms; six drag steps at 60, 68,
// …, 100 ms; release at 108 ms; Command let go; warp home at 148 ms.
TEST_F(CommandDragTest, DragsInSixStepsAtTheStartsHeightWithItsPacingAndPutsThePointerBack) {
    build(26);
    EXPECT_EQ(run(commandDrag(Point{100, 12}, Point{160, 20})), Result::completed);
    const std::vector<SimQuartzRecord> records = world->quartzRecords();
    ASSERT_GE(records.size(), 12u);
    const Instant t0 = records[0].at;
    EXPECT_EQ(records[0].event.type, HIDEventType::mouseMoved);
    EXPECT_EQ(records[0].event.flags, 0u);
    EXPECT_EQ(records[1].event.type, HIDEventType::leftMouseDown);
    EXPECT_EQ(records[1].event.flags, ModifierFlag::command);
    EXPECT_EQ(records[1].at - t0, milliseconds(20));
    const std::vector<SimQuartzRecord> steps = dragged();
    ASSERT_EQ(steps.size(), 6u);
    for (size_t i = 0; i < steps.size(); ++i) {
        // The steps advance 10 pt each, from x = 110 (i = 0) to 160 (i = 5). They keep the press's
        // y of 12 even though the drop is at y = 20.
        EXPECT_EQ(steps[i].event.location, (Point{110 + 10.0 * static_cast<double>(i), 12}));
        // The steps are 8 ms apart: i = 0 is at 60 ms and i = 5 is at 100 ms.
        EXPECT_EQ(steps[i].at - t0, milliseconds(60 + 8 * static_cast<double>(i)));
    }
    const SimQuartzRecord& up = records[8];
    EXPECT_EQ(up.event.type, HIDEventType::leftMouseUp);
    EXPECT_EQ(up.event.location, (Point{160, 20}));
    // The release takes the real drop point. Its 108 ms is the last step's 100 ms plus one more 8
    // ms gap.
    EXPECT_EQ(up.at - t0, milliseconds(108));
    for (size_t i = 0; i <= 8; ++i) {
        EXPECT_EQ(records[i].tap, QuartzEventTap::hid);
        // All nine drag events go through the HID tap and carry the own-event tag, so other code
        // can tell them from the person's input.
        EXPECT_EQ(records[i].event.field(QuartzEventField::sourceUserData), kOwnEventTag);
    }
    // The restore lets Command go, then after 0.04 s the pointer goes home.
    EXPECT_EQ(records[9].event.type, HIDEventType::flagsChanged);
    EXPECT_EQ(records[10].kind, SimQuartzRecord::Kind::warp);
    // 148 ms is the release's 108 ms plus the 40 ms pause after letting Command go.
    EXPECT_EQ(records[10].at - t0, milliseconds(148));
    EXPECT_EQ(world->screen().pointer, kHome);
    EXPECT_TRUE(world->isMouseAssociated());
    EXPECT_EQ(platform.hidState->flagsState(), 0u);
    EXPECT_FALSE(drag->holdSlot()->pending);
    ASSERT_TRUE(drag->lastPress());
    EXPECT_EQ(drag->lastPress()->point, (Point{100, 12}));
    EXPECT_EQ(drag->lastPress()->at, records[1].at);
    // The pointer never left the path here, so the largest gap measured is 0 against a 6 pt slack.
    EXPECT_TRUE(log.logged("drag: largest pointer gap 0 pt (slack 6 pt)"));
}

// With the left button already held, the drag stops after its first mouseMoved. It presses
// nothing, puts the pointer back home and records no last press.
TEST_F(CommandDragTest, AButtonAlreadyDownPressesNothing) {
    build(26);
    world->mouseDown();
    EXPECT_EQ(run(commandDrag(Point{100, 12}, Point{160, 12})), Result::buttonDown);
    ASSERT_EQ(posts().size(), 1u);
    EXPECT_EQ(posts()[0].event.type, HIDEventType::mouseMoved);
    EXPECT_EQ(world->screen().pointer, kHome);
    EXPECT_FALSE(drag->lastPress());
}

// If events cannot be created, even the opening move is not posted.
TEST_F(CommandDragTest, EventsThatCannotBeMadeFailWithNothingPosted) {
    build(26);
    world->setEventCreationFails(true);
    EXPECT_EQ(run(commandDrag(Point{100, 12}, Point{160, 12})), Result::failed);
    EXPECT_TRUE(world->quartzRecords().empty());
}

// The hook fires after the step at x = 120 (index 2) and sends a right click. The remaining steps
// still go out, all at step 2's instant, followed by exactly one release.
TEST_F(CommandDragTest, APersonsClickBetweenStepsSendsTheRestAtOnceAndIsReported) {
    build(26);
    world->setAfterPost([this](const SimQuartzRecord& r) {
        if (r.event.type == HIDEventType::leftMouseDragged && r.event.location.x == 120) {
            world->mouseDown(SimMouseButton::right);
            world->mouseUp(SimMouseButton::right);
        }
    });
    // The pointer also strays far from the path; the click wins.
    EXPECT_EQ(run(commandDrag(Point{100, 12}, Point{160, 12})), Result::personClicked);
    const auto steps = dragged();
    ASSERT_EQ(steps.size(), 6u);
    // Steps 1 and 2 keep their 8 ms spacing because the click only comes after step 2 is posted.
    EXPECT_EQ(steps[2].at - steps[1].at, milliseconds(8));
    for (size_t i = 3; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].at, steps[2].at);
    }
    EXPECT_EQ(count(HIDEventType::leftMouseUp), 1u);
    EXPECT_TRUE(log.logged("; a mouse button of the person's went down or up: the drag finished at once"));
}

// The path runs at y = 12 with a 6 pt slack. At y = 18 the gap is exactly 6, which is allowed. At
// y = 18.4 the gap is 6.4, which ends the drag as personMoved although the log rounds the gap to
// 6. When the pointer cannot be read, no gap is measured and the drag completes.
TEST_F(CommandDragTest, ThePointerMayStraySixPointsFromThePath) {
    struct Case {
        double strayY;
        bool pointerUnreadable;
        Result result;
        const char* line;
    };
    for (const Case& c :
         {Case{18.0, false, Result::completed, "drag: largest pointer gap 6 pt (slack 6 pt)"},
          Case{18.4, false, Result::personMoved, "drag: largest pointer gap 6 pt (slack 6 pt)"},
          // Without a readable pointer no gap is measured.
          Case{18.4, true, Result::completed, "drag: largest pointer gap 0 pt (slack 6 pt)"}}) {
        SCOPED_TRACE(c.strayY);
        build(26);
        log.clear();
        world->setPointerUnreadable(c.pointerUnreadable);
        // After the third step the person pushes the pointer below the bar's path at y = 12.
        world->setAfterPost([this, y = c.strayY](const SimQuartzRecord& r) {
            if (r.event.type == HIDEventType::leftMouseDragged && r.event.location.x == 130) {
                // The move is posted to the main loop instead of made inside the hook, so it
                // happens after this post returns and before the next step's check.
                Runtime::current().mainLoop().post([this, y] { world->movePointer(Point{130, y}); });
            }
        });
        EXPECT_EQ(run(commandDrag(Point{100, 12}, Point{160, 12})), c.result);
        EXPECT_TRUE(log.logged(c.line));
    }
}

// Drags the right icon's centre to the left icon's left edge at the right icon's height, on both
// versions. Each pass must swap the two icons and leave Command and the left button released.
TEST_F(CommandDragTest, APostedDragMovesTheIconOnFifteenAndTwentySix) {
    for (int major : {15, 26}) {
        SCOPED_TRACE(major);
        resetDrag();
        build(major);
        const std::vector<std::string> before = appOrder();
        ASSERT_EQ(before.size(), 2u);
        const SimStatusItemView left = item(before[0]);
        const SimStatusItemView right = item(before[1]);
        EXPECT_EQ(run(commandDrag(right.frame.center(), Point{left.frame.minX(), right.frame.midY()})),
                  Result::completed);
        EXPECT_EQ(appOrder(), (std::vector<std::string>{before[1], before[0]}));
        EXPECT_EQ(platform.hidState->flagsState(), 0u);
        EXPECT_FALSE(platform.hidState->buttonState(HIDMouseButton::left));
    }
}

}  // namespace command_drag_test
}  // namespace
}  // namespace ombrix
