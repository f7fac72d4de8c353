// The Settings window from the person's side: opened from the chevron's menu in headless runs on each
// macOS, on the tab used last also after a relaunch; and, in the composed program on the virtual clock,
// the permission reads it asks for and the login item a moved copy registers; and the onboarding window a
// first run shows, which a reopen from Finder brings back on the step it was closed on.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/ombrix_main.h"
#include "app/permission_center.h"
#include "host/headless_run.h"
#include "host/host_options.h"
#include "settings/launch_at_login.h"
#include "settings/onboarding_window_controller.h"
#include "settings/settings_window_controller.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"
#include "support/temp_dir.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace settings_window_test {

// Fixture for headless runs of the whole program. Each run writes its scenario and script into the
// same temporary folder, so a later run in the same test overwrites the earlier run's files; only
// the returned report keeps what a run found.
class SettingsWindowEndToEndTest : public ::testing::Test {
protected:
    // The scenario holds just the macOS version and a completed onboarding default, so the first
    // window the script meets is whatever its actions open, not the walkthrough.
    Json run(const std::string& version, const std::string& actions) {
        const std::filesystem::path scenario = folder.path() / "scenario.json";
        // A Mac that ran Ombrix before: no onboarding window comes first.
        std::ofstream(scenario) << Json{{"version", version},
                                        {"own", {{"defaults", {{"ox.onboarding.completedVersion", 1}}}}}}
                                       .dump();
        return runOn(scenario, actions);
    }

    // `actions` must be comma-separated JSON objects with no brackets, since they are spliced
    // between `[` and `]`. A nonzero exit code is a non-fatal failure carrying `outcome.failure`,
    // and the report is still returned so the caller's own checks run and show more.
    Json runOn(const std::filesystem::path& scenario, const std::string& actions) {
        HostOptions options;
        options.mode = HostOptions::Mode::headless;
        options.scenario = scenario;
        options.script = folder.path() / "script.json";
        std::ofstream(*options.script) << R"({"actions": [)" + actions + "]}";
        const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.failure;
        return outcome.report;
    }

    // The program's window on screen with this title, when there is one.
    static std::optional<Json> shownWindow(const Json& report, const std::string& title) {
        // Returns the first match. Kind "own" leaves out other apps' windows, and `onScreen`
        // leaves out windows that were closed or ordered out.
        for (const Json& window : report["windows"]) {
            if (window["kind"] == "own" && window["onScreen"].get<bool>() && window["name"] == title) {
                return window;
            }
        }
        return std::nullopt;
    }

    // The program's titled window on screen, when there is one.
    static std::optional<Json> settingsWindow(const Json& report) {
        // The `contains` check comes before indexing, so own windows without an accessibility tree
        // are skipped rather than read. The window's name is its current tab, which the tests
        // compare.
        for (const Json& window : report["windows"]) {
            if (window["kind"] == "own" && window["onScreen"].get<bool>() &&
                window.contains("accessibility") && window["accessibility"]["role"] == "AXWindow") {
                return window;
            }
        }
        return std::nullopt;
    }

    static std::vector<std::string> toolbarButtons(const Json& window) {
        // Looks only at toolbars that are direct children of the window root, and at their direct
        // AXButton children. Labels keep tree order, which matters because the test compares the
        // whole vector.
        std::vector<std::string> labels;
        for (const Json& child : window["accessibility"]["children"]) {
            if (child["role"] == "AXToolbar") {
                for (const Json& button : child["children"]) {
                    if (button["role"] == "AXButton") {
                        labels.push_back(button["label"]);
                    }
                }
            }
        }
        return labels;
    }

    // Whether an element of the window's accessibility tree carries `label`.
    static bool hasElement(const Json& element, const std::string& label) {
        // Depth-first search that stops at the first element whose label matches; an element
        // without children ends its branch.
        if (element.contains("label") && element["label"] == label) {
            return true;
        }
        if (element.contains("children")) {
            for (const Json& child : element["children"]) {
                if (hasElement(child, label)) {
                    return true;
                }
            }
        }
        return false;
    }

    testing::TempDir folder;
};

// A script fragment with no leading or trailing comma, so callers join it to further actions with
// "," themselves. The first second lets the program put its chevron in the bar before the
// right-click.
constexpr const char* kOpenSettings = R"(
    {"do": "advance", "seconds": 1},
    {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"},
    {"do": "choose", "item": "Settings…"},
    {"do": "advance", "seconds": 0.5})";

