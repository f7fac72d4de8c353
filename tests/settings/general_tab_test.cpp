// The General tab over a hiding controller on the simulated Mac: its sections by macOS version and
// place, the launch-at-login row, the hiding status row, the reaction to a new-icon choice, the updates
// section and the chevron's picture tiles; and its pictures in light and dark.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accent_pixels.h"
#include "controller_fixture.h"
#include "menubar/os_version_flags.h"
#include "runtime/files.h"
#include "runtime/png.h"
#include "settings/app_updater.h"
#include "settings/general_settings_view.h"
#include "settings/hiding_status_row.h"
#include "settings/launch_at_login.h"
#include "settings/menu_bar_symbol_picker.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace general_tab_test {

// A copy in the person's own Applications folder; tests pair it with kLocationText so the move
// offer shows.
constexpr const char* kUserApplicationsBundle = "/Users/person/Applications/Ombrix.app";
constexpr const char* kLocationText = "Ombrix must run from the Applications folder to hide icons.";
using testing::kAccent;
using testing::nearColour;

// The application's side as the tab sees it, recorded.
class GeneralTabOutside final : public SettingsOutside {
public:
    // Records the calls the tab makes, in order. beforePrivacy and beforeCancel, when set, choose
    // the recorded text at the moment of the call, so a test can see what state the controller or
    // log was in right then.
    void setPermissionWatcher(bool) override {}
    void requestPermissionRead() override {}
    bool editKeyEquivalent(const Event&) override { return false; }
    bool isAllowedLocation() const override { return true; }
    bool isImageChooserOpen() const override { return false; }
    void cancelImageChooser() override {}
    void requestAccessibility() override { calls.push_back("accessibility"); }
    void applyPrivacyGuardHidingClient() override {
        calls.push_back(beforePrivacy ? beforePrivacy() : "privacy");
    }
    void cancelOpening() override { calls.push_back(beforeCancel ? beforeCancel() : "cancel opening"); }

    std::vector<std::string> calls;
    std::function<std::string()> beforePrivacy;
    std::function<std::string()> beforeCancel;
};

// Built on the hiding controller fixture, whose make, start, activate, controller, preferences,
// log and passes the tests use.
class GeneralTabTest : public HidingControllerTest {
protected:
    // The tab on `version`, its copy at `bundle`, over the controller (none: no object graph).
    void makeTab(OSVersion version, WorldBuilder builder = WorldBuilder().display(1000, 800),
                 bool withController = true) {
        // Update entries are always given, so the updater is able to start once a test calls
        // start.
        make(version, builder.ownUpdateEntries("https://updates.velmorn.com/ombrix/appcast.xml", "key"));
        const Platform platform = world->platform();
        updater = AppUpdater::make({platform.softwareUpdate, platform.bundles, platform.standardDefaults});
        launchAtLogin = LaunchAtLogin::make({platform.loginItems, platform.standardDefaults, outside});
        // The services are filled after construction and then held as const. A test that needs
        // another value copies them, as the new-icons test does.
        auto made = std::make_shared<GeneralSettingsServices>(GeneralSettingsServices{
            .platform = platform,
            .flags = *osVersion,
        });
        made->preferences = preferences;
        made->updater = updater;
        made->launchAtLogin = launchAtLogin;
        // A null hiding controller stands for running without the object graph.
        made->hiding = withController ? controller : nullptr;
        made->outside = outside;
        made->systemItemsApply = true;
        made->symbolPictures = chevronSymbolPictures(platform);
        made->moveExplanation = "Ombrix opens again from Applications, and this copy moves to the Trash.";
        // Each move is counted and returns moveFailure; left empty, the move counts as succeeded.
        made->moveToApplications = [this]() -> Task<std::optional<std::string>> {
            ++moves;
            co_return moveFailure;
        };
        services = made;
    }

    // A fresh view is built on each call, so it picks up services replaced since the last one.
    ui::View tab(std::optional<std::string> locationProblem = std::nullopt) const {
        GeneralSettingsView view;
        view.services = services;
        view.locationProblem = std::move(locationProblem);
        return view;
    }

    // The accent colour is fixed so the ring check can compare pixels with kAccent.
    static ui::ViewHarness::Options options(ui::ColorScheme scheme = ui::ColorScheme::light) {
        ui::ViewHarness::Options options;
        options.size = {680, 1300};
        options.environment.colorScheme = scheme;
        options.environment.accentColor = kAccent;
        return options;
    }

