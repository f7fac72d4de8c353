// Opening the app listed for an icon macOS never draws: which installed copy, the signature check, the
// launch, what is remembered, and a cancel around it.
#include <gtest/gtest.h>

#include "opener_fixture.h"
#include "opening/substitute_apps.h"

namespace ombrix {
namespace {
namespace item_opener_substitute_test {

using testing::AppBuilder;
using testing::HoldsTest;
using testing::kHeldApp;
using testing::Outcome;
using testing::OutcomeKind;
using testing::WorldBuilder;
using Action = ItemOpener::Action;

// Drives SubstituteApps::openInstead for an icon that is never drawn and whose owner lists another
// app to open in its place. The fixture builds a world with one held app and any number of copies
// of the listed app, each with its own path, signing team and running flag. It then wires a
// SubstituteApps to that world's platform services. The cases check which copy opens and that a
// secondary action never opens one. They also check that a failed open marks the listed app
// unusable and forgets its location, that a remembered location is rechecked before reuse, and how
// a cancel ends the run.
constexpr const char* kLauncherID = "com.setapp.DesktopClient.SetappLauncher";
constexpr const char* kSetappID = "com.setapp.DesktopClient";
constexpr const char* kSetappTeam = "MEHY5QF425";
constexpr const char* kCannotOpen =
    "The Setapp icon did not appear in the menu bar, even with every icon shown, so its menu cannot open.";
constexpr const char* kOpenedSetapp =
    "The Setapp icon did not appear in the menu bar, so Ombrix opened Setapp instead.";

// A copy of the listed app at `path`, signed as listed unless another team signed it.
struct SubstituteCopy {
    std::string path;
    // Defaults to the team the listed app is signed by, so a copy passes the signature check
    // unless a case names another team.
    std::string team = kSetappTeam;
    // A running copy is still opened through the workspace, as the third case of the first test
    // shows.
    bool running = false;
};

class SubstituteTest : public HoldsTest {
public:
    // Rebuilds the whole world on each call, so app opens, logs and remembered locations start
    // empty. Every copy shares the listed bundle and signing identifier and differs only by path,
    // team and running state. Copies are added in the order given, and that order is the workspace
    // order the search walks.
    void makeWith(const std::vector<SubstituteCopy>& copies) {
        WorldBuilder builder = WorldBuilder().display(1000, 800).app(
            AppBuilder("com.example.a", "A").pid(kHeldApp).agent().items(1));
        for (const SubstituteCopy& copy : copies) {
            AppBuilder app = AppBuilder(kSetappID, "Setapp").path(copy.path).signedBy(kSetappID, copy.team);
            if (!copy.running) {
                app.notRunning();
            }
            builder.app(app);
        }
        makeRun(27, builder);
        const Platform platform = world->platform();
        // SubstituteApps gets only the services set here, the OS version and the opener's reads,
        // so tests drive it apart from the opener.
        SubstituteApps::Services services(*osVersion);
        services.workspace = platform.workspace;
        services.screens = platform.screens;
        services.strategies = strategies;
        services.codeSignatures = platform.codeSignatures;
        services.fileSystem = platform.fileSystem;
        substitutes = std::make_shared<SubstituteApps>(services, reads());
    }
    // The launcher's icon as an attempt of an open that reached its end.
    OpenAttempt launcherAttempt(Action action = Action::primary) const {
        OpenAttempt attempt;
        attempt.item = catalogItem(kLauncherID, kHeldApp);
        attempt.action = action;
        attempt.label = kLauncherID;
        return attempt;
    }
    // Opens the listed app for the launcher's icon and runs the clock until it answered.
    OpenRunResult openInsteadNow(Action action = Action::primary, bool cancelAtOnce = false,
                                 std::optional<Duration> cancelAfter = std::nullopt) {
        attempt = launcherAttempt(action);
        // The callback keeps a share of this slot, so whatever the task answers lands where it is
        // read below.
        auto answer = std::make_shared<std::optional<OpenRunResult>>();
        TaskHandle handle = spawn(substitutes->openInstead(attempt, "Setapp", now()),
                                  [answer](OpenRunResult result) { *answer = std::move(result); });
        // A cancel before any clock advance ends the run before the search; one after cancelAfter
        // lands while the launch is under way.
        if (cancelAtOnce) {
            handle.cancel();
        }
        if (cancelAfter) {
            advance(*cancelAfter);
            handle.cancel();
        }
        // Two seconds covers the 500 ms launch time the cancel test sets.
        advance(seconds(2));
        EXPECT_TRUE(answer->has_value());
        // An empty result lets the case go on when no answer came; the expectation above has
        // already failed.
        return answer->value_or(OpenRunResult{});
    }
    // Paths of every app open the world saw since the last makeWith, in order.
    std::vector<std::string> openedPaths() const {
        std::vector<std::string> paths;
        for (const SimAppOpen& open : world->appOpens()) {
            paths.push_back(open.path);
        }
        return paths;
    }

