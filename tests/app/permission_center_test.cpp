/*
 * Tests PermissionCenter and the PermissionReadGate behind it. The gate runs at most one
 * permission read at a time, owes at most one more, and applies a reading only if its serial is
 * newer than the last one applied. CountingPermissions wraps the simulated Mac's permissions so
 * tests can count screen-capture reads and script their answers. The fixture builds every center
 * over that wrapper. The center tests cover polling intervals, watchers, observers, the two
 * prompts, and readings that come back late or out of order.
 */
#include "app/permission_center.h"

#include <deque>
#include <functional>

#include <gtest/gtest.h>

#include "support/observer_checks.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace permission_center_test {

// The simulated Mac's permissions, counting the screen-capture reads; a script, when given, answers the
// next reads instead.
class CountingPermissions final : public Permissions {
public:
    explicit CountingPermissions(std::shared_ptr<Permissions> inner) : inner_(std::move(inner)) {}
    // Every call counts, scripted or not. Scripted answers are used front first, and once the
    // script is empty the calls go to the inner permissions.
    bool preflightScreenCaptureAccess() const override {
        ++reads;
        if (!script.empty()) {
            bool next = script.front();
            script.pop_front();
            return next;
        }
        return inner_->preflightScreenCaptureAccess();
    }
    bool requestScreenCaptureAccess() override { return inner_->requestScreenCaptureAccess(); }
    bool preflightPostEventAccess() const override { return inner_->preflightPostEventAccess(); }
    bool requestPostEventAccess() override { return inner_->requestPostEventAccess(); }

    // mutable because the counting read is a const override.
    mutable int reads = 0;
    mutable std::deque<bool> script;

private:
    std::shared_ptr<Permissions> inner_;
};

class PermissionCenterTest : public testing::WorldTest {
protected:
    void makeCenter(const testing::WorldBuilder& builder = testing::WorldBuilder()) {
        world = build(builder);
        Platform platform = world->platform();
        permissions = std::make_shared<CountingPermissions>(platform.permissions);
        // The center is given the counting wrapper in place of the platform's own permissions, so
        // all of its screen-capture reads pass through the counter.
        services = {platform.accessibility, permissions, platform.workspace};
        defaults = platform.standardDefaults;
        center = PermissionCenter::make(services, defaults);
        // Reset after make(), so reads done while the center is being built do not count.
        permissions->reads = 0;
    }

    // Reads made within `duration` from now.
    int readsWithin(Duration duration) {
        int before = permissions->reads;
        // Moves simulated time forward, which runs any polls that fall due within it.
        advance(duration);
        return permissions->reads - before;
    }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<CountingPermissions> permissions;
    PermissionCenter::Services services;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<PermissionCenter> center;
};

TEST(PermissionReadGate, AtMostOneReadRunsAndOneMoreIsOwed) {
    PermissionReadGate gate;
    // The first request gets serial 1. The ten requests made while it runs return nothing, and
    // together they leave only one owed read, not ten.
    EXPECT_EQ(gate.requestRead(), std::optional<uint64_t>(1));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(gate.requestRead(), std::nullopt);
    }
    // Finishing read 1 applies it and hands back serial 2 for the owed read. Finishing 2 applies
    // it and leaves nothing to start.
    PermissionReadGate::Finish first = gate.finish(1);
    EXPECT_TRUE(first.apply);
    EXPECT_EQ(first.next, std::optional<uint64_t>(2));
    PermissionReadGate::Finish second = gate.finish(2);
    EXPECT_TRUE(second.apply);
    EXPECT_EQ(second.next, std::nullopt);
    EXPECT_EQ(gate, (PermissionReadGate{std::nullopt, false, 2, 2}));
    // A serial older than the last applied one is never applied.
    EXPECT_FALSE(gate.finish(1).apply) << "an older reading is not applied";
}

TEST_F(PermissionCenterTest, StartsFromTheSystemsStateAndTheStoredPromptFlag) {
    makeCenter(testing::WorldBuilder().untrusted());
    EXPECT_FALSE(center->isAccessibilityTrusted());
    // untrusted() affects only Accessibility, so screen capture is still granted.
    EXPECT_TRUE(center->isScreenCaptureGranted());
    EXPECT_FALSE(center->hasPromptedForScreenCapture());
    defaults->set(PermissionCenter::kPromptedForScreenCaptureKey, PropertyListValue(true));
    // A new center reads the stored prompt flag from defaults when it is made.
    EXPECT_TRUE(PermissionCenter::make(services, defaults)->hasPromptedForScreenCapture());
}

