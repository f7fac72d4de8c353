/*
 * Drives the Shortcuts settings tab in a view harness over a simulated macOS of a chosen major
 * version. make() builds preferences, a hot key center with Show All registered, the shortcut
 * controllers, a key window and the services the view reads, then opens the view. Tests click key
 * caps, send key presses, and check shown text, the accessibility tree, announcements and
 * controller state. The Notification Center handler, controller apply and row exist only from
 * version 27. One test also renders light and dark pictures to PNG and samples pixels from them.
 */
#include "shortcuts/shortcuts_settings_view.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/preferences.h"
#include "platform/application.h"
#include "platform/window.h"
#include "render/qt_text_measurer.h"
#include "runtime/files.h"
#include "runtime/png.h"
#include "shortcuts/shortcut_controllers.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"
#include "ui/containers.h"
#include "ui/platform_environment.h"
#include "ui/primitives.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace shortcuts_tab_test {

// The same ⌃⌥⌘ set in two encodings: the stored Carbon mask and the event ModifierFlag bits. A key
// press recorded with the flags must come out equal to kComboJ, which uses the mask.
constexpr uint32_t kTabControlOptionCommand = 0x1900;
constexpr uint64_t kTabControlOptionCommandFlags =
    ModifierFlag::control | ModifierFlag::option | ModifierFlag::command;
constexpr uint16_t kTabKeyJ = 38;
constexpr uint16_t kTabKeyD = 2;
constexpr uint16_t kTabKeyA = 0;
constexpr uint16_t kTabDelete = 51;
constexpr uint16_t kTabEscape = 53;
constexpr KeyCombo kComboJ{kTabKeyJ, kTabControlOptionCommand};
// A blue accent; the pixel checks rely on its blue channel being far above its red.
constexpr render::Color kTabAccent{0.0, 0.48, 1.0, 1.0};

// Status shown when another app also holds the combination; it is also the last part of the Show
// All row's accessibility label.
const char* const kSharedText = "Another app also uses this shortcut. It may not reach Ombrix.";

// The Shortcuts tab over the program's shortcut controllers as the shell wires them at launch, in a key
// window of the program.
class ShortcutsTabTest : public testing::WorldTest {
public:
    // Drops the previous objects, harness first, because it holds the view over the services and
    // controllers. The before hook runs ahead of any registration, so a refused or shared
    // combination is already in place when the controllers apply.
    void make(int major, const std::function<void(SimWorld&)>& before = nullptr) {
        // The world before goes first, with the defaults it still had to write.
        harness.reset();
        services.reset();
        controllers.reset();
        preferences.reset();
        window.reset();
        world.reset();
        runUntilIdle();
        world = build(testing::WorldBuilder().version(major));
        platform = world->platform();
        if (before) {
            before(*world);
        }
        preferences =
            std::make_shared<Preferences>(platform.standardDefaults, OSVersionFlags(world->version()));
        // Show All is registered with an empty handler, so its row starts as Ready.
        center = HotKeyCenter::make(platform.hotKeys);
        center->registerHotKey(showAllCombo, [] {});
        ShortcutControllers::Handlers handlers{.panel = [] {}};
        // Below 27 no handler is given and nothing is applied for Notification Center; the
        // services still receive whatever notificationCenter() returns.
        if (major >= 27) {
            handlers.notificationCenter = [] {};
        }
        controllers = std::make_unique<ShortcutControllers>(preferences, center, std::move(handlers));
        // Applied before the view opens, so the view's first update sees the registration result.
        controllers->panel()->apply();
        if (major >= 27) {
            controllers->notificationCenter()->apply();
        }
        // The window is made key so the view's host window resolves to a key window.
        window = platform.windows->makeWindow(Rect(100, 100, 600, 500), WindowStyleMask::titled);
        window->makeKeyAndOrderFront();
        services = std::make_shared<const ShortcutsSettingsServices>(ShortcutsSettingsServices{
            .panelShortcut = controllers->panel(),
            .notificationCenterShortcut = controllers->notificationCenter(),
            .hotKeys = center,
            .preferences = preferences,
            .flags = OSVersionFlags(world->version()),
            .recorder = {platform.symbolicHotKeys, platform.keyboardLayouts, platform.announcements, center},
        });
        open();
    }

