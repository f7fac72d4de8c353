// The Safety tab over a hiding controller on the simulated Mac: the permission rows and their requests,
// the sections by macOS and screens, the learned ways of opening and their reset, the privacy switch as a
// change the person asked for; and its pictures in light and dark.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "opening/open_strategy_store.h"
#include "runtime/files.h"
#include "runtime/png.h"
#include "settings/safety_settings_view.h"
#include "settings_fakes.h"
#include "ui/platform_symbol_source.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace safety_tab_test {

// Fixture that builds the Safety tab over the hiding controller of its base fixture. makeTab must
// run before tab() or options(), because both read the platform, services and strategy store that
// makeTab sets.
class SafetyTabTest : public HidingControllerTest {
protected:
    // The tab on `version` over the controller; without the object graph when `withGraph` is false.
    void makeTab(OSVersion version, WorldBuilder builder = WorldBuilder().display(1000, 800),
                 bool withGraph = true) {
        // make builds the world for this version, so the platform and osVersion read below belong
        // to it and not to an earlier case.
        make(version, builder);
        platform = world->platform();
        // Dropped so that options() makes a new symbol source from this world's platform; a source
        // kept from an earlier makeTab would draw from the previous world's symbols.
        symbols.reset();
        // The learned ways are stored in the platform's standard defaults, under the separator
        // hiding system when this macOS uses the separator mechanism and the menu bar agent
        // otherwise.
        strategies = std::make_shared<OpenStrategyStore>(
            platform.standardDefaults,
            osVersion->usesSeparatorMechanism() ? HidingSystem::separator : HidingSystem::menuBarAgent);
        // flags, screens, keyboard layouts and outside are always set; only the three graph fields
        // below depend on withGraph.
        auto made = std::make_shared<SafetySettingsServices>(SafetySettingsServices{
            .flags = *osVersion,
            .screens = platform.screens,
            .keyboardLayouts = platform.keyboardLayouts,
            .outside = outside,
        });
        // When withGraph is false, permissions, hiding and strategies stay empty. The tab then
        // reports that permissions are unavailable and that nothing is learned, even if the store
        // holds records.
        if (withGraph) {
            made->permissions = permissions;
            made->hiding = controller;
            made->strategies = strategies;
        }
        services = made;
    }

    // A new SafetySettingsView over the current preferences and services, so a harness made after
    // makeTab sees that call's services.
    ui::View tab() const { return SafetySettingsView{preferences, services}; }

    // The symbol source is made once and shared by every harness until the next makeTab. Only the
    // colour scheme differs from call to call.
    ui::ViewHarness::Options options(ui::ColorScheme scheme = ui::ColorScheme::light) {
        if (!symbols) {
            symbols = std::make_unique<ui::PlatformSymbolSource>(platform.symbols);
        }
        ui::ViewHarness::Options options;
        options.symbols = symbols.get();
        options.size = {680, 1500};
        options.environment.colorScheme = scheme;
        return options;
    }

    Platform platform;
    std::unique_ptr<ui::PlatformSymbolSource> symbols;
    std::shared_ptr<testing::QuietOutside> outside = std::make_shared<testing::QuietOutside>();
    std::shared_ptr<testing::FakePermissions> permissions = std::make_shared<testing::FakePermissions>();
    std::shared_ptr<OpenStrategyStore> strategies;
    std::shared_ptr<const SafetySettingsServices> services;
};

// Renders the tab once per scheme, writes each PNG into the test output folder and checks that the
// one recorded strategy reads as one app in both pictures.
TEST_F(SafetyTabTest, PicturesInLightAndDark) {
    makeTab({27, 0});
    permissions->trusted.set(true);
    strategies->record(OpenStrategy::pressHidden, true, "com.example.weatherdrop");
    for (const auto& [scheme, file] : {std::pair{ui::ColorScheme::light, "safety-tab-light.png"},
                                       std::pair{ui::ColorScheme::dark, "safety-tab-dark.png"}}) {
        ui::ViewHarness harness(tab(), options(scheme));
        const std::optional<std::vector<uint8_t>> png = encodePng(harness.render());
        ASSERT_TRUE(png);
        // Writing is asserted so that a missing output folder stops the test, and the stream names
        // the file that failed.
        ASSERT_TRUE(writeFileAtomically(std::filesystem::path(OMBRIX_SETTINGS_TEST_OUTPUT_DIR) / file, *png))
            << file;
        EXPECT_TRUE(harness.findText("Ombrix has learned how to open 1 app."));
    }
}

