// The system's alerts on the simulated Mac: the update framework's windows for a check the person starts,
// and the privacy prompts, each drawn and answered by a click on its button.
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/software_update.h"
#include "sim/compositor.h"
#include "sim/sim_alert_layout.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_alerts_test {

using testing::WorldBuilder;

// Fixture for the alert tests; each test or case assigns `world` with `build`, and both helpers
// read the screen through it.
class SimAlertsTest : public testing::WorldTest {
protected:
    // The front-most alert on screen, if any.
    std::optional<SimWindowView> alert() {
        // Walks the windows in the order `screen()` lists them and returns a copy of the first one
        // whose `alert` is set. It returns nullopt when no window carries an alert, which is how
        // the tests check that an answered window is gone.
        for (const SimWindowView& window : world->screen().windows) {
            if (window.alert) {
                return window;
            }
        }
        return std::nullopt;
    }

    // How many pixels of the alert's frame differ from the same place with no alert drawn.
    int pixelsDrawn(const Image& with, const Image& without, const Rect& frame) {
        // A pixel counts when the summed red, green and blue differences exceed 48; alpha is
        // ignored. For example, (0,0,0) against (20,20,20) sums to 60 and counts, while (10,10,10)
        // sums to 30 and does not. Frame edges are truncated to ints, with the min edge included
        // and the max edge excluded.
        int count = 0;
        for (int y = static_cast<int>(frame.minY()); y < static_cast<int>(frame.maxY()); ++y) {
            for (int x = static_cast<int>(frame.minX()); x < static_cast<int>(frame.maxX()); ++x) {
                const Rgba8 a = with.pixel(x, y);
                const Rgba8 b = without.pixel(x, y);
                count += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 48 ? 1 : 0;
            }
        }
        return count;
    }

    // Shared so that `alert()` and the test body see the same world; it is replaced by each new
    // `build`.
    std::shared_ptr<SimWorld> world;
};

// Satisfies both delegate interfaces with fixed answers: no channels, no relaunch, empty
// callbacks, false from `shouldHandleShowingScheduledUpdate`, and true only from
// `supportsGentleScheduledUpdateReminders`.
class NoDelegate : public UpdaterDelegate, public UpdateUserDriverDelegate {
public:
    std::set<std::string> allowedChannels() override { return {}; }
    void willInstallUpdate(const UpdateItem&) override {}
    bool shouldRelaunchApplication() override { return false; }
    void willRelaunchApplication() override {}
    void updateCycleAborted(const UpdateCycleError&) override {}
    bool supportsGentleScheduledUpdateReminders() override { return true; }
    bool shouldHandleShowingScheduledUpdate(const UpdateItem&) override { return false; }
    void willHandleShowingUpdate(bool, const UpdateItem&) override {}
    void didReceiveUserAttention(const UpdateItem&) override {}
    void willFinishUpdateSession() override {}
};

// A check the person starts shows the framework's window while it reads the feed, then what it found: an
// update, that the program is up to date, or an error; the window is drawn, and its button takes it down.
TEST_F(SimAlertsTest, ACheckShowsCheckingThenWhatItFoundUntilThePersonAnswers) {
    // `found` is the version a scheduled check must find first, or nullopt. `error` is the feed
    // error set for the check. `headline` and `buttons` are what the result window must show.
    struct Case {
        const char* name;
        std::optional<std::string> found;
        std::optional<std::string> error;
        const char* headline;
        std::vector<std::string> buttons;
    };
    const Case cases[] = {
        {"up to date", std::nullopt, std::nullopt, "You\u2019re up to date!", {"OK"}},
        {"an update",
         "2.1",
         std::nullopt,
         "A new version of Ombrix is available!",
         {"Install Update", "Remind Me Later", "Skip This Version"}},
        {"an error", std::nullopt, "The update feed could not be read.", "Update Error!", {"OK"}},
    };
    // Each case builds a fresh world, so no window or feed state from the previous case carries
    // over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world = build(WorldBuilder().ownUpdateEntries("https://updates.example.com/feed", "key"));
        const Platform platform = world->platform();
        auto delegate = std::make_shared<NoDelegate>();
        auto driver =
            platform.softwareUpdate->makeStandardUserDriver(platform.bundles->mainBundle(), delegate);
        auto updater = platform.softwareUpdate->makeUpdater(platform.bundles->mainBundle(),
                                                            platform.bundles->mainBundle(), driver, delegate);
        // `start` reports success as nullopt; any returned value fails the case before a check is
        // made.
        ASSERT_EQ(updater->start(), std::nullopt);
        if (c.found) {
            // Only the update case does this, and it must succeed before the person's check so the
            // feed has `c.found` to report.
            ASSERT_TRUE(world->findUpdateByScheduledCheck(*c.found));
        }
        // Set in every case, so nullopt explicitly leaves the check without an error.
        world->setUpdateCheckError(c.error);
        runUntilIdle();
        // Snapshot with no alert on screen; `pixelsDrawn` compares later frames against it.
        const Image before = Compositor().drawScreen(world->screen(), 1);

        // `runUntilIdle` does not advance the clock, so the check is still reading the feed and
        // the window is in its checking state.
        updater->checkForUpdates();
        runUntilIdle();
        std::optional<SimWindowView> checking = alert();
        ASSERT_TRUE(checking);
        EXPECT_EQ(checking->ownerPID, world->ownPID());
        EXPECT_EQ(checking->alert->headline, "Checking for updates\u2026");
        EXPECT_TRUE(checking->alert->showsProgress);
        // More than 200 changed pixels inside the window's bounds shows the alert is actually
        // drawn, not merely listed among the windows.
        EXPECT_GT(pixelsDrawn(Compositor().drawScreen(world->screen(), 1), before, checking->bounds), 200);

        // Two seconds is enough for the check to finish; the cancel test shows it is still
        // checking one second after a check starts.
        advance(seconds(2));
        std::optional<SimWindowView> result = alert();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->alert->headline, c.headline);
        EXPECT_EQ(result->alert->buttons, c.buttons);
        EXPECT_FALSE(result->alert->showsProgress);
        if (c.found) {
            // `find` returning 0 means the first message line begins with that text.
            EXPECT_EQ(result->alert->messageLines.front().find("Ombrix 2.1 is now available"), 0u);
        }
        // A click on the default button, where it is drawn, takes the window down.
        world->click(SimAlertLayout::buttonFrames(*result->alert, result->bounds).front().center());
        EXPECT_FALSE(alert());
    }
}