    std::shared_ptr<GeneralTabOutside> outside = std::make_shared<GeneralTabOutside>();
    std::shared_ptr<AppUpdater> updater;
    std::shared_ptr<LaunchAtLogin> launchAtLogin;
    std::shared_ptr<const GeneralSettingsServices> services;
    int moves = 0;
    std::optional<std::string> moveFailure;
};

TEST_F(GeneralTabTest, PicturesInLightAndDarkRingTheChosenTile) {
    // On macOS 27, with the copy outside /Applications and a location problem, the move offer
    // appears; the found update adds the available-version line.
    makeTab({27, 0}, WorldBuilder().display(1000, 800).ownBundlePath(kUserApplicationsBundle));
    start();
    updater->start();
    ASSERT_TRUE(world->findUpdateByScheduledCheck("2.1"));
    runUntilIdle();
    for (const auto& [scheme, file] : {std::pair{ui::ColorScheme::light, "general-tab-light.png"},
                                       std::pair{ui::ColorScheme::dark, "general-tab-dark.png"}}) {
        ui::ViewHarness harness(tab(kLocationText), options(scheme));
        const Image picture = harness.render();
        const std::optional<std::vector<uint8_t>> png = encodePng(picture);
        ASSERT_TRUE(png);
        // The pictures are written to the test output folder so they can be looked at; the test
        // fails if writing them fails.
        ASSERT_TRUE(writeFileAtomically(std::filesystem::path(OMBRIX_SETTINGS_TEST_OUTPUT_DIR) / file, *png))
            << file;
        EXPECT_TRUE(harness.findText("Version 2.1 is available."));
        EXPECT_TRUE(harness.findText("Move Ombrix to Applications"));

        // The chosen tile (stacked, the default) is ringed in the accent colour, another is not.
        const auto chosen = harness.find("Stacked arrows");
        const auto other = harness.find("Arrow");
        ASSERT_TRUE(chosen && other);
        // Samples one point inside the tile's left edge at its vertical middle, scaled by 2 from
        // points to pixels. A tile at minX 40 and midY 100 is read at pixel (82, 200).
        const auto ringAt = [&](const Rect& frame) {
            return picture.pixel(static_cast<int>((frame.minX() + 1) * 2),
                                 static_cast<int>(frame.midY() * 2));
        };
        EXPECT_TRUE(nearColour(ringAt(chosen->frame()), kAccent)) << file;
        EXPECT_FALSE(nearColour(ringAt(other->frame()), kAccent)) << file;
    }
}

// The first footer line depends on release and screens: macOS 15 with two screens warns that the
// pointer jumps and that icons may show, while 15 with one screen and 26 give the quiet line, and
// 27 has its own text. The control starting "When you open a hidden icon" appears only where the
// tabulated release is 27.
TEST_F(GeneralTabTest, SectionsFollowTheVersionThePlaceAndTheScreens) {
    const std::string pointerLine =
        "To open a hidden app, Ombrix moves its icon beside the chevron and opens its menu there; the "
        "pointer "
        "jumps for a moment. The other hidden icons may show briefly while the icon moves. When the menu "
        "closes, the icon goes back.";
    const std::string quietLine =
        "To open a hidden app, Ombrix moves its icon beside the chevron and opens its menu there; the other "
        "hidden icons stay hidden. When the menu closes, the icon goes back.";
    const std::string line27 =
        "Under Ombrix: the first time you open an app, its icon shows beside the chevron for a moment; after "
        "that its menu opens there without the icon. Show its icon: the icon shows in the menu bar every "
        "time, "
        "and its menu opens under it.";
    const struct {
        const char* what;
        OSVersion version;
        int screens;
        std::optional<std::string> problem;
        std::string firstFooterLine;
    } cases[] = {
        {"15, one screen", {15, 0}, 1, std::nullopt, quietLine},
        {"15, two screens", {15, 0}, 2, std::nullopt, pointerLine},
        {"26, two screens", {26, 4}, 2, std::nullopt, quietLine},
        {"27 in Applications", {27, 0}, 1, std::nullopt, line27},
        {"27 outside", {27, 0}, 1, kLocationText, line27},
    };
    for (const auto& c : cases) {
        WorldBuilder builder = WorldBuilder().display(1000, 800);
        // The second screen sits right of the first, at scale 2.
        if (c.screens == 2) {
            builder.display(1000, 800, 2, std::nullopt, Point{1000, 0});
        }
        makeTab(c.version, builder);
        ui::ViewHarness harness(tab(c.problem), options());
        EXPECT_EQ(harness.findText("Move Ombrix to Applications").has_value(), c.problem.has_value())
            << c.what;
        EXPECT_EQ(harness.find("When you open a hidden icon").has_value(),
                  OSVersionFlags(c.version).tabulatedRelease() == MacOSRelease::macOS27)
            << c.what;
        EXPECT_TRUE(harness.find("Click icons that only open from a click")) << c.what;
        EXPECT_TRUE(harness.findText(c.firstFooterLine)) << c.what;
    }
}

