/*
 * Tests the simulated platform pieces the program talks to. Status items are placed from stored
 * defaults and report Cocoa-coordinate frames, and the application delegate runs in order, with
 * the process's end removing its items. Signals go to observers or end the process by default.
 * Also covered: process probing, workspace listings, per-host preference domains, bundle lookups
 * and the OS version.
 */
#include <gtest/gtest.h>
#include <csignal>

#include "runtime/user_defaults.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;

class SimPlatformTest : public testing::RuntimeTest {
protected:
    // Builds on the runtime's home directory; by default with an empty builder.
    std::shared_ptr<SimWorld> build(const WorldBuilder& builder = WorldBuilder()) {
        return builder.build(runtime().home());
    }
};

TEST_F(SimPlatformTest, OwnStatusItemsTakeTheirPlaceFromTheProgramsDefaults) {
    auto world = build(
        WorldBuilder().version(26, 1).display(1440, 900).app(AppBuilder("com.example.a", "A").items(3)));
    Platform platform = world->platform();
    // The key is "NSStatusItem Preferred Position " followed by the autosave name the item is
    // given below.
    const std::string key = "NSStatusItem Preferred Position OmbrixChevron";
    // The program writes its default place before it names the item, as the chevron does. A's items
    // sit 174, 206 and 238 pt from the right end (their right edges): 190 goes between the first two.
    platform.standardDefaults->set(key, 190.0);

    // Before naming, the item is stored under the default name Item-0.
    auto item = platform.statusBar->statusItem(StatusItem::kVariableLength);
    ASSERT_TRUE(item && item->button());
    // A new unnamed item goes to the left end and gets a stored place under its default name.
    EXPECT_TRUE(platform.standardDefaults->real("NSStatusItem Preferred Position Item-0").has_value());
    item->setAutosaveName("OmbrixChevron");
    item->button()->setTitle("\u2016");

    SimStatusItemView view;
    for (const auto& v : world->screen().items) {
        if (v.isOwn) {
            view = v;
        }
    }
    EXPECT_TRUE(view.isOnScreen);
    EXPECT_EQ(view.autosaveName, "OmbrixChevron");
    // Left of the inset, the clock's 136 pt, Control Center's 32 pt and A's first item.
    EXPECT_DOUBLE_EQ(view.frame.maxX(), 1440 - 6 - 136 - 32 - 32);

    // The button's window frame is in Cocoa coordinates.
    auto frame = item->button()->windowFrame();
    ASSERT_TRUE(frame.has_value());
    // Flipping against the 900 pt display height turns the top-left screen frame into Cocoa's
    // bottom-left frame.
    EXPECT_EQ(*frame, flippedRect(view.frame, 900));
    EXPECT_EQ(item->button()->windowNumber(), view.windowNumber);

    // A length change keeps the right edge.
    item->setLength(100);
    // The right edge stays put, so the whole length change is taken on the left side.
    EXPECT_DOUBLE_EQ(item->button()->windowFrame()->maxX(), frame->maxX());
    EXPECT_DOUBLE_EQ(item->button()->windowFrame()->width(), 116);

    item->setVisible(false);
    // A hidden item has no window frame, and after removal its button reads as null.
    EXPECT_FALSE(item->button()->windowFrame().has_value());
    platform.statusBar->removeStatusItem(item);
    EXPECT_EQ(item->button(), nullptr);
}

// Records each delegate callback's name in the shared vector in the order it is called. The vector
// is held by reference, so it must outlive the delegate.
class RecordingDelegate : public ApplicationDelegate {
public:
    explicit RecordingDelegate(std::vector<std::string>& calls) : calls_(calls) {}
    void applicationDidFinishLaunching() override { calls_.push_back("did finish launching"); }
    TerminateReply applicationShouldTerminate() override {
        calls_.push_back("should terminate");
        // Whatever the test last stored in reply decides whether terminate() goes ahead.
        return reply;
    }
    void applicationWillTerminate() override { calls_.push_back("will terminate"); }
    // Always answers false.
    bool applicationShouldHandleReopen(bool) override {
        calls_.push_back("reopen");
        return false;
    }
    TerminateReply reply = TerminateReply::now;

private:
    std::vector<std::string>& calls_;
};