    // Kept so tests can reuse or alter the attempt that the last openInsteadNow made.
    OpenAttempt attempt;
    // The opener's side of the listed apps by itself, over the opener's reads.
    std::shared_ptr<SubstituteApps> substitutes;
};

// Each case rebuilds the world with its own copies. In the second case the first copy in
// /Applications is signed by another team, so the one in /Applications/Utilities opens. Copies in
// the home folder's Applications or in Downloads never open. An empty log line skips the log
// check.
TEST_F(SubstituteTest, OnlyACopyInApplicationsSignedAsListedOpensInTheIconsPlace) {
    struct Case {
        const char* name;
        std::vector<SubstituteCopy> copies;
        Action action;
        std::string owner;
        Outcome outcome;
        std::vector<std::string> opened;
        std::string line;
    };
    const Case cases[] = {
        {"a copy signed as listed",
         {{"/Applications/Setapp.app"}},
         Action::primary,
         kLauncherID,
         Outcome::withText(OutcomeKind::openedApp, kOpenedSetapp),
         {"/Applications/Setapp.app"},
         "open com.setapp.DesktopClient.SetappLauncher: opened the app listed for it instead, 0 ms after the "
         "call"},
        {"the first copy in the workspace's order that passes",
         {{"/Applications/Setapp.app", "OTHERTEAM1"}, {"/Applications/Utilities/Setapp.app"}},
         Action::primary,
         kLauncherID,
         Outcome::withText(OutcomeKind::openedApp, kOpenedSetapp),
         {"/Applications/Utilities/Setapp.app"},
         ""},
        {"a copy already running",
         {{"/Applications/Setapp.app", kSetappTeam, true}},
         Action::primary,
         kLauncherID,
         Outcome::withText(OutcomeKind::openedApp, kOpenedSetapp),
         {"/Applications/Setapp.app"},
         ""},
        {"only in the person's own Applications folder",
         {{"~/Applications/Setapp.app"}},
         Action::primary,
         kLauncherID,
         Outcome::withText(OutcomeKind::cannotOpen, kCannotOpen),
         {},
         "open com.setapp.DesktopClient.SetappLauncher: the app to open instead is not installed in "
         "Applications "
         "or not signed as listed"},
        {"outside Applications",
         {{"/Users/person/Downloads/Setapp.app"}},
         Action::primary,
         kLauncherID,
         Outcome::withText(OutcomeKind::cannotOpen, kCannotOpen),
         {},
         ""},
        {"signed by another team",
         {{"/Applications/Setapp.app", "OTHERTEAM1"}},
         Action::primary,
         kLauncherID,
         Outcome::withText(OutcomeKind::cannotOpen, kCannotOpen),
         {},
         ""},
        {"a right click",
         {{"/Applications/Setapp.app"}},
         Action::secondary,
         kLauncherID,
         Outcome::withText(OutcomeKind::cannotOpen, kCannotOpen),
         {},
         "open com.setapp.DesktopClient.SetappLauncher: no app to open instead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeWith(c.copies);
        const OpenRunResult result = openInsteadNow(c.action);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_FALSE(result.hold);
        EXPECT_EQ(openedPaths(), c.opened);
        if (!c.line.empty()) {
            EXPECT_TRUE(logged(c.line));
        }
        const bool opened = c.outcome.kind == OutcomeKind::openedApp;
        // Only a failed primary open marks the listed app unusable; a right click fails without
        // marking it. A location is remembered only when a copy opened.
        EXPECT_EQ(substitutes->unusable().contains(kSetappID), !opened && c.action == Action::primary);
        EXPECT_EQ(substitutes->locations().contains(kSetappID), opened);
        // Every launch brings the app forward and keeps it out of Recent Items.
        for (const SimAppOpen& open : world->appOpens()) {
            EXPECT_TRUE(open.activates);
            EXPECT_FALSE(open.addsToRecentItems);
        }
    }
}

// The held app's own icon lists nothing to open instead, so the call answers cannot open even
// though a passing copy is installed.
TEST_F(SubstituteTest, AnOwnerWithNothingListedCannotOpen) {
    makeWith({{"/Applications/Setapp.app"}});
    attempt = launcherAttempt();
    attempt.item = catalogItem("com.example.a", kHeldApp);
    attempt.label = "com.example.a";
    auto answer = std::make_shared<std::optional<OpenRunResult>>();
    spawn(substitutes->openInstead(attempt, "A", now()),
          [answer](OpenRunResult result) { *answer = result; });
    advance(seconds(1));
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->outcome.kind, OutcomeKind::cannotOpen);
    EXPECT_TRUE(logged("open com.example.a: no app to open instead"));
}

// A first good open remembers the copy; then the app is quit and its launch refused. The second
// call fails, logs that the app did not open, marks it unusable and drops the remembered location.
TEST_F(SubstituteTest, ACopyThatDoesNotOpenIsForgottenAndMarkedUnusable) {
    makeWith({{"/Applications/Setapp.app"}});
    EXPECT_EQ(openInsteadNow().outcome.kind, OutcomeKind::openedApp);
    world->quit(kSetappID);
    world->refuseAppOpen("/Applications/Setapp.app");
    EXPECT_EQ(openInsteadNow().outcome, Outcome::withText(OutcomeKind::cannotOpen, kCannotOpen));
    EXPECT_TRUE(logged("open com.setapp.DesktopClient.SetappLauncher: the app to open instead did not open"));
    EXPECT_TRUE(substitutes->unusable().contains(kSetappID));
    EXPECT_FALSE(substitutes->locations().contains(kSetappID));
}

// The first search skips the copy under /Applications/A, which is signed by another team, and
// remembers /Applications/Setapp.app.
TEST_F(SubstituteTest, ARememberedCopyIsReusedWhileItStillPassesItsCheck) {
    makeWith({{"/Applications/A/Setapp.app", "OTHERTEAM1"}, {"/Applications/Setapp.app"}});
    EXPECT_EQ(openInsteadNow().outcome.kind, OutcomeKind::openedApp);
    // A search would now find the first copy.
    world->setBundleSignature("/Applications/A/Setapp.app",
                              SimSignatureSpec{true, kSetappID, kSetappTeam, true});
    world->quit(kSetappID);
    // Though the first copy now passes, this open reuses the remembered path, so both opens hit
    // /Applications/Setapp.app.
    EXPECT_EQ(openInsteadNow().outcome.kind, OutcomeKind::openedApp);
    EXPECT_EQ(openedPaths(),
              (std::vector<std::string>{"/Applications/Setapp.app", "/Applications/Setapp.app"}));
    // The remembered copy was replaced by one signed by someone else: it is checked again, and searched anew.
    world->setBundleSignature("/Applications/Setapp.app",
                              SimSignatureSpec{true, kSetappID, "OTHERTEAM1", true});
    world->quit(kSetappID);
    // With the remembered copy now signed by another team, its recheck fails, and a new search
    // settles on /Applications/A/Setapp.app, which replaces the remembered location.
    EXPECT_EQ(openInsteadNow().outcome.kind, OutcomeKind::openedApp);
    EXPECT_EQ(openedPaths().back(), "/Applications/A/Setapp.app");
    EXPECT_EQ(substitutes->locations().at(kSetappID), "/Applications/A/Setapp.app");
    EXPECT_TRUE(
        logged("open com.setapp.DesktopClient.SetappLauncher: the app opened instead before is no longer "
               "signed as listed; looking again"));
}

// Launches take 500 ms here. A cancel at once ends the run before anything opens and logs no end
// line. A cancel at 100 ms still sees the launch made, and the end is logged at 500 ms, once the
// launch returned. Neither case remembers a location.
TEST_F(SubstituteTest, ACancelBeforeOrDuringTheLaunchAnswersCancelled) {
    struct Case {
        const char* name;
        bool atOnce;
        std::optional<Duration> after;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"before the search", true, {}, {}},
        {"during the launch", false, milliseconds(100), {"/Applications/Setapp.app"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeWith({{"/Applications/Setapp.app"}});
        world->setAppOpenTime(milliseconds(500));
        const OpenRunResult result = openInsteadNow(Action::primary, c.atOnce, c.after);
        EXPECT_EQ(result.outcome, Outcome::of(OutcomeKind::cancelled));
        EXPECT_EQ(openedPaths(), c.opened);
        EXPECT_FALSE(substitutes->locations().contains(kSetappID));
        EXPECT_TRUE(
            logged("open com.setapp.DesktopClient.SetappLauncher: ended after 500 ms by a newer open or a "
                   "cancel") == (c.after.has_value()));
    }
}

// A full opener run on the launcher's icon, which noteUndrawn records as undrawn for these
// screens. The opener tries pressHidden alone and then opens the listed app; a secondary action on
// the same item cannot open.
TEST_F(SubstituteTest, ARunThatFindsNothingForAnIconNeverDrawnOpensTheListedApp) {
    makeWith({{"/Applications/Setapp.app"}});
    MenuBarItem item = catalogItem(kLauncherID, kHeldApp, 0, std::nullopt, InstallLocation::userApplications);
    item.owner.name = "Setapp Launcher";
    publish({item});
    strategies->noteUndrawn(kLauncherID, kHeldApp, screens(), "this launch",
                            Runtime::current().clock().date());
    EXPECT_EQ(openNow(item), Outcome::withText(OutcomeKind::openedApp, kOpenedSetapp));
    EXPECT_EQ(scripted->tried, std::vector<OpenStrategy>{OpenStrategy::pressHidden});
    EXPECT_EQ(openNow(item, Action::secondary), Outcome::withText(OutcomeKind::cannotOpen, kCannotOpen));
}

}  // namespace item_opener_substitute_test
}  // namespace
}  // namespace ombrix
