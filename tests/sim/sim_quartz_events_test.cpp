// Synthetic Quartz events on the simulated Mac: the HID tap acts as hardware, the session tap and
// process posts leave the HID state alone, and the pointer, the cursor and event creation answer as
// their switches say.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/event_monitors.h"
#include "platform/hid_state.h"
#include "platform/quartz_events.h"
#include "sim/sim_record_history.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_quartz_events_test {

// tagged stamps this into each event's sourceUserData, so an event a monitor sees can be matched
// back to the posts made here.
constexpr int64_t kTag = 0x4F587364;

class SimQuartzEventsTest : public testing::WorldTest {
protected:
    void SetUp() override {
        world = build(testing::WorldBuilder()
                          .version(26, 1)
                          .display(1440, 900)
                          .app(testing::AppBuilder("com.example.weather", "Weather")
                                   .item(testing::ItemBuilder().autosaveName("weather")))
                          .app(testing::AppBuilder("com.example.notes", "Notes")
                                   .item(testing::ItemBuilder().autosaveName("notes"))));
        platform = world->platform();
        events = platform.quartzEvents;
        // Lets both apps' status items be placed before any test reads their frames or order.
        runUntilIdle();
    }

    // Looks an item up by autosave name in a fresh screen snapshot; an unknown name gives a
    // default-constructed view rather than failing.
    SimStatusItemView item(const std::string& name) const {
        const SimScreenState screen = world->screen();
        auto it = std::find_if(screen.items.begin(), screen.items.end(),
                               [&](const SimStatusItemView& i) { return i.autosaveName == name; });
        return it == screen.items.end() ? SimStatusItemView{} : *it;
    }
    // Keeps only the two test items, in the order the screen lists them, so a reorder shows as a
    // swapped pair regardless of system items.
    std::vector<std::string> order() const {
        std::vector<std::string> names;
        for (const SimStatusItemView& i : world->screen().items) {
            if (i.autosaveName == "weather" || i.autosaveName == "notes") {
                names.push_back(i.autosaveName);
            }
        }
        return names;
    }
    // Builds the event through the platform's own factory, then overwrites its flags and stamps
    // kTag; the optional is dereferenced unchecked, so event creation must not be switched to fail
    // when this is called.
    QuartzEvent tagged(uint32_t type, Point at, uint64_t flags) {
        QuartzEvent event = *events->makeMouseEvent(QuartzEventSource::none, type, at);
        event.flags = flags;
        event.setField(QuartzEventField::sourceUserData, kTag);
        return event;
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<QuartzEvents> events;
};

TEST_F(SimQuartzEventsTest, ACommandPressAtTheHIDTapActsAsHardwareAndMovesTheIcon) {
    std::vector<Event> seen;
    auto monitor = platform.eventMonitors->addGlobalMonitor(kLeftMouseDownUpEvents,
                                                            [&](const Event& e) { seen.push_back(e); });
    const std::vector<std::string> before = order();
    ASSERT_EQ(before.size(), 2u);
    const SimStatusItemView left = item(before[0]), right = item(before[1]);
    // Posting at the HID tap updates the button state, the pointer and the last-event clock as
    // hardware would, and the global monitor receives the event with its tag intact.
    events->post(QuartzEventTap::hid, tagged(HIDEventType::leftMouseDown, right.frame.center(), 0x100000));
    runUntilIdle();
    EXPECT_TRUE(platform.hidState->buttonState(HIDMouseButton::left));
    EXPECT_EQ(platform.hidState->secondsSinceLastEventType(HIDEventType::leftMouseDown), 0);
    EXPECT_EQ(world->screen().pointer, right.frame.center());
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_TRUE(seen[0].quartz);
    EXPECT_EQ(seen[0].quartz->sourceUserData, kTag);
    // Dragging to the left item's left edge at y 12 and releasing there moves the right item ahead
    // of the left one, as the order check shows.
    events->post(QuartzEventTap::hid,
                 tagged(HIDEventType::leftMouseDragged, Point{left.frame.minX(), 12}, 0x100000));
    events->post(QuartzEventTap::hid,
                 tagged(HIDEventType::leftMouseUp, Point{left.frame.minX(), 12}, 0x100000));
    runUntilIdle();
    EXPECT_EQ(order(), (std::vector<std::string>{before[1], before[0]}));
    EXPECT_FALSE(platform.hidState->buttonState(HIDMouseButton::left));
    // Command stays down until a flags-changed event lets it go.
    EXPECT_EQ(platform.hidState->flagsState(), 0x100000u);
    // A keyboard event retyped to flagsChanged with empty flags is what clears the held flags
    // state; the button release alone left it set.
    QuartzEvent flags = *events->makeKeyboardEvent(QuartzEventSource::none, 55, false);
    flags.type = HIDEventType::flagsChanged;
    flags.flags = 0;
    events->post(QuartzEventTap::hid, flags);
    EXPECT_EQ(platform.hidState->flagsState(), 0u);
}

TEST_F(SimQuartzEventsTest, SessionTapAndProcessPostsLeaveTheHIDStateAlone) {
    // Five seconds pass first, so the last-event clock shows a gap that only a HID post would
    // reset.
    advance(std::chrono::seconds(5));
    const QuartzEvent down = tagged(HIDEventType::leftMouseDown, Point{300, 10}, 0x100000);
    events->post(QuartzEventTap::session, down);
    events->postToPid(*world->pidOf("com.example.weather"), down);
    EXPECT_FALSE(platform.hidState->buttonState(HIDMouseButton::left));
    EXPECT_GE(platform.hidState->secondsSinceLastEventType(HIDEventType::leftMouseDown), 5);
    EXPECT_EQ(platform.hidState->flagsState(), 0u);
    // Both posts are still recorded, one record per post, even though neither touched the HID
    // state.
    EXPECT_EQ(world->quartzRecords().size(), 2u);
}

TEST_F(SimQuartzEventsTest, TheRecordOfPostsKeepsTheLatestOnesInOrder) {
    // As many posts as a long run makes: the record keeps the latest, oldest first, and no more.
    const size_t posts = 3 * kSimRecordsKept + 5;
    for (size_t i = 0; i < posts; ++i) {
        events->post(QuartzEventTap::session,
                     tagged(HIDEventType::mouseMoved, Point{static_cast<double>(i % 1000), 10}, i));
    }
    const std::vector<SimQuartzRecord> records = world->quartzRecords();
    // The record may hold anywhere from kSimRecordsKept up to just under twice that, so trimming
    // may happen in batches.
    ASSERT_GE(records.size(), kSimRecordsKept);
    EXPECT_LT(records.size(), 2 * kSimRecordsKept);
    // With n records kept, record i must carry post number posts - n + i; the last one therefore
    // carries posts - 1.
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].event.flags, posts - records.size() + i) << i;
    }
}