// Accessibility is trusted and Screen Recording is not granted, so there is one "Allowed" row and
// one "Not allowed" row. The fake's first request prompts and sets its prompted flag; after that,
// the row offers System Settings.
TEST_F(SafetyTabTest, APermissionRowAsksUntilItIsGranted) {
    makeTab({26, 4});
    permissions->trusted.set(true);
    ui::ViewHarness harness(tab(), options());
    EXPECT_EQ(harness.findText("Allowed").has_value(), true);
    EXPECT_TRUE(harness.findText("Not allowed"));
    // Only the missing Screen Recording row has a button.
    EXPECT_FALSE(harness.find("Open System Settings"));
    // The fake sees that the Screen Recording prompt was not made yet, so it records "prompt for"
    // and then sets the flag.
    ASSERT_TRUE(harness.click("Request Access…"));
    runUntilIdle();
    EXPECT_EQ(permissions->calls, (Strings{"prompt for Screen Recording"}));
    // The flag set by the first request is what makes this button appear.
    ASSERT_TRUE(harness.click("Open System Settings"));
    runUntilIdle();
    EXPECT_EQ(permissions->calls.back(), "settings for Screen Recording");

    // Asked on an earlier launch: System Settings from the start.
    permissions->trusted.set(false);
    // Accessibility was never prompted, so its row asks again, while the Screen Recording row
    // keeps its System Settings button.
    harness.update();
    EXPECT_TRUE(harness.find("Request Access…"));
    EXPECT_TRUE(harness.find("Open System Settings"));

    // With both flags granted, neither row shows a button or "Not allowed".
    permissions->screenCapture.set(true);
    permissions->trusted.set(true);
    harness.update();
    EXPECT_FALSE(harness.find("Open System Settings"));
    EXPECT_FALSE(harness.findText("Not allowed"));
}

// Without the graph, the record written into the store does not reach the tab: it shows "Nothing
// learned yet" and the Forget button is disabled.
TEST_F(SafetyTabTest, WithoutTheObjectGraphPermissionsAndLearningAreNotShown) {
    makeTab({26, 4}, WorldBuilder().display(1000, 800), false);
    strategies->record(OpenStrategy::pressHidden, true, "com.example.weatherdrop");
    ui::ViewHarness harness(tab(), options());
    EXPECT_TRUE(harness.findText("Permissions are not available in this mode."));
    EXPECT_FALSE(harness.find("Accessibility"));
    EXPECT_TRUE(harness.findText("Nothing learned yet."));
    EXPECT_FALSE(harness.find("Forget Learned Ways to Open Items")->environment()->isEnabled);

    // The switch still saves, and nothing else happens.
    ASSERT_TRUE(harness.click("Pause hiding while the microphone or camera is in use"));
    // The switch writes the preference, but the privacy guard client is never applied, so
    // QuietOutside records no call.
    runUntilIdle();
    EXPECT_TRUE(preferences->privacyGuardEnabled());
    EXPECT_TRUE(outside->calls.empty());
}

// Each case gives the expected number of side-effect rows. Three more FactRows are always
// expected; for "27" that is 5 + 3 = 8.
TEST_F(SafetyTabTest, TheSectionsFollowTheMacOSAndTheScreens) {
    const std::string directMove = "When you hide or show an app, Ombrix moves its icons straight";
    const struct {
        const char* what;
        OSVersion version;
        int screens;
        std::size_t sideEffects;
        bool directMoves;
        bool privacyFooter;
        std::string accessibilityDetail;
    } cases[] = {
        {"15, one screen",
         {15, 0},
         1,
         4,
         true,
         false,
         "Required. Ombrix uses it to find menu bar icons, move them and open hidden ones."},
        {"15, two screens",
         {15, 0},
         2,
         4,
         false,
         false,
         "Required. Ombrix uses it to find menu bar icons, move them and open hidden ones."},
        {"26, two screens",
         {26, 4},
         2,
         4,
         true,
         false,
         "Required. Ombrix uses it to find menu bar icons, move them and open hidden ones."},
        {"27",
         {27, 0},
         1,
         5,
         false,
         true,
         "Required. Ombrix uses it to find menu bar icons and open hidden ones."},
    };
    for (const auto& c : cases) {
        WorldBuilder builder = WorldBuilder().display(1000, 800);
        // The second display is placed at x 1000, right of the first 1000-wide one, so the two do
        // not overlap.
        if (c.screens == 2) {
            builder.display(1000, 800, 2, std::nullopt, Point{1000, 0});
        }
        // makeTab rebuilds the world for each case, so cases do not share screens or symbols.
        makeTab(c.version, builder);
        ui::ViewHarness harness(tab(), options());
        EXPECT_EQ(harness.root().findAll<FactRow>().size(), c.sideEffects + 3) << c.what;
        bool direct = false;
        for (const ui::ViewNode& row : harness.root().findAll<FactRow>()) {
            // rfind with position 0 only matches at the start, so this tests whether the text is a
            // prefix of the row.
            direct = direct || row.value<FactRow>()->text.rfind(directMove, 0) == 0;
        }
        EXPECT_EQ(direct, c.directMoves) << c.what;
        // Only the macOS 27 case expects this footer.
        EXPECT_EQ(
            harness
                .findText("On macOS 27.0.1 the indicators stayed visible while icons were hidden, so this is "
                          "off by default.")
                .has_value(),
            c.privacyFooter)
            << c.what;
        EXPECT_TRUE(harness.findText(c.accessibilityDetail)) << c.what;
    }
}