TEST_F(PermissionCenterTest, ABurstOfRequestsCostsTwoReads) {
    makeCenter();
    // Request 1 starts a read, and the other ten fold into one owed read, so 2 reads in all.
    for (int i = 0; i < 11; ++i) {
        center->requestRead();
    }
    runUntilIdle();
    EXPECT_EQ(permissions->reads, 2);
    EXPECT_EQ(center->gate(), (PermissionReadGate{std::nullopt, false, 2, 2}));
}

TEST_F(PermissionCenterTest, RefreshedWaitsForAReadThatStartedAfterIt) {
    makeCenter();
    permissions->script = {false, true};
    center->requestRead();  // reads false
    std::optional<PermissionReading> answer;
    // Asked while read 1 (false) is running, refreshed is answered by read 2, which returns the
    // scripted true.
    spawn(center->refreshed(), [&](PermissionReading reading) { answer = reading; });
    runUntilIdle();
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->screenCapture) << "answered by the read after the running one";
    EXPECT_EQ(center->gate().lastApplied, 2u);
}

TEST_F(PermissionCenterTest, AnOlderReadingIsDroppedButStillAnswersItsWaiters) {
    makeCenter(testing::WorldBuilder().untrusted());
    // Each request runs to completion, so serials 1 to 3 are all applied.
    for (int i = 0; i < 3; ++i) {
        center->requestRead();
        runUntilIdle();
    }
    std::optional<PermissionReading> answer;
    spawn(center->refreshed(), [&](PermissionReading reading) { answer = reading; });
    runUntilIdle();  // the waiter asked after serial 3 and is answered by read 4
    ASSERT_TRUE(answer);

    answer.reset();
    spawn(center->refreshed(), [&](PermissionReading reading) { answer = reading; });
    runUntilIdle();
    ASSERT_TRUE(answer);
    uint64_t last = center->gate().lastApplied;

    // Readings are {accessibility, screen capture}. The reading with serial last+2 is applied, and
    // the one with last+1 then comes too late.
    center->apply({true, false}, last + 2);
    EXPECT_TRUE(center->isAccessibilityTrusted());
    center->apply({false, true}, last + 1);
    EXPECT_TRUE(center->isAccessibilityTrusted()) << "the older reading is not applied";
    EXPECT_FALSE(center->isScreenCaptureGranted());
}