TEST_F(SimQuartzEventsTest, PointerWarpCursorAndCreationFollowTheirSwitches) {
    events->warpPointer(Point{40, 300});
    // makeEvent reports the warped location, and warping alone leaves the mouse and cursor
    // unassociated.
    EXPECT_EQ(events->makeEvent()->location, (Point{40, 300}));
    EXPECT_FALSE(world->isMouseAssociated());
    events->associateMouseAndCursor(true);
    EXPECT_TRUE(world->isMouseAssociated());
    world->setPointerUnreadable(true);
    // An unreadable pointer makes makeEvent fail, while mouse events given an explicit point are
    // still made; the creation-fails switch then stops those and keyboard events too.
    EXPECT_FALSE(events->makeEvent());
    EXPECT_TRUE(events->makeMouseEvent(QuartzEventSource::none, HIDEventType::mouseMoved, Point{}));
    world->setEventCreationFails(true);
    EXPECT_FALSE(events->makeMouseEvent(QuartzEventSource::none, HIDEventType::mouseMoved, Point{}));
    EXPECT_FALSE(events->makeKeyboardEvent(QuartzEventSource::none, 55, false));
    // The cursor hides only once the connection may set it in the background; hides are counted.
    EXPECT_FALSE(events->hideCursor());
    world->setCursorSettableInBackground(true);
    EXPECT_TRUE(events->hideCursor());
    EXPECT_TRUE(events->hideCursor());
    EXPECT_TRUE(events->showCursor());
    // Two hides and one show leave a depth of one: hides nest rather than toggle.
    EXPECT_EQ(world->cursorHideDepth(), 1);
}

}  // namespace sim_quartz_events_test
}  // namespace
}  // namespace ombrix
