// The move to Applications on the simulated Mac: the relaunch script and its arguments, the order of the
// steps, the failures that stop the move and those it goes past, and the script as the shell runs it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/launch_at_login.h"
#include "settings/move_and_relaunch.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace move_and_relaunch_test {

// The program's own bundle starts in Downloads, outside Applications; kCopy is both where
// CopyingOutside copies to and where the tests look for the result.
constexpr const char* kDownloadsBundle = "/Users/person/Downloads/Ombrix.app";
constexpr const char* kCopy = "/Applications/Ombrix.app";

// The application's copy into /Applications as the validator makes it: refused when something is there.
class CopyingOutside final : public SettingsOutside {
public:
    explicit CopyingOutside(Platform platform) : platform_(std::move(platform)) {}
    // The remaining overrides do nothing or answer false; only the copier takes part in the move.
    void setPermissionWatcher(bool) override {}
    void requestPermissionRead() override {}
    bool editKeyEquivalent(const Event&) override { return false; }
    bool isAllowedLocation() const override { return false; }
    bool isImageChooserOpen() const override { return false; }
    void cancelImageChooser() override {}
    // The returned function holds its own copy of the Platform object, so it does not depend on
    // this object's lifetime.
    std::function<ApplicationsCopy()> applicationsCopier() const override {
        return [platform = platform_]() -> ApplicationsCopy {
            // The destination is checked before copying, so an existing item is reported and never
            // copied over.
            if (platform.fileManager->fileExists(kCopy)) {
                return {std::nullopt,
                        "“Ombrix.app” already exists in the Applications folder. Remove or "
                        "replace it in Finder, then try again."};
            }
            // copyItem returns an error only on failure; its description becomes the reason the
            // move reports.
            if (std::optional<FileError> failed =
                    platform.fileManager->copyItem(platform.bundles->mainBundle().bundlePath, kCopy)) {
                return {std::nullopt, failed->description};
            }
            // Success carries the new path and an empty message; a failure carries no path.
            return {kCopy, {}};
        };
    }

private:
    Platform platform_;
};

class MoveAndRelaunchTest : public testing::WorldTest {
protected:
    // Each call builds a fresh world on version 27.0 with the bundle at bundlePath. The copier and
    // LaunchAtLogin are wired to that world's platform, so they share its login items and
    // defaults. Loops call it again to start each case clean.
    void make(std::string bundlePath = kDownloadsBundle, testing::WorldBuilder builder = {}) {
        world = build(builder.version(27, 0).ownBundlePath(std::move(bundlePath)));
        platform = world->platform();
        outside = std::make_shared<CopyingOutside>(platform);
        launchAtLogin = LaunchAtLogin::make({platform.loginItems, platform.standardDefaults, outside});
    }

    // Runs the move to its end; the reason it failed, if it did.
    std::optional<std::string> move() {
        // The outer optional stays empty if the task never finishes; the inner one is the failure
        // reason, empty on success.
        std::optional<std::optional<std::string>> result;
        // The lambda captures nothing, so the coroutine uses only its parameters: services by
        // value, and the result by reference into this frame.
        spawn([](MoveAndRelaunch::Services services,
                 std::optional<std::optional<std::string>>& out) -> Task<void> {
            out = co_await MoveAndRelaunch::perform(std::move(services));
        }(MoveAndRelaunch::Services{platform, launchAtLogin, outside}, result));
        runUntilIdle();
        EXPECT_TRUE(result.has_value());
        // A move that did not finish fails the EXPECT above and is also returned as a failure, so
        // callers expecting success fail too.
        return result ? *result : std::optional<std::string>("did not end");
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<CopyingOutside> outside;
    std::shared_ptr<LaunchAtLogin> launchAtLogin;
};

// The script's exact length and line count are fixed here. Six line feeds and no final one give
// seven lines, so any edit to the script must update both numbers.
TEST(RelaunchScriptTest, SevenLinesOf139CharactersWithoutAFinalLineFeed) {
    const std::string script = MoveAndRelaunch::kRelaunchScript;
    EXPECT_EQ(script.size(), 139u);
    EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 6);
    EXPECT_NE(script.back(), '\n');
}

