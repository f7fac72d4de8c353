// The hand-off from the panel to Settings: how long a request waits, and the caption shown when the
// app's row is gone, with its timer, its click monitor and what VoiceOver hears.
#include "personalise/app_editor_handoff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "personalise/app_editor_handoff_missing_section.h"
#include "platform/windows.h"
#include "sim/sim_world.h"
#include "support/log_capture.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace app_editor_handoff_test {

using testing::WorldBuilder;
using Focus = SettingsHandoff::Focus;

// The display height, also used to flip a rectangle's vertical axis when a window is made.
constexpr double kScreenHeight = 800;

// The two-second window is inclusive: a request exactly 2 s old is taken, but one 2001 ms old is
// dropped and logged once at info level.
TEST(AppEditorHandoffRequestTest, ARequestIsTakenOnceWithinTwoSeconds) {
    const struct {
        const char* name;
        Duration wait;
        bool taken;
    } cases[] = {
        {"at once", Duration{0}, true},
        {"exactly 2 s later", seconds(2), true},
        {"1 ms after that", seconds(2) + milliseconds(1), false},
    };
    for (const auto& c : cases) {
        // A new runtime, log and handoff for each case, so each virtual clock starts from zero.
        testing::TestRuntime runtime;
        testing::LogCapture log;
        AppEditorHandoff handoff;
        handoff.request("com.example.mail", "Mail", Focus::icon);
        runtime.advance(c.wait);
        // Taking a request empties the slot whether the request is returned or dropped as too old.
        const std::optional<SettingsHandoff::Request> taken = handoff.takeRequest();
        EXPECT_EQ(taken.has_value(), c.taken) << c.name;
        EXPECT_FALSE(handoff.pending()) << c.name << ": the slot is empty either way";
        EXPECT_EQ(handoff.takeRequest(), std::nullopt) << c.name;
        const std::vector<LogEntry> lines = log.entries("settings");
        if (c.taken) {
            EXPECT_TRUE(lines.empty()) << c.name;
        } else {
            ASSERT_EQ(lines.size(), 1u) << c.name;
            EXPECT_EQ(lines[0].message, "handoff: a request 2001 ms old was dropped");
            EXPECT_EQ(lines[0].level, LogLevel::info);
        }
    }
}

// A second request replaces the first, and the serial rises by one per request.
TEST(AppEditorHandoffRequestTest, TheLaterOfTwoRequestsIsTakenAndTheSerialRisesByTwo) {
    testing::TestRuntime runtime;
    AppEditorHandoff handoff;
    const int64_t before = handoff.serial();
    handoff.request("com.example.mail", "Mail", Focus::icon);
    handoff.request("com.example.maps", "Maps", Focus::name);
    EXPECT_EQ(handoff.serial(), before + 2);
    const std::optional<SettingsHandoff::Request> taken = handoff.takeRequest();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->ownerID, "com.example.maps");
    EXPECT_EQ(taken->appName, "Maps");
    EXPECT_EQ(taken->focus, Focus::name);
}

TEST(AppEditorHandoffTest, ARequestWaitsTwoSecondsAndIsTakenOnce) {
    // A local subclass used only to make the protected advance callable here.
    struct Fixture : testing::RuntimeTest {
        void TestBody() override {}
        using testing::RuntimeTest::advance;
    } f;
    AppEditorHandoff handoff;
    handoff.request("a", "A", SettingsHandoff::Focus::icon);
    handoff.request("b", "B", SettingsHandoff::Focus::name);
    // A new handoff's serial starts at 0, so two requests bring it to 2.
    EXPECT_EQ(handoff.serial(), 2);
    // Exactly two seconds is still inside the window, so the request is still pending.
    f.advance(seconds(2));
    ASSERT_TRUE(handoff.pending());
    EXPECT_EQ(handoff.takeRequest()->ownerID, "b");
    EXPECT_EQ(handoff.takeRequest(), std::nullopt);
    handoff.request("c", "C", SettingsHandoff::Focus::icon);
    // 2.1 s is past the window, so this request is dropped when taken.
    f.advance(seconds(2.1));
    EXPECT_EQ(handoff.takeRequest(), std::nullopt);
    EXPECT_FALSE(handoff.pending());
}

class MissingCaptionTest : public testing::WorldTest {
protected:
    void SetUp() override {
        world = build(WorldBuilder().display(1000, kScreenHeight));
        platform = world->platform();
        runUntilIdle();
    }

    void show(const std::string& name) {
        handoff().showMissing(name, *platform.eventMonitors, platform.announcements.get());
    }
    AppEditorHandoff& handoff() { return *programHandoff; }

    // A window of the program's at a window-server rectangle, recording the events it receives.
    std::shared_ptr<Window> ownWindow(const Rect& global) {
        auto window = platform.windows->makeWindow(
            Rect(global.minX(), kScreenHeight - global.maxY(), global.width(), global.height()), 0);
        window->setEventHandler([this](const Event& event) { received.push_back(event.type); });
        window->orderFront();
        runUntilIdle();
        return window;
    }

