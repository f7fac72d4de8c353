/*
 * Checks which owners NotificationMonitor watches and what watching sets up. Hiding owners gives
 * each newly hidden owner a BadgeTrack whose baseline runs five seconds, and starts the banner
 * watcher; owners that stay hidden keep their tracks. Settings that leave nothing to signal, lost
 * Accessibility, and a change in the running apps each alter watching or ask for a read. Times are
 * taken from the runtime's virtual clock, so deadlines compare exactly.
 */
#include "notifications/notification_monitor.h"

#include <gtest/gtest.h>

#include "monitor_fixture.h"
#include "notifications/moment.h"

namespace ombrix {
namespace {
namespace notification_monitor_test {

using namespace std::chrono_literals;
using testing::AppBuilder;
using testing::MonitorTest;

// Uptime of the runtime's virtual clock, so a baseline deadline can be compared with exact
// equality.
double uptimeNow() {
    return Moment::now(Runtime::current().clock()).uptime;
}

class MonitorWatchingTest : public MonitorTest {};

TEST_F(MonitorWatchingTest, HiddenOwnersGetFreshTracksAndStartTheBannerWatcher) {
    makeMonitor();
    start();
    // Started but with nothing hidden, the monitor neither watches nor starts its banner watcher.
    EXPECT_FALSE(monitor->isWatching());
    EXPECT_FALSE(monitor->banners().isStarted());

    hide({"com.example.mail", "com.example.notes"});
    EXPECT_TRUE(monitor->isWatching());
    EXPECT_TRUE(monitor->banners().isStarted());
    EXPECT_EQ(monitor->watched(), (std::set<std::string>{"com.example.mail", "com.example.notes"}));
    ASSERT_EQ(monitor->tracks().size(), 2u);
    // A new track's baseline lasts five seconds from the moment the owner became watched.
    EXPECT_EQ(monitor->tracks().at("com.example.mail").baselineUntil, uptimeNow() + 5);

    // One leaves and one joins later: only the newcomer starts afresh.
    advance(3s);
    // Notes' track is copied after 3 s and must come back identical, baseline deadline included,
    // while the newcomer Chat's deadline is 5 s from this later time.
    const BadgeTrack notes = monitor->tracks().at("com.example.notes");
    hide({"com.example.notes", "com.example.chat"});
    EXPECT_FALSE(monitor->tracks().contains("com.example.mail"));
    EXPECT_EQ(monitor->tracks().at("com.example.notes"), notes);
    EXPECT_EQ(monitor->tracks().at("com.example.chat").baselineUntil, uptimeNow() + 5);
}

TEST_F(MonitorWatchingTest, NothingToSignalStopsWatching) {
    const struct {
        const char* name;
        bool screenCapture;
        bool watches;
    } cases[] = {
        {"app icons in the panel: nothing signals", false, false},
        {"captured pictures: every hidden app is watched for its cell", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeMonitor();
        screenCapture.set(c.screenCapture);
        start();
        hide({"com.example.mail"});
        ASSERT_TRUE(monitor->isWatching());

        // With the chevron indicator and cell dots off, watching goes on only when screen capture
        // is granted.
        preferences->editNotificationSettings([](NotificationSettings& settings) {
            settings.indicator = ChevronIndicator::off;
            settings.showsCellDots = false;
        });
        runUntilIdle();
        EXPECT_EQ(monitor->isWatching(), c.watches);
        EXPECT_EQ(monitor->banners().isStarted(), c.watches);
        // States exist exactly while watching goes on.
        EXPECT_EQ(monitor->states().empty(), !c.watches);
    }
}

TEST_F(MonitorWatchingTest, LosingAccessibilityEmptiesEverythingUntilItComesBack) {
    makeMonitor();
    start();
    hide({"com.example.mail"});
    ASSERT_TRUE(monitor->isWatching());

    // Losing trust drops tracks, watched and counted owners and blanks the badge.
    setTrusted(false);
    EXPECT_FALSE(monitor->isWatching());
    EXPECT_TRUE(monitor->tracks().empty());
    EXPECT_TRUE(monitor->watched().empty());
    EXPECT_FALSE(monitor->isCounted("com.example.mail"));
    EXPECT_FALSE(monitor->banners().isStarted());
    EXPECT_EQ(monitor->presentation().badge, ChevronBadge::none());

    setTrusted(true);
    EXPECT_TRUE(monitor->isWatching());
    // Regaining trust starts a fresh five-second baseline instead of restoring the old track.
    EXPECT_EQ(monitor->tracks().at("com.example.mail").baselineUntil, uptimeNow() + 5);
}

TEST_F(MonitorWatchingTest, ChangedRunningAppsAskForAReadTwoAndAHalfSecondsLater) {
    // Late exists in the world but runs only once launched below.
    makeMonitor(threeApps().app(AppBuilder("com.example.late", "Late").regular().notRunning()));
    start();
    hide({"com.example.mail"});
    advance(5s);
    const int before = monitor->readRequests();

    ASSERT_TRUE(world->launch("com.example.late"));
    runUntilIdle();
    // The read request comes 2.5 s after the launch: none at 2.499 s, one at 2.5 s.
    advance(2499ms);
    EXPECT_EQ(monitor->readRequests(), before);
    advance(1ms);
    EXPECT_EQ(monitor->readRequests(), before + 1);
}

TEST_F(MonitorWatchingTest, CountedLookupsIgnoreLetterCaseAndDotsSwitchedOff) {
    makeMonitor();
    start();
    // Both spellings of Mail stay distinct IDs in the set, yet isCounted matches in any letter
    // case.
    hide({"com.example.Mail", "com.example.mail", "com.example.notes"});
    preferences->setShowsDot(false, "com.example.notes");
    runUntilIdle();
    EXPECT_TRUE(monitor->isCounted("COM.EXAMPLE.MAIL"));
    EXPECT_FALSE(monitor->isCounted("com.example.notes"));
    // Notes is hidden but its dot is off, so it is neither counted nor watched.
    EXPECT_EQ(monitor->watched(), (std::set<std::string>{"com.example.Mail", "com.example.mail"}));
}

}  // namespace notification_monitor_test
}  // namespace
}  // namespace ombrix