TEST_F(SafetyTabTest, TheShowAllShortcutFollowsTheKeyboard) {
    makeTab({27, 0});
    // The layout is set before the harness is built, so the shortcut letter in both texts is the
    // one this layout yields.
    ASSERT_TRUE(world->setKeyboardLayout("dvorak"));
    ui::ViewHarness harness(tab(), options());
    EXPECT_TRUE(
        harness.findText("Press ⌃⌥⌘D to show every icon at once. Hiding stays paused until you resume it."));
    EXPECT_TRUE(
        harness.findText("While icons are hidden, macOS also hides Live Activities, such as a match score or "
                         "a delivery. They come "
                         "back when you press ⌃⌥⌘D to show every icon, when no hidden app is running, or "
                         "when you quit Ombrix."));
}

TEST_F(SafetyTabTest, LearnedWaysAreCountedAndForgotten) {
    // learnedSummary uses the singular only for 1, and a separate sentence for 0.
    EXPECT_EQ(SafetySettingsView::learnedSummary(0), "Nothing learned yet.");
    EXPECT_EQ(SafetySettingsView::learnedSummary(1), "Ombrix has learned how to open 1 app.");
    EXPECT_EQ(SafetySettingsView::learnedSummary(2), "Ombrix has learned how to open 2 apps.");

    makeTab({26, 4});
    strategies->record(OpenStrategy::pressHidden, true, "com.example.weatherdrop");
    // A self-placing record is another remembered key, so together with the strategy above the tab
    // counts two apps.
    strategies->setSelfPlacing(false, "com.example.clipstack");
    ui::ViewHarness harness(tab(), options());
    EXPECT_TRUE(harness.findText("Ombrix has learned how to open 2 apps."));
    // Forgetting empties the store's remembered keys. The tab then goes back to the zero text and
    // disables its own button.
    ASSERT_TRUE(harness.click("Forget Learned Ways to Open Items"));
    runUntilIdle();
    EXPECT_TRUE(strategies->rememberedKeys().empty());
    EXPECT_TRUE(harness.findText("Nothing learned yet."));
    EXPECT_FALSE(harness.find("Forget Learned Ways to Open Items")->environment()->isEnabled);
}

TEST_F(SafetyTabTest, ThePrivacySwitchIsAChangeThePersonAskedFor) {
    makeTab({26, 4});
    // start() runs the controller so that a preference change produces a pass whose reason can be
    // read below.
    start();
    // The note reads the log at the moment of the call. The recorded string therefore shows
    // whether "a change you asked for" was logged before the privacy guard client was applied.
    outside->privacyNote = [this] {
        return log.contains("a change you asked for (preferences changed)") ? "privacy after the note"
                                                                            : "privacy";
    };
    ui::ViewHarness harness(tab(), options());
    runUntilIdle();
    EXPECT_TRUE(outside->calls.empty()) << "showing the tab is no change";
    // Passes are counted before the click, so only passes caused by the switch count below.
    const size_t passesBefore = passes().size();

    ASSERT_TRUE(harness.click("Pause hiding while the microphone or camera is in use"));
    runUntilIdle();
    EXPECT_TRUE(preferences->privacyGuardEnabled());
    // Exactly one call, and one made after the log entry.
    EXPECT_EQ(outside->calls, (Strings{"privacy after the note"}));
    const Strings after = passes();
    ASSERT_GT(after.size(), passesBefore);
    // The newest pass carries the preferences-changed reason.
    EXPECT_EQ(after.back(), "preferences changed");
}

}  // namespace safety_tab_test
}  // namespace
}  // namespace ombrix