// A cancelled check shows no result afterwards, and a second check while one is running leaves a
// single alert window that follows the newer check's timing.
TEST_F(SimAlertsTest, CancelWhileCheckingShowsNothingMoreAndANewCheckReplacesTheWindow) {
    world = build(WorldBuilder().ownUpdateEntries("https://updates.example.com/feed", "key"));
    const Platform platform = world->platform();
    auto delegate = std::make_shared<NoDelegate>();
    auto driver = platform.softwareUpdate->makeStandardUserDriver(platform.bundles->mainBundle(), delegate);
    auto updater = platform.softwareUpdate->makeUpdater(platform.bundles->mainBundle(),
                                                        platform.bundles->mainBundle(), driver, delegate);
    ASSERT_EQ(updater->start(), std::nullopt);
    updater->checkForUpdates();
    // Asserting true shows the checking window was up and took the Cancel answer.
    ASSERT_TRUE(world->answerAlert("Cancel"));
    advance(seconds(2));
    // Even after the two seconds a check needs, nothing reappears once cancelled.
    EXPECT_FALSE(alert());

    updater->checkForUpdates();
    advance(seconds(1));
    updater->checkForUpdates();
    advance(seconds(1));
    // Counts every alert window rather than using `alert()`, which would only see the first, so a
    // duplicate window would be caught.
    size_t shown = 0;
    for (const SimWindowView& window : world->screen().windows) {
        shown += window.alert ? 1 : 0;
    }
    EXPECT_EQ(shown, 1u);
    EXPECT_TRUE(alert()->alert->showsProgress) << "the second check is still reading the feed";
    advance(seconds(1));
    EXPECT_EQ(alert()->alert->headline, "You\u2019re up to date!");
}

// The first request that may prompt shows the system's alert naming the program; a later request shows
// none. The prompt is recorded with the person's answer.
TEST_F(SimAlertsTest, APrivacyPromptShowsTheSystemsAlertOnceAndRecordsTheAnswer) {
    // `kind` is also the string the world records for the prompt, and `answer` names the button
    // clicked.
    struct Case {
        const char* kind;
        const char* headline;
        const char* answer;
    };
    const Case cases[] = {
        {"accessibility",
         "\u201COmbrix\u201D would like to control this computer using accessibility features.",
         "Open System Settings"},
        {"screenRecording", "\u201COmbrix\u201D would like to record this computer\u2019s screen and audio.",
         "Deny"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // An untrusted world with screen capture disallowed makes both requests return false and
        // eligible to prompt.
        world = build(WorldBuilder().untrusted());
        world->setScreenCaptureAllowed(false);
        const Platform platform = world->platform();
        const Image before = Compositor().drawScreen(world->screen(), 1);
        // Both requests are expected to return false even after an answer, including "Open System
        // Settings", so answering grants nothing here.
        const auto request = [&] {
            if (std::string(c.kind) == "accessibility") {
                EXPECT_FALSE(platform.accessibility->isProcessTrustedWithOptions(true));
            } else {
                EXPECT_FALSE(platform.permissions->requestScreenCaptureAccess());
            }
        };
        request();
        std::optional<SimWindowView> prompt = alert();
        ASSERT_TRUE(prompt);
        EXPECT_EQ(prompt->alert->headline, c.headline);
        EXPECT_EQ(prompt->alert->buttons, (std::vector<std::string>{"Open System Settings", "Deny"}));
        // The owner must be a process other than the program's own, unlike the update windows,
        // which belong to the program.
        EXPECT_NE(prompt->ownerPID, world->ownPID()) << "the system shows it, not the program";
        EXPECT_GT(pixelsDrawn(Compositor().drawScreen(world->screen(), 1), before, prompt->bounds), 200);
        // The record is made as the prompt appears, with its answer still nullopt until a button
        // is clicked.
        EXPECT_EQ(world->prompts(), (std::vector<SimPromptRecord>{{c.kind, std::nullopt}}));

        const std::vector<Rect> buttons = SimAlertLayout::buttonFrames(*prompt->alert, prompt->bounds);
        // Frames follow the button order checked above ("Open System Settings", then "Deny"), so
        // "Deny" is index 1.
        world->click(buttons[std::string(c.answer) == "Deny" ? 1 : 0].center());
        EXPECT_FALSE(alert());
        EXPECT_EQ(world->prompts(), (std::vector<SimPromptRecord>{{c.kind, c.answer}}));
        // The repeat request must neither show an alert nor add a record; the single record still
        // holds the first answer.
        request();
        EXPECT_FALSE(alert()) << "only the first request prompts";
        EXPECT_EQ(world->prompts().size(), 1u);
    }
}

}  // namespace sim_alerts_test
}  // namespace
}  // namespace ombrix