// The script is passed after -c and "sh" fills $0, so the pid becomes $1 and the path $2. Spaces,
// quotes, $( ) and the apostrophe then reach the script as plain data and are never parsed as
// shell code.
TEST_F(MoveAndRelaunchTest, APathWithSpacesAndQuotesIsOneArgumentNeverPartOfTheScript) {
    make();
    const std::string path = "/Applications/Om brix \"new\" $(rm -rf ~)'s.app";
    // An empty result means the child process was launched.
    ASSERT_FALSE(MoveAndRelaunch::startRelaunch(*platform.childProcesses, 4321, path));
    const std::vector<SimChildLaunch> launches = world->childLaunches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].spec.executable, "/bin/sh");
    EXPECT_EQ(launches[0].spec.arguments,
              (std::vector<std::string>{"-c", MoveAndRelaunch::kRelaunchScript, "sh", "4321", path}));

    // A failed launch comes back as its message.
    world->setChildLaunchFailure("launch path not accessible");
    EXPECT_EQ(MoveAndRelaunch::startRelaunch(*platform.childProcesses, 4321, path),
              "launch path not accessible");
}

TEST_F(MoveAndRelaunchTest, TheCopyRunsOffTheMainThreadThenTheLoginItemTheScriptTheTrashAndTheQuit) {
    make();
    world->setLoginItemStatus(LoginItemStatus::enabled);
    world->setExtendedAttribute(kDownloadsBundle, "com.apple.quarantine");
    // The copy takes two simulated seconds. The timer is due after one second, inside the copy; an
    // unregister count of 0 at that moment shows the copy did not block the main loop and that
    // unregistering came after it.
    world->setCopyTime(seconds(2));
    // A timer due during the copy fires before the move goes on.
    std::optional<int> unregistersWhenTimerFired;
    TimerHandle timer = Runtime::current().mainLoop().schedule(
        seconds(1), [&] { unregistersWhenTimerFired = world->loginItemRecord().unregisters; });
    // The pid is read before the move, because the process ends during it.
    const pid_t pid = world->ownPID();

    EXPECT_EQ(move(), std::nullopt);
    EXPECT_EQ(unregistersWhenTimerFired, 0);
    EXPECT_EQ(world->loginItemRecord().unregisters, 1);
    EXPECT_EQ(platform.standardDefaults->boolValue(LaunchAtLogin::kRegisterAfterMoveKey), true);
    ASSERT_EQ(world->childLaunches().size(), 1u);
    // Arguments are "-c", script, "sh", pid, path, so index 3 is the pid of the process the script
    // waits on.
    EXPECT_EQ(world->childLaunches()[0].spec.arguments[3], std::to_string(pid));
    EXPECT_EQ(world->trashedItems(), (std::vector<std::string>{kDownloadsBundle}));
    // The old process ended; once the script opened the copy, that is the program's new process.
    EXPECT_TRUE(world->ownProcessEnded() || world->takeOwnOpenedAgain());

    // Once the old process is gone the script opens the copy, at its first probe.
    const std::vector<SimAppOpen> opens = world->appOpens();
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].path, kCopy);
    EXPECT_TRUE(opens[0].pid.has_value());
    EXPECT_EQ(world->childLaunches()[0].outcome, SimChildLaunch::Outcome::opened);
    // One probe means the old process was already gone when the script first checked.
    EXPECT_EQ(world->childLaunches()[0].probes, 1);
}

// Only the first two cases fail before the copy exists, and only they stop the move. A script that
// cannot launch, or a Trash that refuses, is gone past. In the first case the copy is shown in
// Finder so the user can open it.
TEST_F(MoveAndRelaunchTest, FailuresStopTheMoveOnlyBeforeTheCopyExists) {
    const struct {
        const char* what;
        std::function<void(SimWorld&)> arrange;
        bool moves;
        std::vector<std::vector<std::string>> revealed;
    } cases[] = {
        {"something in the way",
         [](SimWorld& w) {
             w.placeItem(kCopy);
             w.setLoginItemStatus(LoginItemStatus::enabled);
         },
         false,
         {}},
        {"no copy", [](SimWorld& w) { w.setCopyFailure(28); }, false, {}},
        {"no script",
         [](SimWorld& w) { w.setChildLaunchFailure("launch path not accessible"); },
         true,
         {{kCopy}}},
        {"no Trash", [](SimWorld& w) { w.setTrashFails(true); }, true, {}},
    };
    for (const auto& c : cases) {
        make();
        c.arrange(*world);
        const std::optional<std::string> failure = move();
        EXPECT_EQ(!failure.has_value(), c.moves) << c.what;
        EXPECT_EQ(world->ownProcessEnded() || world->takeOwnOpenedAgain(), c.moves) << c.what;
        EXPECT_EQ(world->revealedInFinder(), c.revealed) << c.what;
        // A stopped move leaves every later step undone: no unregister, no script and nothing
        // trashed.
        if (!c.moves) {
            EXPECT_EQ(world->loginItemRecord().unregisters, 0) << c.what;
            EXPECT_TRUE(world->childLaunches().empty()) << c.what;
            EXPECT_TRUE(world->trashedItems().empty()) << c.what;
        }
    }
    // The copier's refusal text reaches the caller of the move word for word.
    make();
    world->placeItem(kCopy);
    EXPECT_EQ(move(),
              "“Ombrix.app” already exists in the Applications folder. Remove or replace it in Finder, "
              "then try again.");
}