TEST_F(SimPlatformTest, TheApplicationCallsItsDelegateInOrderAndTheEndRemovesTheItems) {
    auto world = build();
    Platform platform = world->platform();
    std::vector<std::string> calls;
    auto delegate = std::make_shared<RecordingDelegate>(calls);
    platform.application->setDelegate(delegate);
    platform.application->setActivationPolicy(ActivationPolicy::accessory);
    Subscription willTerminate =
        platform.application->observeWillTerminate([&] { calls.push_back("notification"); });

    world->launchOwnApplication();
    // A second launch must not call applicationDidFinishLaunching again; the expected call list
    // holds it once.
    world->launchOwnApplication();  // once only
    world->reopenOwnApplication();
    // Created so the test can check that ending the process removes it and clears its button.
    auto item = platform.statusBar->statusItem(20);

    delegate->reply = TerminateReply::cancel;
    // With cancel the process keeps running; the delegate has still been asked, which is why
    // "should terminate" appears twice.
    platform.application->terminate();
    EXPECT_FALSE(world->ownProcessEnded());
    delegate->reply = TerminateReply::now;
    platform.application->terminate();
    EXPECT_TRUE(world->ownProcessEnded());
    // "will terminate" goes to the delegate before the observeWillTerminate callback runs.
    EXPECT_EQ(calls, (std::vector<std::string>{"did finish launching", "reopen", "should terminate",
                                               "should terminate", "will terminate", "notification"}));
    for (const auto& v : world->screen().items) {
        EXPECT_FALSE(v.isOwn);
    }
    EXPECT_EQ(item->button(), nullptr);
}

TEST_F(SimPlatformTest, SignalsReachTheirObserversOrEndTheProcess) {
    auto world = build();
    Platform platform = world->platform();
    std::vector<int> signals;
    {
        // Scoped to this block, so the observer is gone before the second signal is sent.
        Subscription s = platform.processes->observeSignal(SIGTERM, [&](int sig) { signals.push_back(sig); });
        world->sendSignal(world->ownPID(), SIGTERM);
        // Delivery waits for the main loop.
        EXPECT_TRUE(signals.empty());
        runUntilIdle();
        EXPECT_EQ(signals, std::vector<int>{SIGTERM});
        EXPECT_FALSE(world->ownProcessEnded());
    }
    // Nobody observes it any more: the default action ends the process.
    platform.statusBar->statusItem(20);
    world->sendSignal(world->ownPID(), SIGTERM);
    // With no observer the process ends at once, without running the loop.
    EXPECT_TRUE(world->ownProcessEnded());
    for (const auto& v : world->screen().items) {
        EXPECT_FALSE(v.isOwn);
    }
}

TEST_F(SimPlatformTest, TheProcessTableKnowsWhoRuns) {
    auto world = build(WorldBuilder().app(AppBuilder("com.example.a", "A").pid(777)));
    auto processes = world->platform().processes;
    EXPECT_EQ(processes->probe(777), ProcessProbe::alive);
    EXPECT_EQ(processes->probe(world->ownPID()), ProcessProbe::alive);
    // pid 151 is reported as a process the program may not signal, whereas pid 0 and a quit app
    // read as noSuchProcess.
    EXPECT_EQ(processes->probe(151), ProcessProbe::notPermitted);
    world->quit(777);
    EXPECT_EQ(processes->probe(777), ProcessProbe::noSuchProcess);
    EXPECT_EQ(processes->probe(0), ProcessProbe::noSuchProcess);
    EXPECT_EQ(processes->currentPID(), world->ownPID());
}