TEST_F(PermissionCenterTest, GainingAccessibilityTellsTheControllerOnceAndRelaxesThePollAtOnce) {
    makeCenter(testing::WorldBuilder().untrusted());
    std::vector<bool> changes;
    Subscription observation =
        center->addAccessibilityObserver([&](bool trusted) { changes.push_back(trusted); });
    // Starting to poll reads once at once, which runUntilIdle completes.
    center->startPolling();
    runUntilIdle();
    EXPECT_EQ(readsWithin(seconds(3)), 1) << "every 3 s while Accessibility is missing";

    // The next 3 s poll sees the change and calls the observer once. The relaxed 30 s interval
    // then starts at that read, so nothing is read for 29.9 s and one read comes at 30 s.
    world->setAccessibilityTrusted(true);
    EXPECT_EQ(readsWithin(seconds(3)), 1);
    EXPECT_EQ(changes, std::vector<bool>{true});
    EXPECT_TRUE(center->isAccessibilityTrusted());
    EXPECT_EQ(readsWithin(seconds(29.9)), 0);
    EXPECT_EQ(readsWithin(seconds(0.1)), 1);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(PermissionCenterTest, EveryAccessibilityObserverHearsUntilItsSubscriptionIsDropped) {
    makeCenter(testing::WorldBuilder().untrusted());
    center->startPolling();
    runUntilIdle();
    bool trusted = false;
    // Each change flips trust and waits out the relaxed interval. That wait also covers the 3 s
    // interval, so a poll sees every flip whichever state the center is in.
    testing::expectObserversHearUntilDropped(
        "accessibility",
        [this](std::function<void()> heard) {
            return center->addAccessibilityObserver([heard](bool) { heard(); });
        },
        [&] {
            trusted = !trusted;
            world->setAccessibilityTrusted(trusted);
            advance(PermissionCenter::kRelaxedPollInterval);
        });
}

TEST_F(PermissionCenterTest, AWatcherReadsAtOnceAndPollsEveryThreeSeconds) {
    makeCenter();
    center->startPolling();
    runUntilIdle();
    // Trusted and with no watcher, the center polls only every 30 s.
    EXPECT_EQ(readsWithin(seconds(29)), 0);

    center->setWatcher(PermissionCenter::Watcher::settings, true);
    runUntilIdle();
    // One read from startPolling and one made at once because of the new watcher.
    EXPECT_EQ(permissions->reads, 2) << "an immediate read";
    EXPECT_EQ(readsWithin(seconds(3)), 1);
    center->setWatcher(PermissionCenter::Watcher::onboarding, true);
    // With a watcher already set, adding another neither reads nor changes the interval.
    EXPECT_EQ(readsWithin(seconds(0)), 0) << "a second watcher changes nothing";

    center->setWatcher(PermissionCenter::Watcher::settings, false);
    center->setWatcher(PermissionCenter::Watcher::onboarding, false);
    // Once no watcher is left, the interval goes back to 30 s counted from that moment, with no
    // read made on leaving.
    EXPECT_EQ(readsWithin(seconds(29.9)), 0) << "the last watcher leaving reads nothing";
    EXPECT_EQ(readsWithin(seconds(0.1)), 1);
}

TEST_F(PermissionCenterTest, TheScreenRecordingPromptShowsOnceEverThenTheSettingsPaneOpens) {
    makeCenter();
    world->setScreenCaptureAllowed(false);
    // With capture denied, the first request shows the system prompt and stores the prompted flag
    // in defaults.
    spawn(center->requestScreenCapture());
    runUntilIdle();
    EXPECT_EQ(world->screenCapturePromptCount(), 1);
    EXPECT_TRUE(center->hasPromptedForScreenCapture());
    EXPECT_EQ(defaults->boolValue(PermissionCenter::kPromptedForScreenCaptureKey), std::optional<bool>(true));
    EXPECT_TRUE(world->openedURLs().empty());

    spawn(center->requestScreenCapture());
    runUntilIdle();
    // The new center reads the stored flag, so on this "relaunch" it too opens the settings pane.
    // The prompt count stays at 1.
    auto relaunched = PermissionCenter::make(services, defaults);
    spawn(relaunched->requestScreenCapture());
    runUntilIdle();
    EXPECT_EQ(world->openedURLs(),
              (std::vector<std::string>{PermissionCenter::kScreenCaptureSettingsAddress,
                                        PermissionCenter::kScreenCaptureSettingsAddress}));
    EXPECT_EQ(world->screenCapturePromptCount(), 1);
}

TEST_F(PermissionCenterTest, TheAccessibilityPromptShowsOncePerRunAndNothingWhenTrusted) {
    makeCenter();
    // Already trusted, so the request neither prompts nor opens settings.
    spawn(center->requestAccessibility());
    runUntilIdle();
    EXPECT_EQ(world->accessibilityPromptCount(), 0);
    EXPECT_TRUE(world->openedURLs().empty());

    world->setAccessibilityTrusted(false);
    spawn(center->requestAccessibility());
    runUntilIdle();
    EXPECT_EQ(world->accessibilityPromptCount(), 1);
    EXPECT_TRUE(center->hasPromptedForAccessibility());
    // The second request in the same run opens the Accessibility settings pane instead of
    // prompting again.
    spawn(center->requestAccessibility());
    runUntilIdle();
    EXPECT_EQ(world->openedURLs(), std::vector<std::string>{PermissionCenter::kAccessibilitySettingsAddress});
}

TEST_F(PermissionCenterTest, AReadComingBackAfterTheCenterIsGoneIsDropped) {
    makeCenter();
    // The center is released while its read may still be pending, and the read's completion must
    // be dropped once the center is gone.
    center->requestRead();
    center.reset();
    runUntilIdle();
    EXPECT_LE(permissions->reads, 1);
}

TEST_F(PermissionCenterTest, DiagnosticsReadEventPostingToo) {
    makeCenter();
    world->setPostEventAllowed(false);
    std::optional<PermissionCenter::DiagnosticReading> answer;
    // A static read that uses only the services. It returns the usual reading plus whether posting
    // events is allowed, without touching a center's state.
    spawn(PermissionCenter::readForDiagnostics(services),
          [&](PermissionCenter::DiagnosticReading reading) { answer = reading; });
    runUntilIdle();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->reading, (PermissionReading{true, true}));
    EXPECT_FALSE(answer->canPostEvents);
}

}  // namespace permission_center_test
}  // namespace
}  // namespace ombrix