// The localized footer shows only while system items apply; otherwise the fixed text about the
// system's own icons always showing is shown instead.
TEST_F(GeneralTabTest, TheNewIconsFooterFollowsWhetherSystemItemsApply) {
    makeTab({26, 4});
    for (const bool apply : {true, false}) {
        // services is const, so the copy is changed and put back before the next tab is built.
        auto changed = std::make_shared<GeneralSettingsServices>(*services);
        changed->systemItemsApply = apply;
        services = changed;
        ui::ViewHarness harness(tab(), options());
        EXPECT_EQ(harness.findText(localized("system.newIcons.footer")).has_value(), apply);
        EXPECT_EQ(
            harness
                .findText("Only for apps that show a menu bar icon for the first time. Apple’s own icons, "
                          "such as Spotlight’s, always show. You can change any app later in Menu Bar Items.")
                .has_value(),
            !apply);
    }
}

// The toggle is disabled only while the login item is off and the copy is in the wrong place. Once
// it is enabled or waiting for approval it stays usable, so it can still be turned off. Only
// "requires approval" adds the button that opens Login Items settings.
TEST_F(GeneralTabTest, LaunchAtLoginWaitsForTheMoveOnlyWhileItIsOff) {
    makeTab({27, 0});
    const struct {
        int64_t status;
        std::optional<std::string> problem;
        bool enabled;
        std::string line;
        bool approvalButton;
    } cases[] = {
        {LoginItemStatus::notRegistered, kLocationText, false, "Move Ombrix to Applications first.", false},
        {LoginItemStatus::enabled, kLocationText, true, "Ombrix opens when you log in.", false},
        {LoginItemStatus::requiresApproval, kLocationText, true,
         "Allow Ombrix in System Settings › General › Login Items to finish.", true},
        {LoginItemStatus::notRegistered, std::nullopt, true, "Ombrix does not open when you log in.", false},
    };
    for (const auto& c : cases) {
        // The status is set in the world and then reloaded, so LaunchAtLogin sees it before the
        // tab is built.
        world->setLoginItemStatus(c.status);
        launchAtLogin->reloadStatus();
        ui::ViewHarness harness(tab(c.problem), options());
        const auto toggle = harness.find("Launch at login");
        ASSERT_TRUE(toggle);
        EXPECT_EQ(toggle->environment()->isEnabled, c.enabled) << c.line;
        EXPECT_TRUE(harness.findText(c.line)) << c.line;
        EXPECT_EQ(harness.find("Open Login Items Settings…").has_value(), c.approvalButton) << c.line;
    }

    // A refused change shows the system's reason until a change goes through.
    world->setLoginItemStatus(LoginItemStatus::notRegistered);
    launchAtLogin->reloadStatus();
    // The register error makes the first click fail and show the system's text. With the switches
    // cleared, the second click registers the item and the message goes away.
    world->setLoginItemSwitches({.registerError = "The operation couldn’t be completed."});
    ui::ViewHarness harness(tab(), options());
    ASSERT_TRUE(harness.click("Launch at login"));
    EXPECT_TRUE(harness.findText("Could not change the login item: The operation couldn’t be completed."));
    world->setLoginItemSwitches({});
    ASSERT_TRUE(harness.click("Launch at login"));
    EXPECT_FALSE(harness.findText("Could not change the login item: The operation couldn’t be completed."));
    EXPECT_EQ(world->loginItemStatus(), LoginItemStatus::enabled);
}

