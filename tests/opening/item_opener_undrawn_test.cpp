// Icons macOS never draws, on macOS 27: the draw wait after a reveal that proves it or forgets it, the
// tooltip line the panel shows for it, and the forgetting of records once the catalog sees it drawn.
#include <gtest/gtest.h>

#include "opener_fixture.h"

namespace ombrix {
namespace {
namespace item_opener_undrawn_test {

using testing::AppBuilder;
using testing::HoldsTest;
using testing::kHeldApp;
using testing::OutcomeKind;
using testing::WorldBuilder;

// Covers icons proven never drawn on version 27. The wait test reveals everything through the
// restriction service and calls waitUntilDrawnAfterReveal. It checks whether the held icon is
// found or proven undrawn, how long the wait took and what is recorded. The records tests check
// the panel line that undrawnTooltip gives for an item. They also check that start watches the
// catalog and forgets a record whenever the catalog sees the icon drawn, and that start does
// nothing below 27. Both fixtures note records through the strategies store with a bundle
// identifier, pid, screens signature and launch.
constexpr pid_t kUndrawnOther = 502;
constexpr const char* kUndrawnLauncher = "com.setapp.DesktopClient.SetappLauncher";
constexpr const char* kUndrawnCannotOpen =
    "This icon does not appear in the menu bar, so its menu cannot open. It may be turned off in System "
    "Settings › Menu Bar.";
constexpr const char* kUndrawnOpensSetapp =
    "This icon does not appear in the menu bar; it may be turned off in System Settings › Menu Bar. A click "
    "opens Setapp instead.";

// Two hidden apps, "com.example.a" (pid 501) and "com.example.b" (pid 502), held back by the restriction
// service until a lease shows everything.
class UndrawnWaitTest : public HoldsTest {
protected:
    void makeTwoHidden() {
        // Set before make so the run uses the restriction service as its mechanism.
        makeMechanism = [](const Platform& platform) {
            return std::make_shared<MenuBarRestrictionService>(
                MenuBarRestrictionService::environment(platform));
        };
        make({27, 2}, WorldBuilder()
                          .version(27)
                          .display(1000, 800)
                          .app(AppBuilder("com.example.a", "A").pid(kHeldApp).agent().items(1))
                          .app(AppBuilder("com.example.b", "B").pid(kUndrawnOther).agent().items(1)));
        preferences->setHidden("com.example.a", true);
        preferences->setHidden("com.example.b", true);
        // Lets the mechanism hold apps back, so both icons stay hidden until a lease shows
        // everything.
        mechanism->holdsAnything = true;
        start();
        makeOpener(27);
        // Three seconds lets the start settle; clearing the log then leaves holdLines with only
        // what the wait writes.
        advance(seconds(3));
        log.clear();
    }
    // Proof is noted under the screens signature taken here, and provenUndrawn looks it up with
    // that same signature.
    OpenAttempt everythingAttempt() {
        OpenAttempt a = attempt();
        a.revealsEverything = true;
        a.undrawnApplies = true;
        a.otherHiddenPIDs = {kUndrawnOther};
        a.screens = OpenerGeometry::screensSignature(*world->platform().screens);
        return a;
    }
    bool provenUndrawn(const OpenAttempt& a) const {
        return strategies->isProvenUndrawn("com.example.a", kHeldApp, a.screens,
                                           Runtime::current().clock().date());
    }
};

// Each case sets when the held icon draws, whether the checks apply and which other hidden pids
// count. Proof needs all three: the checks apply, another listed hidden icon drew, and the held
// one stayed undrawn. A drawn icon ends the wait at 100 ms; the other cases wait at least 1500 ms.
TEST_F(UndrawnWaitTest, ProvesAnIconUndrawnOnlyWhenAnotherHiddenIconDrew) {
    struct Case {
        const char* name;
        std::optional<Duration> drawsAfter;  // none: never drawn
        bool applies;
        std::set<pid_t> others;
        bool found;
        bool proven;
        Duration atLeast;
    };
    const Case cases[] = {
        {"drawn: found, its old records forgotten",
         milliseconds(100),
         true,
         {kUndrawnOther},
         true,
         false,
         milliseconds(100)},
        {"not drawn while another was: proven",
         std::nullopt,
         true,
         {kUndrawnOther},
         false,
         true,
         milliseconds(1500)},
        {"no other hidden icon drew: nothing proves the reveal worked",
         std::nullopt,
         true,
         {},
         false,
         false,
         milliseconds(1500)},
        {"the checks do not apply: a plain wait",
         std::nullopt,
         false,
         {kUndrawnOther},
         false,
         false,
         milliseconds(1500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeTwoHidden();
        drawsAfter(c.drawsAfter);
        OpenAttempt a = everythingAttempt();
        a.undrawnApplies = c.applies;
        a.otherHiddenPIDs = c.others;
        // Only the found case notes a record beforehand, to check that the icon drawing forgets
        // it.
        if (c.found) {
            strategies->noteUndrawn("com.example.a", kHeldApp, a.screens, "an earlier launch",
                                    Runtime::current().clock().date());
        }
        // The lease shows everything for the wait and is ended at the loop's end, so the next case
        // starts held again.
        std::shared_ptr<RevealLease> everything = lease();
        const Instant began = now();
        const std::optional<OpenerReads::FoundFrames> found =
            await(own->revealThenClick().waitUntilDrawnAfterReveal(a));
        EXPECT_EQ(found.has_value(), c.found);
        EXPECT_GE(now() - began, c.atLeast);
        // The attempt's flag and the store must agree, and a record remains only when the icon was
        // proven undrawn.
        EXPECT_EQ(a.isProvenUndrawn, c.proven);
        EXPECT_EQ(provenUndrawn(a), c.proven);
        EXPECT_EQ(strategies->hasUndrawnRecord("com.example.a"), c.proven);
        const Strings expected =
            c.proven ? Strings{"open com.example.a: not drawn 1000 ms after another hidden icon was, with "
                               "everything shown"}
                     : Strings{};
        EXPECT_EQ(holdLines(), expected);
        if (c.proven) {
            // At least a second after the other icon drew.
            EXPECT_GE(now() - began, milliseconds(1000) + world->restrictionSwitches().allowedDrawDelay);
            ASSERT_EQ(strategies->undrawn().count("com.example.a"), 1u);
            // The record lists this run's launch identifier as the launch that proved it.
            EXPECT_EQ(strategies->undrawn().at("com.example.a").launches,
                      std::vector<std::string>{openerLaunchIdentifier(program)});
        }
        everything->end("test");
    }
}

class UndrawnRecordsTest : public HoldsTest {
protected:
    // Notes the icon under this run's launch identifier and the current screens.
    void note(const std::string& bundleID) {
        strategies->noteUndrawn(bundleID, kHeldApp, screens(), openerLaunchIdentifier(program),
                                Runtime::current().clock().date());
    }
    MenuBarItem launcher() const {
        MenuBarItem item = catalogItem(kUndrawnLauncher, kHeldApp, 0, std::nullopt, InstallLocation::outside);
        return item;
    }
};

// Only an icon proven undrawn, still undrawn, installed outside /Applications and on version 27
// gets the cannot-open line. An icon drawn at 300, one in /Applications or a folder below it, and
// any below 27 get none.
TEST_F(UndrawnRecordsTest, TheTooltipLineSaysWhyAProvenUndrawnIconCannotOpen) {
    struct Case {
        const char* name;
        int major;
        std::optional<double> drawnAt;
        InstallLocation location;
        bool noted;
        std::optional<std::string> line;
    };
    const Case cases[] = {
        {"proven undrawn", 27, std::nullopt, InstallLocation::outside, true, kUndrawnCannotOpen},
        {"not proven", 27, std::nullopt, InstallLocation::outside, false, std::nullopt},
        {"drawn now", 27, 300.0, InstallLocation::outside, true, std::nullopt},
        {"in /Applications with an identifier", 27, std::nullopt, InstallLocation::applications, true,
         std::nullopt},
        {"in a folder below /Applications", 27, std::nullopt, InstallLocation::applicationsSubfolder, true,
         std::nullopt},
        {"below macOS 27", 26, std::nullopt, InstallLocation::outside, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRun(c.major);
        if (c.noted) {
            note("com.example.a");
        }
        EXPECT_EQ(opener->undrawnTooltip(listed(c.drawnAt, c.location)), c.line);
    }
}

// makeRun installs no copy of the listed app. So the tooltip first offers the listed app, and
// after the open fails and marks it unusable, it falls back to the cannot-open line.
TEST_F(UndrawnRecordsTest, TheTooltipNamesTheAppToOpenInsteadUntilItProvedUnusable) {
    makeRun(27);
    note(kUndrawnLauncher);
    EXPECT_EQ(opener->undrawnTooltip(launcher()), std::optional<std::string>(kUndrawnOpensSetapp));
    // No copy of Setapp is installed: the open that finds nothing fails to open it instead, and from now
    // on a click cannot open it.
    publish({launcher()});
    EXPECT_EQ(openNow(launcher()).kind, OutcomeKind::cannotOpen);
    EXPECT_TRUE(
        logged("open com.setapp.DesktopClient.SetappLauncher: the app to open instead is not installed "
               "in Applications or not signed as listed"));
    EXPECT_EQ(opener->undrawnTooltip(launcher()), std::optional<std::string>(kUndrawnCannotOpen));
}

// Each publish that shows the icon drawn forgets its record at once, without running queued work.
TEST_F(UndrawnRecordsTest, StartForgetsTheRecordsOfIconsTheCatalogSeesDrawnOnEveryChange) {
    makeRun(27);
    publish({listed(std::nullopt, InstallLocation::outside)});
    note("com.example.a");
    opener->start();
    // A second start leaves one watch working.
    opener->start();
    // The record survives while the catalog shows the icon undrawn.
    runUntilIdle();
    EXPECT_TRUE(strategies->hasUndrawnRecord("com.example.a"));
    EXPECT_EQ(opener->undrawnTooltip(listed(std::nullopt, InstallLocation::outside)),
              std::optional<std::string>(kUndrawnCannotOpen));

    publish({listed(300.0, InstallLocation::outside)});
    EXPECT_FALSE(strategies->hasUndrawnRecord("com.example.a"));

    // Noted again while the catalog still sees it drawn: the watch, re-armed, forgets it at once.
    note("com.example.a");
    // The watch re-arms after each change, so a note made while the icon is drawn is forgotten
    // once queued work runs.
    runUntilIdle();
    EXPECT_FALSE(strategies->hasUndrawnRecord("com.example.a"));

    publish({listed(std::nullopt, InstallLocation::outside)});
    note("com.example.a");
    runUntilIdle();
    EXPECT_TRUE(strategies->hasUndrawnRecord("com.example.a"));
    publish({listed(310.0, InstallLocation::outside)});
    EXPECT_FALSE(strategies->hasUndrawnRecord("com.example.a"));
}

// Whatever noteUndrawn kept below 27, start leaves it as it was, even though the catalog shows the
// icon drawn.
TEST_F(UndrawnRecordsTest, StartDoesNothingBelowMacOS27) {
    makeRun(26);
    publish({listed(300.0, InstallLocation::outside)});
    strategies->noteUndrawn("com.example.a", kHeldApp, screens(), "a launch",
                            Runtime::current().clock().date());
    const bool recorded = strategies->hasUndrawnRecord("com.example.a");
    opener->start();
    runUntilIdle();
    EXPECT_EQ(strategies->hasUndrawnRecord("com.example.a"), recorded);
}

}  // namespace item_opener_undrawn_test
}  // namespace
}  // namespace ombrix