TEST_F(SettingsWindowEndToEndTest, SettingsOpensFromTheChevronsMenuOnTheTabUsedLastAlsoAfterARelaunch) {
    // Screenshots are kept under the build's output folder with the version in the name, for
    // example settings-window-26.1.png.
    const std::filesystem::path kept(OMBRIX_HOST_TEST_OUTPUT_DIR);
    for (const char* version : {"15.4", "26.1", "27.0"}) {
        SCOPED_TRACE(version);
        const std::string shot = (kept / (std::string("settings-window-") + version + ".png")).string();
        // The script becomes kOpenSettings, then `, {"do": "screenshot", "file": "<shot>"}`, so
        // the picture is taken after the half-second wait.
        const Json opened =
            run(version, std::string(kOpenSettings) + R"(, {"do": "screenshot", "file": ")" + shot + R"("})");
        const std::optional<Json> window = settingsWindow(opened);
        ASSERT_TRUE(window) << opened["windows"].dump();
        // With no tab remembered yet, Settings opens on General, at a fixed 680 by 520.
        EXPECT_EQ((*window)["name"], "General");
        EXPECT_EQ((*window)["bounds"]["width"], 680);
        EXPECT_EQ((*window)["bounds"]["height"], 520);
        EXPECT_EQ(toolbarButtons(*window),
                  (std::vector<std::string>{"General", "Menu Bar Items", "Panel", "Notifications",
                                            "Shortcuts", "Safety", "About"}));
        EXPECT_TRUE(std::filesystem::exists(shot));
        // The General tab fills the window, from the login item to the hiding row.
        for (const char* label : {"Launch at login", "Pause Hiding"}) {
            EXPECT_TRUE(hasElement((*window)["accessibility"], label)) << label;
        }
    }

    // Chooses Safety, closes with ⌘W, quits and relaunches, then opens Settings again. The
    // remembered tab must outlive the relaunch. The fragment ends with a comma, so kOpenSettings
    // follows directly.
    const Json again = run("26.1", std::string(kOpenSettings) + R"(,
        {"do": "click", "label": "Safety"},
        {"do": "key", "key": "w", "modifiers": ["command"]},
        {"do": "advance", "seconds": 0.5},
        {"do": "quit"},
        {"do": "relaunch"},)" + kOpenSettings);
    const std::optional<Json> reopened = settingsWindow(again);
    ASSERT_TRUE(reopened) << again["windows"].dump();
    EXPECT_EQ((*reopened)["name"], "Safety");

    // "Choose Apps…" opens Settings directly on Menu Bar Items, whatever tab was remembered.
    const Json chosen = run("27.0", R"(
        {"do": "advance", "seconds": 1},
        {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"},
        {"do": "choose", "item": "Choose Apps…"},
        {"do": "advance", "seconds": 0.5})");
    const std::optional<Json> items = settingsWindow(chosen);
    ASSERT_TRUE(items) << chosen["windows"].dump();
    EXPECT_EQ((*items)["name"], "Menu Bar Items");
}

// ---- the composed program on the virtual clock

class SettingsWindowProgramTest : public testing::WorldTest {
protected:
    // Builds the world in the runtime's home and starts the program on its platform. It then
    // launches the program's own application and drains the work queue so the tests start from a
    // settled program. It must run before process().
    std::shared_ptr<AppDelegate> launch(testing::WorldBuilder builder = testing::WorldBuilder()) {
        world = builder.build(runtime().home());
        delegate = OmbrixMain::start(world->platform(), nullptr);
        world->launchOwnApplication();
        runUntilIdle();
        return delegate;
    }
    AppProcess& process() { return *delegate->process(); }
    // A running counter of permission reads started. Tests compare differences against an earlier
    // sample, never its absolute value.
    uint64_t readsStarted() { return process().environment->permissions()->gate().lastStarted; }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(SettingsWindowProgramTest,
       PermissionsAreReadEvery3SecondsWhileTheWindowIsOpenAndEvery30AfterTheClose) {
    // A Mac that ran Ombrix before: the onboarding window, which watches the permissions too, stays closed.
    launch(testing::WorldBuilder().version(26, 1).ownDefault(OnboardingWindowController::kCompletedVersionKey,
                                                             int64_t{1}));
    world->setAccessibilityTrusted(true);
    // A minute on the virtual clock lets the startup reads finish before the counting begins.
    advance(seconds(60));
    SettingsWindowController& settings = *process().settings.settingsWindow;

    uint64_t before = readsStarted();
    settings.show();
    runUntilIdle();
    // One read as the window starts watching, one more as it becomes key.
    EXPECT_EQ(readsStarted() - before, 2u);

    before = readsStarted();
    // At one read every 3 seconds, 9 seconds start reads at 3, 6 and 9, which makes 3.
    advance(seconds(9));
    EXPECT_EQ(readsStarted() - before, 3u);

    // Closing drops the window's watch, so only the 30-second reading remains. 29 seconds start
    // none, and the 30th second starts one.
    settings.window()->performClose();
    runUntilIdle();
    before = readsStarted();
    advance(seconds(29));
    EXPECT_EQ(readsStarted() - before, 0u);
    advance(seconds(1));
    EXPECT_EQ(readsStarted() - before, 1u);

    // Becoming key again asks one fresh read.
    settings.show();
    runUntilIdle();
    // `before` is sampled after show() settles, so only the read asked for by becoming key again
    // is counted.
    before = readsStarted();
    settings.window()->orderOut();
    settings.window()->makeKeyAndOrderFront();
    runUntilIdle();
    EXPECT_EQ(readsStarted() - before, 1u);
}

TEST_F(SettingsWindowProgramTest, AMovedCopyRegistersItsLoginItemOnlyFromWhereItMay) {
    struct Case {
        int major;
        const char* bundlePath;
        bool registers;
    };
    // On 27, a copy in the home Applications folder must not register, while one in /Applications
    // does. On 26, the home folder copy registers too.
    for (const Case& c : {Case{27, "/Users/person/Applications/Ombrix.app", false},
                          Case{27, "/Applications/Ombrix.app", true},
                          Case{26, "/Users/person/Applications/Ombrix.app", true}}) {
        SCOPED_TRACE(std::string(c.bundlePath) + " on " + std::to_string(c.major));
        testing::WorldBuilder builder;
        builder.version(c.major).ownBundlePath(c.bundlePath);
        // Each case replaces the previous world and delegate, so every case starts a fresh
        // program.
        world = builder.build(runtime().home());
        // Set before start, so the program finds the after-move flag at launch.
        world->platform().standardDefaults->set(LaunchAtLogin::kRegisterAfterMoveKey, true);
        delegate = OmbrixMain::start(world->platform(), nullptr);
        world->launchOwnApplication();
        runUntilIdle();
        // A registration happens once or not at all. The flag is removed only when it registers
        // and stays for a later launch otherwise.
        EXPECT_EQ(world->loginItemRecord().registers, c.registers ? 1 : 0);
        EXPECT_EQ(
            world->platform().standardDefaults->boolValue(LaunchAtLogin::kRegisterAfterMoveKey).has_value(),
            !c.registers);
        // Terminating and draining ends this case's program before the next case builds its own.
        world->platform().application->terminate();
        runUntilIdle();
    }
}

TEST_F(SettingsWindowEndToEndTest, AFirstRunShowsTheWalkthroughAndAReopenResumesIt) {
    // The scenario files sit in the folder of the default scenario.
    const std::filesystem::path scenarios = SimScenario::defaultScenarioPath().parent_path();
    const std::string shot = (std::filesystem::path(OMBRIX_HOST_TEST_OUTPUT_DIR) / "first-run.png").string();
    const Json first = runOn(scenarios / "first-run.json", R"({"do": "advance", "seconds": 1},
        {"do": "screenshot", "file": ")" + shot + R"("})");
    const std::optional<Json> welcome = shownWindow(first, "Welcome to Ombrix");
    ASSERT_TRUE(welcome) << first["windows"].dump();
    // The walkthrough window is 520 wide and starts on its first of four steps.
    EXPECT_EQ((*welcome)["bounds"]["width"], 520);
    EXPECT_TRUE(hasElement((*welcome)["accessibility"], "Step 1 of 4"));
    EXPECT_TRUE(std::filesystem::exists(shot));

    // Closed on the second page, it opens there again when the person opens Ombrix from Finder.
    const Json resumed = runOn(scenarios / "first-run.json", R"({"do": "advance", "seconds": 1},
        {"do": "click", "label": "Continue"},
        {"do": "key", "key": "w", "modifiers": ["command"]},
        {"do": "advance", "seconds": 1},
        {"do": "reopen"},
        {"do": "advance", "seconds": 1})");
    const std::optional<Json> again = shownWindow(resumed, "Welcome to Ombrix");
    ASSERT_TRUE(again) << resumed["windows"].dump();
    EXPECT_TRUE(hasElement((*again)["accessibility"], "Step 2 of 4"));
    EXPECT_EQ(resumed["defaults"]["ox.onboarding.step"], 2);
    EXPECT_FALSE(resumed["defaults"].contains("ox.onboarding.completedVersion"));

    // A Mac that completed it opens Settings instead.
    const Json completed = runOn(scenarios / "default.json", R"({"do": "advance", "seconds": 1},
        {"do": "reopen"},
        {"do": "advance", "seconds": 1})");
    EXPECT_FALSE(shownWindow(completed, "Welcome to Ombrix"));
    EXPECT_TRUE(shownWindow(completed, "General")) << completed["windows"].dump();
}

}  // namespace settings_window_test
}  // namespace
}  // namespace ombrix