TEST_F(GeneralTabTest, AFailedMoveShowsItsReasonAndFreesTheButton) {
    makeTab({27, 0});
    moveFailure =
        "“Ombrix.app” already exists in the Applications folder. Remove or replace it in Finder, then "
        "try again.";
    ui::ViewHarness harness(tab(kLocationText), options());
    // The move runs as a task, so the runtime is drained and the view updated before the checks.
    // The button is enabled again after the failure.
    ASSERT_TRUE(harness.click("Move to Applications and Relaunch"));
    runUntilIdle();
    harness.update();
    EXPECT_EQ(moves, 1);
    EXPECT_TRUE(harness.findText(*moveFailure));
    EXPECT_TRUE(harness.find("Move to Applications and Relaunch")->environment()->isEnabled);
}

// Each case sets a state and checks which buttons and texts the row shows. A wrong place offers
// "Fix…" and the detail only when the row is told to show location details; without that it shows
// neither.
TEST_F(GeneralTabTest, TheHidingRowOffersWhatTheStateCallsFor) {
    makeTab({26, 4});
    const std::string detail = "the copy lies elsewhere";
    const struct {
        const char* what;
        State state;
        bool showsLocationDetail;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {"no permission",
         State::inactive(PauseReason::accessibilityMissing()),
         false,
         {"Grant Access…"},
         {"Pause Hiding", "Resume Hiding", "Fix…"}},
        {"wrong place, with details",
         State::inactive(PauseReason::wrongLocation(detail)),
         true,
         {"Fix…", detail},
         {"Pause Hiding", "Grant Access…"}},
        {"wrong place, without",
         State::inactive(PauseReason::wrongLocation(detail)),
         false,
         {},
         {"Fix…", detail}},
        {"active", State::active({"com.example.a"}, Date{}), false, {"Pause Hiding"}, {"Resume Hiding"}},
        {"applying", State::applying(), false, {"Pause Hiding"}, {}},
        {"nothing to hide", State::inactive(PauseReason::nothingToHide()), false, {"Pause Hiding"}, {}},
        {"session away",
         State::inactive(PauseReason::sessionInactive()),
         false,
         {},
         {"Pause Hiding", "Resume Hiding"}},
    };
    for (const auto& c : cases) {
        controller->setState(c.state);
        ui::ViewHarness harness(HidingStatusRow{controller, c.showsLocationDetail, outside, {}},
                                {.size = {600, 80}});
        for (const std::string& text : c.present) {
            // Some entries are buttons and some plain text, so either kind of match counts.
            EXPECT_TRUE(harness.find(text) || harness.findText(text)) << c.what << ": " << text;
        }
        for (const std::string& text : c.absent) {
            EXPECT_FALSE(harness.find(text) || harness.findText(text)) << c.what << ": " << text;
        }
    }

    // The row is built before the state changes; update re-renders it, so the button the new state
    // calls for can be clicked.
    ui::ViewHarness harness(HidingStatusRow{controller, false, outside, {}}, {.size = {600, 80}});
    controller->setState(State::inactive(PauseReason::accessibilityMissing()));
    harness.update();
    ASSERT_TRUE(harness.click("Grant Access…"));
    EXPECT_EQ(outside->calls, (Strings{"accessibility"}));
}

TEST_F(GeneralTabTest, PauseCancelsAnOpeningFirstAndResumeComesBack) {
    makeTab({26, 4});
    start();
    activate();
    // The recorded text is decided when cancelOpening is called. "cancel opening" means the
    // opening was cancelled before the pause took effect.
    outside->beforeCancel = [this] {
        return controller->offersResume() ? "cancel after pause" : "cancel opening";
    };
    ui::ViewHarness harness(HidingStatusRow{controller, false, outside, {}}, {.size = {600, 80}});
    ASSERT_TRUE(harness.click("Pause Hiding"));
    EXPECT_EQ(outside->calls, (Strings{"cancel opening"}));
    EXPECT_TRUE(controller->isUserPaused());
    // The pause settles only after the runtime is drained and the row updated; then Resume Hiding
    // appears.
    runUntilIdle();
    harness.update();
    ASSERT_TRUE(harness.click("Resume Hiding"));
    EXPECT_FALSE(controller->isUserPaused());
}