TEST_F(SimPlatformTest, WorkspaceListsAppsWithTheirFieldsAndSeveralOfOneIdentifier) {
    // Two apps share one bundle identifier at different paths, and a third has no identifier at
    // all.
    auto world =
        build(WorldBuilder()
                  .app(AppBuilder("com.example.twin", "Twin"))
                  .app(AppBuilder("com.example.twin", "Twin").path("/Applications/Other/Twin.app"))
                  .app(AppBuilder("", "Loose").noBundleIdentifier().path("/Users/x/Downloads/Loose.app")));
    auto workspace = world->platform().workspace;
    auto twins = workspace->runningApplications("com.example.twin");
    ASSERT_EQ(twins.size(), 2u);
    EXPECT_NE(twins[0]->processIdentifier(), twins[1]->processIdentifier());
    EXPECT_EQ(twins[1]->bundlePath(), "/Applications/Other/Twin.app");
    // With no path given, the executable path is the default bundle path followed by
    // Contents/MacOS and the app's name.
    EXPECT_EQ(twins[0]->executablePath(), "/Applications/Twin.app/Contents/MacOS/Twin");
    auto loose = workspace->runningApplication(*world->pidOf("Loose"));
    ASSERT_TRUE(loose);
    EXPECT_FALSE(loose->bundleIdentifier().has_value());
    // The app without a bundle identifier reads as accessory.
    EXPECT_EQ(loose->activationPolicy(), ActivationPolicy::accessory);
    // The front app owns the menu bar: Finder unless another was chosen.
    EXPECT_EQ(workspace->menuBarOwningApplication()->bundleIdentifier(), "com.apple.finder");
    // The window server is a process, not an application.
    for (const auto& app : workspace->runningApplications()) {
        // The same pid 151 that probes as notPermitted is never listed as an application.
        EXPECT_NE(app->processIdentifier(), 151);
    }
    EXPECT_TRUE(
        workspace->openURL("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));
    // Each URL passed to openURL is recorded by the world.
    EXPECT_EQ(world->openedURLs().size(), 1u);
}

TEST_F(SimPlatformTest, OtherDomainsReadByHost) {
    // Sound is set with the final flag true; the test reads it only under currentHost, whereas the
    // flagless value is read under anyHost.
    auto world = build(WorldBuilder()
                           .domainValue("com.apple.controlcenter", "Sound", int64_t{8}, true)
                           .domainValue("com.apple.controlcenter", "NSStatusItem VisibleCC Sound", false));
    auto domains = world->platform().preferencesDomains;
    ASSERT_TRUE(domains->synchronize("com.apple.controlcenter"));
    EXPECT_EQ(domains->copyValue("Sound", "com.apple.controlcenter", PreferencesHost::currentHost),
              PropertyListValue(int64_t{8}));
    EXPECT_FALSE(
        domains->copyValue("Sound", "com.apple.controlcenter", PreferencesHost::anyHost).has_value());
    EXPECT_EQ(domains->copyValue("NSStatusItem VisibleCC Sound", "com.apple.controlcenter",
                                 PreferencesHost::anyHost),
              PropertyListValue(false));
    // The world changes them as macOS does.
    world->setDomainValue("com.apple.controlcenter", "Sound", PropertyListValue(int64_t{2}), true);
    EXPECT_EQ(domains->copyValue("Sound", "com.apple.controlcenter", PreferencesHost::currentHost),
              PropertyListValue(int64_t{2}));
    // Setting nullopt removes the value, so the read comes back empty.
    world->setDomainValue("com.apple.controlcenter", "Sound", std::nullopt, true);
    EXPECT_FALSE(
        domains->copyValue("Sound", "com.apple.controlcenter", PreferencesHost::currentHost).has_value());
}

TEST_F(SimPlatformTest, BundlesAndVersion) {
    auto world = build(WorldBuilder().version(15, 6).app(AppBuilder("com.example.a", "A").notRunning()));
    Platform platform = world->platform();
    // A version given as 15, 6 reads back with patch 0.
    EXPECT_EQ(platform.operatingSystem->operatingSystemVersion(), (OSVersion{15, 6, 0}));
    BundleInfo main = platform.bundles->mainBundle();
    EXPECT_EQ(main.identifier(), "com.velmorn.ombrix");
    EXPECT_TRUE(main.shortVersion().has_value());
    auto a = platform.bundles->bundle("/Applications/A.app");
    ASSERT_TRUE(std::holds_alternative<BundleInfo>(a));
    EXPECT_EQ(std::get<BundleInfo>(a).identifier(), "com.example.a");
    // A path with no bundle yields BundleError::notFound instead of a BundleInfo.
    EXPECT_EQ(std::get<BundleError>(platform.bundles->bundle("/Applications/None.app")),
              BundleError::notFound);
}

}  // namespace
}  // namespace ombrix
