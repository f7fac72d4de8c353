/*
 * Tests check the simulated workspace that a WorldBuilder world exposes through its platform: its
 * app listing, URL and Finder requests, app opening, launch and quit notices, terminate refusal,
 * power sources, session and wake notices, and bundle lookup by identifier. Each test builds a
 * world, acts through the platform's services or through world hooks such as launch, quit,
 * refuseURL and switchUserAway, and then reads what the world recorded. Callbacks and observations
 * run only when runUntilIdle drains the runtime, so tests check state both before and after that
 * call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/login_session.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_workspace_test {

using testing::AppBuilder;
using testing::WorldBuilder;

// The fixture adds nothing of its own; build, runUntilIdle and runtime come from WorldTest.
class SimWorkspaceTest : public testing::WorldTest {};

TEST_F(SimWorkspaceTest, WorkspaceListsAppsWithTheirFieldsAndSeveralOfOneIdentifier) {
    // Two apps share one identifier but sit at different paths, and a third has no bundle
    // identifier at all, so lookup by identifier must return a list and lookup by pid must handle
    // a missing identifier.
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
    // The first twin was given no path, so this checks the default bundle location and the
    // executable path derived from it under Contents/MacOS.
    EXPECT_EQ(twins[0]->executablePath(), "/Applications/Twin.app/Contents/MacOS/Twin");
    auto loose = workspace->runningApplication(*world->pidOf("Loose"));
    ASSERT_TRUE(loose);
    EXPECT_FALSE(loose->bundleIdentifier().has_value());
    // The loose app was built without .regular(), and this checks that it reports the accessory
    // policy.
    EXPECT_EQ(loose->activationPolicy(), ActivationPolicy::accessory);
    // The front app owns the menu bar: Finder unless another was chosen.
    EXPECT_EQ(workspace->menuBarOwningApplication()->bundleIdentifier(), "com.apple.finder");
    // The window server is a process, not an application.
    for (const auto& app : workspace->runningApplications()) {
        EXPECT_NE(app->processIdentifier(), 151);
    }
    EXPECT_TRUE(
        workspace->openURL("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));
    // The URL was not refused, so openURL returns true and the world records exactly one request.
    EXPECT_EQ(world->openedURLs().size(), 1u);
}

TEST_F(SimWorkspaceTest, RefusedURLsAndFinderSelectionsAreRecorded) {
    auto world = build(WorldBuilder());
    auto workspace = world->platform().workspace;
    world->refuseURL("x-apple.systempreferences:com.apple.BluetoothSettings");
    EXPECT_FALSE(workspace->openURL("x-apple.systempreferences:com.apple.BluetoothSettings"));
    // openURL returns false for a URL passed to refuseURL, yet the request still counts in
    // openedURLs.
    EXPECT_EQ(world->openedURLs().size(), 1u) << "a refused URL is still recorded as asked";
    // An empty selection is turned down and does not show up in revealedInFinder; only the later
    // call with one path is recorded.
    EXPECT_FALSE(workspace->activateFileViewerSelecting({}));
    EXPECT_TRUE(workspace->activateFileViewerSelecting({"/Applications/Mail.app"}));
    EXPECT_EQ(world->revealedInFinder(), (std::vector<std::vector<std::string>>{{"/Applications/Mail.app"}}));
}

TEST_F(SimWorkspaceTest, OpeningAnAppLaunchesItOrBringsTheRunningCopyForwardAndASwitchRefuses) {
    auto world = build(WorldBuilder()
                           .app(AppBuilder("com.example.later", "Later").regular().notRunning())
                           .app(AppBuilder("com.example.running", "Running").regular())
                           .app(AppBuilder("com.example.refused", "Refused").notRunning()));
    auto workspace = world->platform().workspace;
    // The refusal is registered with a trailing slash while the case below opens the path without
    // one, so the expected failure relies on the world treating both spellings as the same path.
    world->refuseAppOpen("/Applications/Refused.app/");
    struct Case {
        std::string path;
        bool opens;
    };
    const Case cases[] = {{"/Applications/Later.app", true},
                          {"/Applications/Running.app", true},
                          {"/Applications/Refused.app", false},
                          {"/Applications/Missing.app", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::optional<Workspace::OpenedApplication> answer;
        // The offsets strip the 14-character "/Applications/" prefix and the 4-character ".app"
        // suffix (14 + 4 = 18), so "/Applications/Later.app" gives "Later". It reads the pid
        // before opening so a running copy can be compared afterwards; for Later, Refused and
        // Missing it is empty.
        const std::optional<pid_t> before = world->pidOf(c.path.substr(14, c.path.size() - 18));
        workspace->openApplication(c.path, Workspace::OpenConfiguration{true, false},
                                   [&answer](Workspace::OpenedApplication opened) { answer = opened; });
        // The completion is queued on the runtime and never runs inside openApplication, so answer
        // stays empty until runUntilIdle.
        EXPECT_FALSE(answer) << "never inside the call";
        runUntilIdle();
        ASSERT_TRUE(answer);
        // Exactly one of application and error is set: success gives an application, refusal or a
        // missing bundle gives an error.
        EXPECT_EQ(answer->application != nullptr, c.opens);
        EXPECT_EQ(answer->error.has_value(), !c.opens);
        if (c.opens) {
            EXPECT_EQ(workspace->menuBarOwningApplication(), answer->application) << "it comes to the front";
            if (before) {
                EXPECT_EQ(answer->application->processIdentifier(), *before)
                    << "a running copy counts as opened";
            }
        }
        // Every attempt is logged, including refused and missing paths, and each log entry reports
        // addsToRecentItems as false.
        EXPECT_EQ(world->appOpens().back().path, c.path);
        EXPECT_FALSE(world->appOpens().back().addsToRecentItems);
    }
    // A refused open launched nothing, so the app that was not running still has no pid.
    EXPECT_FALSE(world->pidOf("Refused"));
}

TEST_F(SimWorkspaceTest, TheRunningListObservationFiresOnLaunchAndQuit) {
    auto world = build(WorldBuilder().app(AppBuilder("com.example.later", "Later").notRunning()));
    Platform platform = world->platform();
    int changes = 0;
    std::vector<std::pair<WorkspaceNotification, pid_t>> notes;
    Subscription list = platform.workspace->observeRunningApplications([&] { ++changes; });
    auto note = [&](WorkspaceNotification n, RunningApplicationRef app) {
        notes.emplace_back(n, app ? app->processIdentifier() : 0);
    };
    Subscription launched = platform.workspace->observe(WorkspaceNotification::didLaunchApplication, note);
    Subscription ended = platform.workspace->observe(WorkspaceNotification::didTerminateApplication, note);

    auto pid = world->launch("Later");
    ASSERT_TRUE(pid.has_value());
    // Observers run only when the runtime drains, so the count stays zero right after launch
    // returns.
    EXPECT_EQ(changes, 0) << "delivered inline";
    runUntilIdle();
    EXPECT_EQ(changes, 1);
    auto running = platform.workspace->runningApplication(*pid);
    ASSERT_TRUE(running);
    EXPECT_EQ(running->bundleIdentifier(), "com.example.later");
    // The launch date is the runtime clock at launch, and nothing advances that clock before the
    // read.
    EXPECT_EQ(running->launchDate(), runtime().date());

    world->quit(*pid);
    runUntilIdle();
    EXPECT_EQ(changes, 2);
    // The object handed out earlier now reads as terminated; the workspace no longer lists it.
    EXPECT_TRUE(running->isTerminated());
    EXPECT_FALSE(platform.workspace->runningApplication(*pid));
    EXPECT_EQ(notes, (std::vector<std::pair<WorkspaceNotification, pid_t>>{
                         {WorkspaceNotification::didLaunchApplication, *pid},
                         {WorkspaceNotification::didTerminateApplication, *pid}}));

    // A change posted before the observation ended is not delivered after it.
    world->launch("Later");
    list.cancel();
    runUntilIdle();
    EXPECT_EQ(changes, 2);
}

TEST_F(SimWorkspaceTest, AnAppMayRefuseATerminateButNotAForcedOneAndItsPidForgetsTheRefusal) {
    auto world = build(WorldBuilder().app(AppBuilder("com.example.notes", "Notes").pid(700)));
    Platform platform = world->platform();
    ASSERT_TRUE(world->setRefusesTerminate(700, true));
    EXPECT_FALSE(platform.workspace->terminate(700));
    EXPECT_TRUE(world->pidOf("Notes").has_value());
    // A forced terminate ignores the refusal and ends the process, which removes its name from
    // pidOf.
    EXPECT_TRUE(platform.workspace->forceTerminate(700));
    EXPECT_FALSE(world->pidOf("Notes").has_value());
    EXPECT_FALSE(world->setRefusesTerminate(700, true));  // nothing runs there

    // Another process that gets the pid answers a terminate again.
    SimAppSpec other;
    other.bundleIdentifier = "com.example.other";
    other.name = "Other";
    other.pid = 700;
    // The spec asks for pid 700 again and gets it, and the refusal set for the earlier process
    // does not carry over.
    ASSERT_EQ(world->launch(other), 700);
    EXPECT_TRUE(platform.workspace->terminate(700));
}

TEST_F(SimWorkspaceTest, PowerSourcesListALaptopsBatteryNoneOnADesktopOrNothingWhenUnreadable) {
    auto world = build(WorldBuilder());
    Platform platform = world->platform();
    // A default world has no internal battery, so the list is present but empty, not absent.
    EXPECT_EQ(platform.powerSources->sourceTypes(), PowerSources::SourceTypes{});
    world->setHasInternalBattery(true);
    EXPECT_EQ(platform.powerSources->sourceTypes(),
              PowerSources::SourceTypes{std::string(PowerSources::kInternalBatteryType)});
    // Passing nullopt makes sourceTypes return nullopt, which means the list could not be read, as
    // distinct from an empty list.
    world->setPowerSources(std::nullopt);
    EXPECT_EQ(platform.powerSources->sourceTypes(), std::nullopt);
}

TEST_F(SimWorkspaceTest, SwitchingUsersAndWakingPostInOrderAndMoveTheConsole) {
    auto world = build();
    Platform platform = world->platform();
    std::vector<std::pair<WorkspaceNotification, bool>> heard;
    auto note = [&](WorkspaceNotification notification, RunningApplicationRef) {
        // The console state is read while each notice is delivered, so each entry records the
        // session as it stood at that moment.
        const auto dictionary = platform.loginSession->copyCurrentDictionary()->asDictionary();
        heard.emplace_back(notification, *dictionary->at(LoginSessionKey::onConsole).asBool());
    };
    std::vector<Subscription> tokens;
    for (WorkspaceNotification n :
         {WorkspaceNotification::sessionDidResignActive, WorkspaceNotification::sessionDidBecomeActive,
          WorkspaceNotification::didWake, WorkspaceNotification::screensDidWake}) {
        tokens.push_back(platform.workspace->observe(n, note));
    }
    world->switchUserAway();
    runUntilIdle();
    // Switching back and waking are queued before one drain, and the expected list shows they are
    // delivered in the order they were posted.
    world->switchUserBack();
    world->wakeFromSleep();
    runUntilIdle();
    const std::vector<std::pair<WorkspaceNotification, bool>> expected{
        {WorkspaceNotification::sessionDidResignActive, false},
        {WorkspaceNotification::sessionDidBecomeActive, true},
        {WorkspaceNotification::didWake, true},
        {WorkspaceNotification::screensDidWake, true},
    };
    EXPECT_EQ(heard, expected);
}

TEST_F(SimWorkspaceTest, ApplicationPathsListEveryAppOnTheDiskWithTheIdentifier) {
    auto world =
        build(WorldBuilder()
                  .app(AppBuilder("com.example.twin", "Twin").path("/Applications/Z/Twin.app"))
                  .app(AppBuilder("com.example.twin", "Twin").notRunning())
                  .appBundle("/Users/Shared/Copy.app", "com.example.twin")
                  .appBundle("/Applications/NoInfo.app", "com.example.twin", SimInfoListState::missing)
                  .appBundle("/Applications/Garbled.app", "com.example.twin", SimInfoListState::unreadable)
                  .appBundle("/Applications/Other.app", "com.example.other"));
    Platform platform = world->platform();
    const std::vector<std::string> twins = {"/Applications/Twin.app", "/Applications/Z/Twin.app",
                                            "/Users/Shared/Copy.app"};
    struct Case {
        const char* identifier;
        std::vector<std::string> paths;
    };
    // Matching ignores case, bundles whose info list is missing or unreadable are left out, the
    // Finder from the base world is found, and an unknown or empty identifier gives an empty list.
    // Results come back sorted: "/Applications/Twin.app" sorts before "/Applications/Z/Twin.app",
    // and "/Users/..." sorts last.
    const Case cases[] = {
        {"com.example.twin", twins},
        {"COM.Example.Twin", twins},
        {"com.example.other", {"/Applications/Other.app"}},
        {"com.apple.finder", {"/System/Library/CoreServices/Finder.app"}},
        {"com.example.nonesuch", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform.workspace->applicationPaths(c.identifier), c.paths) << c.identifier;
    }

    // A copy lies on the disk beside the original; an app moved to the Trash lies there instead.
    ASSERT_EQ(platform.fileManager->copyItem("/Applications/Twin.app", "/Applications/Twin 2.app"),
              std::nullopt);
    auto trashed = platform.fileManager->trashItem("/Applications/Z/Twin.app");
    // On success trashItem holds the item's new path as a string; that path is not known in
    // advance, so the expected list is sorted at run time and not written in order.
    ASSERT_TRUE(std::holds_alternative<std::string>(trashed));
    const std::vector<std::string> moved = {"/Applications/Twin 2.app", "/Applications/Twin.app",
                                            std::get<std::string>(trashed), "/Users/Shared/Copy.app"};
    std::vector<std::string> sorted = moved;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(platform.workspace->applicationPaths("com.example.twin"), sorted);
    // The folder it left no longer lists it.
    auto left = platform.fileSystem->contentsOfDirectory("/Applications/Z");
    ASSERT_TRUE(left.has_value());
    // The Z folder held only the trashed twin, so it is left empty.
    EXPECT_TRUE(left->empty());
}

}  // namespace sim_workspace_test
}  // namespace
}  // namespace ombrix