TEST_F(GeneralTabTest, ANewIconChoiceIsAChangeThePersonAskedFor) {
    makeTab({26, 4});
    start();
    // "privacy after the note" is recorded only if the log already holds the change note, which
    // shows the note comes before the privacy client is applied.
    outside->beforePrivacy = [this] {
        return log.contains("a change you asked for (preferences changed)") ? "privacy after the note"
                                                                            : "privacy";
    };
    ui::ViewHarness harness(tab(), options());
    runUntilIdle();
    // Showing the tab is no change.
    EXPECT_TRUE(outside->calls.empty());
    // Only passes added after this count mark a change, and the newest must be the preferences
    // change.
    const size_t passesBefore = passes().size();

    preferences->setNewAppPolicy(NewAppPolicy::hide);
    harness.update();
    runUntilIdle();
    EXPECT_EQ(outside->calls, (Strings{"privacy after the note"}));
    const Strings after = passes();
    ASSERT_GT(after.size(), passesBefore);
    EXPECT_EQ(after.back(), "preferences changed");

    // Without the object graph nothing happens.
    makeTab({26, 4}, WorldBuilder().display(1000, 800), false);
    outside->calls.clear();
    ui::ViewHarness bare(tab(), options());
    EXPECT_TRUE(bare.findText("Hiding is not available in this mode."));
    preferences->setNewAppPolicy(NewAppPolicy::hide);
    preferences->setNewAppPolicy(NewAppPolicy::show);
    bare.update();
    runUntilIdle();
    EXPECT_TRUE(outside->calls.empty());
}

TEST_F(GeneralTabTest, TheUpdatesSectionShowsTheUpdaterOrWhyThereIsNone) {
    makeTab({26, 4});
    {
        ui::ViewHarness harness(tab(), options());
        // Before start, the tab explains that this copy does not update itself and offers no check
        // button.
        EXPECT_TRUE(harness.findText("This copy is a development build and does not update itself."));
        EXPECT_FALSE(harness.find("Check for Updates…"));
    }
    // A start error replaces that text with the error itself.
    world->setUpdaterStartError("The feed could not be read.");
    updater->start();
    {
        ui::ViewHarness harness(tab(), options());
        EXPECT_TRUE(harness.findText("The feed could not be read."));
    }
    world->setUpdaterStartError(std::nullopt);
    updater->start();
    ui::ViewHarness harness(tab(), options());
    EXPECT_TRUE(harness.find("Check for Updates…"));
    EXPECT_FALSE(harness.findText("Version 2.1 is available."));
    // The automatic-checks toggle and the check button act on the simulated updater; only a click
    // counts as a person's check.
    ASSERT_TRUE(harness.click("Check for updates automatically"));
    EXPECT_FALSE(world->updaterAutomaticallyChecks());
    ASSERT_TRUE(harness.click("Check for Updates…"));
    EXPECT_EQ(world->softwareUpdateRecord().personChecks, 1);
}

// The tiles must run strictly left to right in this order, each kSampleWidth wide. A click stores
// the symbol, and the selected trait moves to the clicked tile.
TEST_F(GeneralTabTest, SixTilesInOrderChooseTheChevronsPicture) {
    makeTab({26, 4});
    ui::ViewHarness harness(tab(), options());
    const std::vector<std::string> names{"Chevron",
                                         "Arrow",
                                         "Stacked arrows",
                                         "Arrow, in colour",
                                         "Stacked arrows, in colour",
                                         "Stacked arrows, two-tone"};
    double lastX = -1;
    for (const std::string& name : names) {
        const auto tile = harness.find(name);
        ASSERT_TRUE(tile) << name;
        EXPECT_GT(tile->frame().minX(), lastX) << name;
        EXPECT_DOUBLE_EQ(tile->frame().width(), MenuBarSymbolPicker::kSampleWidth) << name;
        lastX = tile->frame().minX();
    }
    ASSERT_TRUE(harness.click("Stacked arrows, two-tone"));
    EXPECT_EQ(preferences->menuBarSymbol(), MenuBarSymbol::stackedTwoTone);
    const ui::AccessibilityNode tree = harness.accessibility();
    EXPECT_TRUE(tree.find("Stacked arrows, two-tone")->traits.contains(ui::AccessibilityTrait::selected));
    EXPECT_FALSE(tree.find("Stacked arrows")->traits.contains(ui::AccessibilityTrait::selected));
}

}  // namespace general_tab_test
}  // namespace
}  // namespace ombrix