    // A fixed 560 by 560 size with the given scheme and accent. The window is passed as a
    // weak_ptr, so the environment does not keep it alive after make() resets it.
    ui::ViewHarness::Options options(ui::ColorScheme scheme = ui::ColorScheme::light) const {
        ui::ViewHarness::Options made;
        made.size = {560, 560};
        made.environment.colorScheme = scheme;
        made.environment.accentColor = kTabAccent;
        made.environment.set(ui::hostWindowKey, std::weak_ptr<Window>(window));
        return made;
    }
    // Drops the old harness before building the new one; update lays the view out and runUntilIdle
    // lets queued work settle.
    void open(ui::ColorScheme scheme = ui::ColorScheme::light) {
        harness.reset();
        harness = std::make_unique<ui::ViewHarness>(ShortcutsSettingsView{services}, options(scheme));
        harness->update();
        runUntilIdle();
    }

    bool shows(const std::string& text) const { return harness->findText(text).has_value(); }
    // Clicks the cap to start recording, then sends one key press. A failed ASSERT returns only
    // from this helper, so the calling test goes on.
    void record(const std::string& cap, uint16_t keyCode, uint64_t modifiers) {
        ASSERT_TRUE(harness->click(cap));
        harness->key(ui::KeyPress{keyCode, "", "", modifiers});
        runUntilIdle();
    }
    // Empty when nothing has been announced yet.
    std::string lastAnnouncement() const {
        const auto all = world->announcements();
        return all.empty() ? std::string() : all.back().text;
    }
    PanelShortcutController& panel() { return *controllers->panel(); }
    NotificationCenterShortcutController& notificationCenter() { return *controllers->notificationCenter(); }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<HotKeyCenter> center;
    std::unique_ptr<ShortcutControllers> controllers;
    std::shared_ptr<Window> window;
    std::shared_ptr<const ShortcutsSettingsServices> services;
    std::unique_ptr<ui::ViewHarness> harness;
};

// Each version gets a fresh world through make().
TEST_F(ShortcutsTabTest, SafetyAndPanelEverywhereAndNotificationCenterFrom27) {
    for (const int major : {15, 26, 27}) {
        SCOPED_TRACE(major);
        make(major);
        EXPECT_TRUE(shows("Safety"));
        EXPECT_TRUE(shows("Panel"));
        EXPECT_EQ(shows("Notification Center"), major >= 27);
    }
}

