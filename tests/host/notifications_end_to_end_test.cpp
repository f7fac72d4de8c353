// A notification of a hidden app through the whole program: the person hides an app that shows itself in
// the menu bar on a notification; its Dock badge rises; the app is shown for its seconds (its own icon on
// macOS 27, a picture of it beside the chevron below) and hidden again.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/ombrix_main.h"
#include "config/preferences.h"
#include "menubar/os_version_flags.h"
#include "notifications/notification_revealer.h"
#include "support/log_capture.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace notifications_end_to_end_test {

constexpr const char* kBadger = "com.example.badger";
constexpr const char* kBadgerPath = "/Applications/Badger.app";
constexpr const char* kTallytime = "com.example.tallytime";

class NotificationsEndToEndTest : public testing::RuntimeTest {
protected:
    // The program launched in a Mac of `major` where the person hides Tallytime and Badger, a Dock app
    // with one icon, and chose to see Badger in the menu bar for 10 s on a notification.
    void launch(int major, bool screenRecording = false) {
        world = testing::WorldBuilder()
                    .version(major)
                    .display(1440, 900)
                    .app(testing::AppBuilder(kBadger, "Badger").regular().items(1))
                    .app(testing::AppBuilder(kTallytime, "Tallytime").items(1))
                    .build(runtime().home());
        world->setScreenCaptureAllowed(screenRecording);
        Preferences preferences(world->platform().standardDefaults, OSVersionFlags(world->version()));
        preferences.setHiddenOwnerIDs({kBadger, kTallytime});
        preferences.editPanelConfig([](PanelConfig& config) {
            BadgeSetting badge;
            badge.reaction = ReactionChoice::showInMenuBar;
            badge.revealSeconds = 10;
            config.appOverrides[kBadger].badge = badge;
        });
        delegate = OmbrixMain::start(world->platform());
        world->launchOwnApplication();
        advance(seconds(10));
        chevronWidth = ownChevronWidth();
    }

    const NotificationRevealer& revealer() const { return *delegate->process()->environment->revealer(); }

    // Badger as the person sees it: its own icon drawn in the bar (27), or the chevron's button widened
    // by a picture of it (below).
    bool badgerShows() const {
        for (const SimStatusItemView& item : world->screen().items) {
            if (major() >= 27 && item.ownerBundleIdentifier == kBadger) {
                return item.isOnScreen;
            }
            if (major() < 27 && item.isOwn && item.autosaveName == "OmbrixChevron") {
                return item.frame.width() > chevronWidth + 1;
            }
        }
        return false;
    }
    double ownChevronWidth() const {
        for (const SimStatusItemView& item : world->screen().items) {
            if (item.isOwn && item.autosaveName == "OmbrixChevron") {
                return item.frame.width();
            }
        }
        return 0;
    }
    int major() const { return static_cast<int>(world->version().major); }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<AppDelegate> delegate;
    double chevronWidth = 0;
    testing::LogCapture log{true};
};

TEST_F(NotificationsEndToEndTest, ABadgeOfAHiddenAppShowsItForItsTimeAndHidesItAgain) {
    for (const int major : {27, 26}) {
        SCOPED_TRACE(major);
        launch(major);
        ASSERT_FALSE(badgerShows()) << log.text();
        world->setDockBadge(kBadgerPath, "1");
        const Instant raised = runtime().clock().now();
        std::optional<double> shownAfter;
        while (!shownAfter && runtime().clock().now() - raised < seconds(20)) {
            advance(milliseconds(10));
            if (revealer().counts().shown == 1) {
                shownAfter = toSeconds(runtime().clock().now() - raised);
            }
        }
        ASSERT_TRUE(shownAfter) << log.text();
        EXPECT_TRUE(badgerShows()) << log.text();
        EXPECT_TRUE(log.logged("notification #1: shown"));
        // Its 10 s, then two steps without a hold, then hidden again.
        advance(seconds(15));
        EXPECT_TRUE(log.logged("notification #1: ended, its time is over"));
        EXPECT_FALSE(badgerShows()) << log.text();
        EXPECT_TRUE(revealer().showings().empty());
        delegate.reset();
        world.reset();
        log.clear();
    }
}

TEST_F(NotificationsEndToEndTest, AnAppShownForANotificationIsPicturedForThePanelOnMacOS27) {
    launch(27, true);
    world->setDockBadge(kBadgerPath, "1");
    advance(seconds(8));
    ASSERT_EQ(revealer().counts().shown, 1) << log.text();
    EXPECT_TRUE(log.logged("capture (for a notification)")) << log.text();
}

}  // namespace notifications_end_to_end_test
}  // namespace
}  // namespace ombrix
