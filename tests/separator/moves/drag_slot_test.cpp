/*
 * Drives the drag slot's release path over a simulated world. Each test stores a pending press the
 * way a move would leave it, calls releaseSlotPending, then checks the recorded Quartz posts, the
 * HID modifier state and the shield. For a command drag, the release is expected to post a tagged
 * mouse-up, restore the modifiers and warp the pointer home. For a direct move, it sends mouse-ups
 * whose targets and order depend on the OS major version. The last test checks how buttonChanged
 * handles its slack and a faulty HID age.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "drag_world.h"
#include "hiding/own_event_tag.h"

namespace ombrix {
namespace {
namespace drag_slot_test {

using testing::DragWorldTest;

// Bits that the modifier restore leaves untouched, as the third case of the restore test shows.
constexpr uint64_t kCapsLock = 0x10000;
constexpr uint64_t kFunction = 0x800000;

// Fixture over the simulated world; pend lets each test call releaseSlotPending without running a
// move first.
class DragSlotTest : public DragWorldTest {
protected:
    // Puts a press into the slot as a move would have left it.
    void pend(SeparatorDrag::Pending pending) {
        // The slot is reached only through holdSlot, and each stored press gets the slot's next
        // id, one above the last.
        SeparatorDrag::SlotHold slot = drag->holdSlot();
        pending.id = ++slot->nextID;
        slot->pending = pending;
    }
};

TEST_F(DragSlotTest, ReleasingACommandDragPostsOneTaggedUpThenTheRestoreThenTheWarpHome) {
    build(26);
    // Command is down at release but the pending press saved no modifiers, so the release has to
    // clear it.
    world->setModifierFlags(ModifierFlag::command);
    // Positional fields as these tests use them: the id (replaced by pend), the point the mouse-up
    // goes to, the point to warp back to, the direct move, the saved modifiers and the shield
    // token.
    pend(SeparatorDrag::Pending{0, Point{160, 12}, kHome, std::nullopt, 0, std::nullopt});
    drag->releaseSlotPending();
    const std::vector<SimQuartzRecord> records = world->quartzRecords();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].event.type, HIDEventType::leftMouseUp);
    EXPECT_EQ(records[0].tap, QuartzEventTap::hid);
    EXPECT_EQ(records[0].event.location, (Point{160, 12}));
    // The up keeps the command flag held at release; only the flagsChanged after it drops the
    // flag.
    EXPECT_EQ(records[0].event.flags, ModifierFlag::command);
    EXPECT_EQ(records[0].event.field(QuartzEventField::sourceUserData), kOwnEventTag);
    EXPECT_EQ(records[1].event.type, HIDEventType::flagsChanged);
    EXPECT_EQ(records[1].event.flags, 0u);
    EXPECT_EQ(records[1].event.field(QuartzEventField::sourceUserData), kOwnEventTag);
    // After the two posts, the pointer is warped to kHome and then an associate record with
    // associated set follows, in that order.
    EXPECT_EQ(records[2].kind, SimQuartzRecord::Kind::warp);
    EXPECT_EQ(records[2].point, kHome);
    EXPECT_EQ(records[3].kind, SimQuartzRecord::Kind::associate);
    EXPECT_TRUE(records[3].associated);
    // The release empties the slot, and the HID state reflects the cleared flags.
    EXPECT_FALSE(drag->holdSlot()->pending);
    EXPECT_EQ(platform.hidState->flagsState(), 0u);
    // A second release finds nothing to let go of.
    world->clearQuartzRecords();
    // With the slot empty, a second release records nothing at all.
    drag->releaseSlotPending();
    EXPECT_TRUE(world->quartzRecords().empty());
}

TEST_F(DragSlotTest, TheRestoreClearsOnlyTheModifiersThatWentDownDuringTheMove) {
    build(26);
    // saved is the modifiers stored with the press, current is what is held at release, and posted
    // is the flag state the single flagsChanged should leave, or none when nothing is posted.
    struct Case {
        const char* name;
        uint64_t saved;
        uint64_t current;
        std::optional<uint64_t> posted;
    };
    const uint64_t cmd = ModifierFlag::command, opt = ModifierFlag::option;
    for (const Case& c : {
             Case{"command held throughout", cmd, cmd, std::nullopt},
             Case{"option pressed meanwhile", cmd, cmd | opt, cmd},
             Case{"caps lock and fn never change", 0, cmd | kCapsLock | kFunction, kCapsLock | kFunction},
             Case{"a modifier let go meanwhile stays up", cmd | opt, 0, std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        world->setModifierFlags(c.current);
        world->clearQuartzRecords();
        pend(SeparatorDrag::Pending{0, Point{160, 12}, kHome, std::nullopt, c.saved, std::nullopt});
        drag->releaseSlotPending();
        EXPECT_EQ(count(HIDEventType::flagsChanged), c.posted ? 1u : 0u);
        if (c.posted) {
            EXPECT_EQ(platform.hidState->flagsState(), *c.posted);
        }
    }
}

// On version 26 a direct move's release sends three mouse-ups: to the app's pid, to the session
// tap with no pid, then to the window owner's pid.
TEST_F(DragSlotTest, ReleasingADirectMoveOnTwentySixGoesToTheAppThenTheSessionThenTheOwner) {
    build(26);
    SeparatorDrag::Direct direct = directTo("weather", Point{300, 10});
    ASSERT_NE(direct.appPID, direct.ownerPID);  // Control Center hosts the window
    pend(SeparatorDrag::Pending{0, direct.end, kHome, direct, 0, std::nullopt});
    drag->releaseSlotPending();
    const std::vector<SimQuartzRecord> sent = posts();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].pid, direct.appPID);
    EXPECT_FALSE(sent[1].pid);
    EXPECT_EQ(sent[1].tap, QuartzEventTap::session);
    EXPECT_EQ(sent[2].pid, direct.ownerPID);
    // Every up is the same: at the move's end with no modifiers, naming the icon's window and its
    // owner's connection, with click state 1.
    for (const SimQuartzRecord& r : sent) {
        EXPECT_EQ(r.event.type, HIDEventType::leftMouseUp);
        EXPECT_EQ(r.event.location, direct.end);
        EXPECT_EQ(r.event.flags, 0u);
        EXPECT_EQ(r.event.field(QuartzEventField::windowUnderPointer), direct.window);
        EXPECT_EQ(r.event.field(QuartzEventField::windowOwnerConnection), direct.connection);
        EXPECT_EQ(r.event.field(QuartzEventField::windowUnderMousePointer), direct.window);
        EXPECT_EQ(r.event.field(QuartzEventField::mouseEventClickState), 1);
    }
}

TEST_F(DragSlotTest, ReleasingAShieldedDirectMoveEndsTheShieldEvenAfterItsMoveHasGone) {
    // Version 15: the shield is shown over the press and its token is stored with the pending
    // press.
    build(15);
    SeparatorDrag::Direct direct = directTo("weather", Point{300, 17});
    const std::optional<DirectShield::Shield> up = shield->show(direct.press);
    ASSERT_TRUE(up);
    ASSERT_TRUE(shield->panel()->window().isVisible());
    // The token travels in the pending press, so the release can end the shield with no move still
    // running.
    pend(SeparatorDrag::Pending{0, direct.end, kHome, direct, 0, up->token});
    drag->releaseSlotPending();
    const std::vector<SimQuartzRecord> sent = posts();
    // Only two posts here: the session tap first, then the app, and none to the owner.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].tap, QuartzEventTap::session);
    EXPECT_EQ(sent[1].pid, direct.appPID);
    // The session up is expected at y 1, not at the end's y 17, while x stays 300.
    EXPECT_EQ(sent[0].event.location, (Point{300, 1}));
    EXPECT_EQ(sent[0].event.field(QuartzEventField::field102), 5);
    EXPECT_EQ(sent[0].event.field(QuartzEventField::field103), 6);
    // The shield is checked only after the loop runs idle, so its hiding may be queued work.
    runUntilIdle();
    EXPECT_FALSE(shield->panel()->window().isVisible());
}

TEST_F(DragSlotTest, AButtonCountsOnlyAfterTheSlackAndAnUntrustworthyAgeCountsAsAChange) {
    build(26);
    // buttonChanged counts only button events that come after since plus the slack, which is 30 ms
    // here.
    const Instant since = now();
    advance(milliseconds(20));
    world->click(Point{700, 500});
    EXPECT_FALSE(drag->buttonChanged(since, 0.03));  // within the slack, whatever happened
    advance(milliseconds(20));
    EXPECT_FALSE(drag->buttonChanged(since, 0.03));  // the click came before since + slack
    // This click is 40 ms after since, past the 30 ms slack, so it counts once time moves on.
    world->click(Point{700, 500});
    advance(milliseconds(1));
    EXPECT_TRUE(drag->buttonChanged(since, 0.03));
    // An injected HID age of -1 or NaN cannot place the last event. Within the 5 ms slack the
    // answer is still false, and after it the answer is a change.
    for (double age : {-1.0, std::numeric_limits<double>::quiet_NaN()}) {
        const Instant later = now();
        world->setHIDAgeFault(age);
        EXPECT_FALSE(drag->buttonChanged(later, 0.005));
        advance(milliseconds(10));
        EXPECT_TRUE(drag->buttonChanged(later, 0.005)) << age;
    }
}

}  // namespace drag_slot_test
}  // namespace
}  // namespace ombrix