// The row's accessibility label joins name, description, shortcut and status with ", ". Finding it
// whole shows the row is one element.
TEST_F(ShortcutsTabTest, TheShowAllRowSaysHowMacOSRegisteredIt) {
    struct Case {
        const char* name;
        std::function<void(SimWorld&)> mac;
        bool unregister;
        const char* status;
    };
    const Case cases[] = {
        {"registered alone", nullptr, false, "Ready"},
        {"not registered", nullptr, true, "Not active"},
        {"another app holds it too",
         [](SimWorld& mac) { mac.holdHotKeyInAnotherApp(showAllCombo.keyCode, showAllCombo.modifiers); },
         false, kSharedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(26, c.mac);
        // Unregisters after make(), then rebuilds the view so it reads the new state.
        if (c.unregister) {
            center->unregister(showAllCombo);
            open();
        }
        EXPECT_TRUE(shows(c.status));
        const ui::AccessibilityNode tree = harness->accessibility();
        const ui::AccessibilityNode* row = tree.find(
            "Show All Icons, Shows every hidden icon and pauses hiding "
            "until you resume it., Shortcut ⌃⌥⌘H, " +
            std::string(c.status));
        EXPECT_NE(row, nullptr) << "the row is one element";
    }
}

TEST_F(ShortcutsTabTest, ThePanelEditorFollowsTheChoiceAndTheRecording) {
    make(26);
    EXPECT_TRUE(shows("Ready"));
    EXPECT_FALSE(shows("Reset to ⌃⌥⌘D"));

    // With the choice none, the cap still reads ⌃⌥⌘D but the status is Not active, and no Reset is
    // offered.
    preferences->setPanelShortcut(ShortcutChoice::none());
    panel().apply();
    runUntilIdle();
    EXPECT_EQ(harness->accessibility().find("Panel shortcut")->value, "Control Option Command D");
    EXPECT_TRUE(shows("Not active"));
    EXPECT_FALSE(shows("Reset to ⌃⌥⌘D"));

    // While the cap records, the panel's hot key is suspended; a recorded combination resumes it
    // and becomes the effective one.
    ASSERT_TRUE(harness->click("Panel shortcut"));
    EXPECT_TRUE(shows("Type the new shortcut. Esc cancels, Delete goes back to ⌃⌥⌘D."));
    EXPECT_TRUE(panel().isSuspended());
    harness->key(ui::KeyPress{kTabKeyJ, "", "", kTabControlOptionCommandFlags});
    runUntilIdle();
    EXPECT_FALSE(panel().isSuspended());
    EXPECT_EQ(panel().effective(), kComboJ);
    EXPECT_TRUE(shows("Reset to ⌃⌥⌘D"));

    // Recording ⌃⌥⌘D stores the standard choice: the Reset button goes.
    record("Panel shortcut", kTabKeyD, kTabControlOptionCommandFlags);
    // ombrixs.front() is the first entry of the panel config; its stored choice is standard, not
    // custom, after recording D.
    EXPECT_EQ(preferences->panelConfig().ombrixs.front().shortcut, ShortcutChoice::standard());
    EXPECT_FALSE(shows("Reset to ⌃⌥⌘D"));

    // Delete while recording goes back to ⌃⌥⌘D.
    record("Panel shortcut", kTabKeyJ, kTabControlOptionCommandFlags);
    // Delete with no modifiers while recording restores the standard combination.
    record("Panel shortcut", kTabDelete, 0);
    EXPECT_EQ(panel().effective(), standardPanelCombo);
    EXPECT_EQ(preferences->panelConfig().ombrixs.front().shortcut, ShortcutChoice::standard());
}

TEST_F(ShortcutsTabTest, AFallbackReadsInOrangeWithTheCustomCombinationItsErrorAndWhatOpensThePanel) {
    // The simulated mac refuses ⌃⌥⌘J, so applying the custom choice falls back to the standard
    // combination, and the status line shows the error code and is tinted orange.
    make(26, [](SimWorld& mac) {
        mac.refuseHotKey(kTabKeyJ, kTabControlOptionCommand, HotKeyStatus::eventHotKeyInvalidErr);
    });
    preferences->setPanelShortcut(ShortcutChoice::custom(kComboJ.stored()));
    panel().apply();
    runUntilIdle();
    EXPECT_TRUE(shows("⌃⌥⌘J could not be registered (error -9879). ⌃⌥⌘D opens the panel instead."));
    EXPECT_EQ(panelStatusLine(panel().status(), panel().effective(), *platform.keyboardLayouts).tint,
              ui::ShapeStyle::color(StatusTint::orange));
}

TEST_F(ShortcutsTabTest, ASharedRecordingAsksFirstAndAnUnansweredQuestionIsDiscarded) {
    const char* const warning = "Another app already uses ⌃⌥⌘J. It may never reach Ombrix.";
    struct Case {
        const char* name;
        std::function<void(ShortcutsTabTest&)> answer;
        KeyCombo effective;
        std::optional<const char*> status;
    };
    // Every answer leaves nothing pending. Replacing the root acts as switching tabs: the question
    // is dropped, the standard combination stays, and no status is checked because the tab is
    // gone.
    const Case cases[] = {
        {"another tab discards it",
         [](ShortcutsTabTest& t) { t.harness->graph().setRoot(ui::text("General")); }, standardPanelCombo,
         std::nullopt},
        {"Cancel keeps the old one", [](ShortcutsTabTest& t) { t.harness->click("Cancel"); },
         standardPanelCombo, "Ready"},
        {"Use Anyway takes it, shared", [](ShortcutsTabTest& t) { t.harness->click("Use Anyway"); }, kComboJ,
         kSharedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(26, [](SimWorld& mac) { mac.holdHotKeyInAnotherApp(kTabKeyJ, kTabControlOptionCommand); });
        record("Panel shortcut", kTabKeyJ, kTabControlOptionCommandFlags);
        EXPECT_TRUE(shows(warning));
        EXPECT_EQ(lastAnnouncement(), warning);
        c.answer(*this);
        // Updates and settles so the answer reaches the controller and the view before the checks.
        harness->update();
        runUntilIdle();
        EXPECT_FALSE(panel().pending());
        EXPECT_EQ(panel().effective(), c.effective);
        if (c.status) {
            EXPECT_FALSE(shows(warning));
            EXPECT_TRUE(shows(*c.status));
        }
    }
}

TEST_F(ShortcutsTabTest, EachEditorRefusesTheOthersCombinationByName) {
    make(27);
    // Each editor refuses the other's combination by its name. The refusal is shown and announced,
    // and the Notification Center combination stays empty.
    record("Notification Center shortcut", kTabKeyD, kTabControlOptionCommandFlags);
    EXPECT_TRUE(shows("⌃⌥⌘D is Ombrix’s Open Panel shortcut."));
    EXPECT_EQ(lastAnnouncement(), "⌃⌥⌘D is Ombrix’s Open Panel shortcut.");
    EXPECT_FALSE(notificationCenter().combo());

    record("Notification Center shortcut", kTabKeyJ, kTabControlOptionCommandFlags);
    EXPECT_EQ(notificationCenter().combo(), kComboJ);
    EXPECT_FALSE(shows("⌃⌥⌘D is Ombrix’s Open Panel shortcut."));  // a successful recording clears it

    record("Panel shortcut", kTabKeyJ, kTabControlOptionCommandFlags);
    EXPECT_TRUE(shows("⌃⌥⌘J is Ombrix’s Open Notification Center shortcut."));
    // The panel refuses J, which Notification Center now holds, and its stored choice stays
    // standard.
    EXPECT_EQ(panel().effective(), standardPanelCombo);
    EXPECT_EQ(preferences->panelConfig().ombrixs.front().shortcut, ShortcutChoice::standard());
}

TEST_F(ShortcutsTabTest, DeleteRemovesTheNotificationCenterShortcutAndARefusalStaysUntilTheNextChange) {
    make(27);
    record("Notification Center shortcut", kTabKeyJ, kTabControlOptionCommandFlags);
    // The remove button appears only while a combination is set.
    EXPECT_TRUE(harness->find("Remove the Notification Center shortcut"));

    // A refusal of the recorder's own outlives the recording.
    record("Notification Center shortcut", kTabKeyA, 0);
    harness->key(ui::KeyPress{kTabEscape, "", "", 0});
    runUntilIdle();
    EXPECT_TRUE(shows("A needs ⌘ or ⌃, plus one more modifier key."));
    EXPECT_TRUE(shows("A needs ⌘ or ⌃, plus one more modifier key."));

    // Removing clears the refusal and the combination, shows the empty prompt and hides the button
    // itself.
    harness->click("Remove the Notification Center shortcut");
    EXPECT_FALSE(shows("A needs ⌘ or ⌃, plus one more modifier key."));
    EXPECT_FALSE(notificationCenter().combo());
    EXPECT_TRUE(shows("No shortcut. Click the key cap to choose one."));
    EXPECT_FALSE(harness->find("Remove the Notification Center shortcut"));

    record("Notification Center shortcut", kTabKeyJ, kTabControlOptionCommandFlags);
    // Delete in this editor removes the combination, unlike the panel editor, where it restores
    // ⌃⌥⌘D.
    record("Notification Center shortcut", kTabDelete, 0);
    EXPECT_FALSE(notificationCenter().combo());
    EXPECT_TRUE(shows("No shortcut. Click the key cap to choose one."));
}

// How far a pixel leans to blue: the accent's tint shows as blue above red.
int blueLean(const Rgba8& pixel) {
    // An accent-filled pixel gives about 255 − 0 = 255; a neutral grey, whose red and blue are
    // equal, gives about 0.
    return static_cast<int>(pixel.b) - static_cast<int>(pixel.r);
}

TEST_F(ShortcutsTabTest, PicturesInLightAndDarkShowTheRecordingCapInTheAccent) {
    for (const auto& [scheme, file] : {std::pair{ui::ColorScheme::light, "shortcuts-tab-light.png"},
                                       std::pair{ui::ColorScheme::dark, "shortcuts-tab-dark.png"}}) {
        SCOPED_TRACE(file);
        // Another app holds ⌃⌥⌘J, so recording it later raises the shared question that appears in
        // the picture.
        make(27, [](SimWorld& mac) { mac.holdHotKeyInAnotherApp(kTabKeyJ, kTabControlOptionCommand); });
        // Drawn text measured as it is drawn, so that the caps fit what they show.
        ui::ViewHarness::Options drawn = options(scheme);
        drawn.measurer = &render::QtTextMeasurer::shared();
        // Over the window's own background, as the Settings window shows it.
        const render::Color windowBackground = scheme == ui::ColorScheme::dark
                                                   ? render::Color{0.16, 0.16, 0.16, 1}
                                                   : render::Color{0.93, 0.93, 0.93, 1};
        // Built directly instead of through open(), so that the measurer and the window background
        // apply.
        harness = std::make_unique<ui::ViewHarness>(
            ui::View(ShortcutsSettingsView{services}).background(ui::ShapeStyle::color(windowBackground)),
            drawn);
        runUntilIdle();

        // A refusal first, in the panel editor.
        record("Panel shortcut", kTabKeyA, ModifierFlag::command);
        harness->key(ui::KeyPress{kTabEscape, "", "", 0});
        EXPECT_TRUE(shows("⌘A would take a command from every app: add ⌥ or ⌃."));

        // Then the panel asks about a shared combination while Notification Center's cap records with ⌘.
        record("Panel shortcut", kTabKeyJ, kTabControlOptionCommandFlags);
        // Taken before the Notification Center cap starts recording, while the panel cap is idle.
        const Rect idleCap = harness->find("Panel shortcut")->frame();
        ASSERT_TRUE(harness->click("Notification Center shortcut"));
        // Holding ⌘ while Notification Center records, so its cap shows a recording in progress.
        harness->flagsChanged(ModifierFlag::command);
        runUntilIdle();
        EXPECT_TRUE(shows("Another app already uses ⌃⌥⌘J. It may never reach Ombrix."));
        EXPECT_TRUE(shows("Use Anyway"));

        const Image picture = harness->render();
        const std::optional<std::vector<uint8_t>> png = encodePng(picture);
        ASSERT_TRUE(png);
        // The picture is written to OMBRIX_SHORTCUTS_TEST_OUTPUT_DIR as the loop's file name.
        ASSERT_TRUE(
            writeFileAtomically(std::filesystem::path(OMBRIX_SHORTCUTS_TEST_OUTPUT_DIR) / file, *png));

        const Rect cap = harness->find("Notification Center shortcut")->frame();
        const double scale = picture.scale();
        // Samples 4 points in from the cap's left edge at its vertical middle, in pixels. A cap at
        // minX 100 and midY 50 at scale 2 reads pixel (208, 100).
        auto at = [&](const Rect& r) {
            return picture.pixel(static_cast<int>((r.minX() + 4) * scale),
                                 static_cast<int>(r.midY() * scale));
        };
        // The recording cap must lean well to blue, and the idle cap must stay within 12 of
        // neutral.
        EXPECT_GT(blueLean(at(cap)), 20) << "the recording cap is filled with the accent";
        EXPECT_LT(std::abs(blueLean(at(idleCap))), 12) << "an idle cap is grey";
    }
}

}  // namespace shortcuts_tab_test
}  // namespace
}  // namespace ombrix