    // Counts the observers' notifications of the caption's name.
    int notificationsDuring(const std::function<void()>& action) {
        // Shared: a tracking that never fires outlives this call.
        auto notified = std::make_shared<int>(0);
        // The tracking reads missingAppName and fires only when that value changes.
        withObservationTracking([this] { (void)handoff().missingAppName(); }, [notified] { ++*notified; });
        action();
        return *notified;
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<AppEditorHandoff> programHandoff = std::make_shared<AppEditorHandoff>();
    std::vector<EventType> received;
};

// Each show restarts a four-second timer from that call: the caption shown again at 3 s is still
// up at 3 + 3.999 = 6.999 s and is gone at 7 s. A single click monitor is kept while shown and
// removed on hide.
TEST_F(MissingCaptionTest, ASecondCaptionRenamesItRestartsTheTimerAndKeepsOneMonitor) {
    const size_t monitorsBefore = world->eventMonitorCount();
    show("Mail");
    EXPECT_EQ(handoff().missingAppName(), "Mail");
    EXPECT_EQ(world->eventMonitorCount(), monitorsBefore + 1);
    advance(seconds(3));
    runUntilIdle();
    show("Maps");
    EXPECT_EQ(handoff().missingAppName(), "Maps");
    EXPECT_EQ(world->eventMonitorCount(), monitorsBefore + 1) << "one click monitor ever";
    advance(seconds(3.999));
    runUntilIdle();
    EXPECT_EQ(handoff().missingAppName(), "Maps") << "6.999 s after the first call";
    advance(milliseconds(1));
    runUntilIdle();
    EXPECT_EQ(handoff().missingAppName(), std::nullopt) << "7 s after the first, 4 s after the second";
    EXPECT_EQ(world->eventMonitorCount(), monitorsBefore) << "no click is watched once it hides";

    // One announcement per show, in order, each at priority 90.
    const std::vector<SimAnnouncementRecord> spoken = world->announcements();
    ASSERT_EQ(spoken.size(), 2u);
    EXPECT_EQ(spoken[0].text, "Mail is no longer in this list.");
    EXPECT_EQ(spoken[1].text, "Maps is no longer in this list.");
    for (const SimAnnouncementRecord& record : spoken) {
        EXPECT_EQ(static_cast<int>(record.priority), 90);
    }
}

// For each button, a press inside the program's window dismisses the caption and removes the
// monitor while still delivering the mouse-down to the window.
TEST_F(MissingCaptionTest, AClickHidesTheCaptionAndStillReachesTheWindow) {
    for (const SimMouseButton button : {SimMouseButton::left, SimMouseButton::right}) {
        received.clear();
        const size_t monitorsBefore = world->eventMonitorCount();
        // The point (400, 350) is the middle of this 200 × 100 window at (300, 300).
        auto window = ownWindow(Rect(300, 300, 200, 100));
        show("Mail");
        world->click(Point{400, 350}, button);
        runUntilIdle();
        EXPECT_EQ(handoff().missingAppName(), std::nullopt);
        EXPECT_EQ(world->eventMonitorCount(), monitorsBefore);
        EXPECT_NE(std::find(received.begin(), received.end(), mouseDownType(button)), received.end())
            << "the press still reaches the row under it";
    }
}

// Observers hear of a dismissal only when a caption was actually showing: 0 with none, 1 after a
// show, then 0 again.
TEST_F(MissingCaptionTest, DismissingWithNoCaptionTellsNoObserver) {
    EXPECT_EQ(notificationsDuring([this] { handoff().dismissMissing(); }), 0);
    show("Mail");
    EXPECT_EQ(notificationsDuring([this] { handoff().dismissMissing(); }), 1);
    EXPECT_EQ(notificationsDuring([this] { handoff().dismissMissing(); }), 0);
}

TEST_F(MissingCaptionTest, TheSectionShowsOnlyWhileACaptionDoes) {
    // The section is hosted at 480 × 120 and read back through the harness.
    ui::ViewHarness harness(AppEditorHandoffMissingSection{programHandoff}, {.size = {480, 120}});
    EXPECT_FALSE(harness.findText("Mail is no longer in this list."));
    show("Mail");
    runUntilIdle();
    // update re-renders the harness after the runtime has settled; without it the old tree would
    // still be searched.
    harness.update();
    EXPECT_TRUE(harness.findText("Mail is no longer in this list."));
    // find, unlike findText, locates the message as an element, showing that the sentence is
    // exposed as one item.
    EXPECT_TRUE(harness.find("Mail is no longer in this list.")) << "one element for VoiceOver";
    handoff().dismissMissing();
    runUntilIdle();
    harness.update();
    EXPECT_FALSE(harness.findText("Mail is no longer in this list."));
}

// Destroying the record removes its monitor at once. The steps after that have no expectation, so
// they only check that the timer's expiry at 5 s, past the 4 s timer, and a later click run
// through after the record is gone.
TEST_F(MissingCaptionTest, TheRecordGoingAwayEndsItsTimerAndMonitor) {
    const size_t monitorsBefore = world->eventMonitorCount();
    auto own = std::make_unique<AppEditorHandoff>();
    // The call is made with no announcer, since only the monitor and timer matter here.
    own->showMissing("Mail", *platform.eventMonitors, nullptr);
    own.reset();
    EXPECT_EQ(world->eventMonitorCount(), monitorsBefore);
    advance(seconds(5));
    runUntilIdle();
    world->click(Point{400, 350});
    runUntilIdle();
}

}  // namespace app_editor_handoff_test
}  // namespace
}  // namespace ombrix