TEST_F(MoveAndRelaunchTest, ACopyThatCouldNotStopBeingTheLoginItemStillGoesToTheTrash) {
    // Left registered in Downloads it would open at login beside the moved copy; from the Trash it does
    // not open at all.
    make();
    world->setLoginItemStatus(LoginItemStatus::enabled);
    // Here the simulated unregister is refused with "Operation not permitted".
    world->setLoginItemSwitches(SimLoginItemSwitches{std::nullopt, "Operation not permitted", false});
    EXPECT_EQ(move(), std::nullopt);
    // The unregister is tried once, is not retried, and does not stop the move.
    EXPECT_EQ(world->loginItemRecord().unregisters, 1);
    // The moved copy registers itself as the login item at its first launch.
    EXPECT_EQ(platform.standardDefaults->boolValue(LaunchAtLogin::kRegisterAfterMoveKey), true);
    EXPECT_EQ(world->trashedItems(), (std::vector<std::string>{kDownloadsBundle}));
    // The bundle in Downloads is gone, so it cannot open at login.
    EXPECT_FALSE(platform.fileManager->fileExists(kDownloadsBundle));
    ASSERT_EQ(world->childLaunches().size(), 1u);
    EXPECT_TRUE(world->ownProcessEnded() || world->takeOwnOpenedAgain());
    ASSERT_EQ(world->appOpens().size(), 1u);
    EXPECT_EQ(world->appOpens()[0].path, kCopy);
}

TEST_F(MoveAndRelaunchTest, ATranslocatedCopyStaysWhereItIs) {
    make(
        "/private/var/folders/zz/sim0000/T/AppTranslocation/4F2A9C1E-7B3D-4E8A-9F01-2C6D5B8A7E43/d/"
        "Ombrix.app");
    // The text shown before the move depends on where the running copy is: a translocated copy is
    // left in place, while a copy in the user's Applications is trashed.
    EXPECT_EQ(MoveAndRelaunch::explanationText(InstallLocation::translocated),
              "Ombrix opens again from Applications. The copy you opened stays where it is, and you can "
              "delete it.");
    EXPECT_EQ(MoveAndRelaunch::explanationText(InstallLocation::userApplications),
              "Ombrix opens again from Applications, and this copy moves to the Trash.");
    EXPECT_EQ(move(), std::nullopt);
    // Nothing is trashed for a translocated copy, yet the copy in Applications still opens.
    EXPECT_TRUE(world->trashedItems().empty());
    // The old process ended; once the script opened the copy, that is the program's new process.
    EXPECT_TRUE(world->ownProcessEnded() || world->takeOwnOpenedAgain());
    EXPECT_EQ(world->appOpens().size(), 1u);
}

TEST_F(MoveAndRelaunchTest, TheScriptGivesUpAfter600ProbesWhileTheOldProcessRuns) {
    make();
    // The program's own process never ends here.
    ASSERT_FALSE(MoveAndRelaunch::startRelaunch(*platform.childProcesses, world->ownPID(), kCopy));
    advance(seconds(59));
    EXPECT_EQ(world->childLaunches()[0].outcome, SimChildLaunch::Outcome::probing);
    advance(seconds(2));
    EXPECT_EQ(world->childLaunches()[0].outcome, SimChildLaunch::Outcome::gaveUp);
    // The first probe plus 600 more: at 59 seconds the script is still probing, and by 61 seconds
    // it has given up. It never opens the copy.
    EXPECT_EQ(world->childLaunches()[0].probes, 601);
    EXPECT_TRUE(world->appOpens().empty());
}

}  // namespace move_and_relaunch_test
}  // namespace
}  // namespace ombrix
