// The person's whole path through Settings in the composed program, on macOS 15, 26 and 27 worlds: the
// chevron's menu opens the window, its toolbar reaches every tab and a reopen the tab used last; in
// General the person pauses and resumes hiding, picks another chevron, puts new icons in Ombrix and sees
// an update found; in Shortcuts records a new panel shortcut and uses it at once, is refused a
// combination apps keep for themselves and shares one another app holds; in Safety forgets the learned
// ways of opening; in About saves a diagnostics report. Each step is a script action played as the
// headless run plays it, on virtual time, and what the person sees is read from the simulated screen
// between the steps. A fresh Mac's walkthrough is played from the first-run scenario and its script.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "app/app_process.h"
#include "app/ombrix_main.h"
#include "host/headless_run.h"
#include "host/host_options.h"
#include "host/script/host_script.h"
#include "host/script_player.h"
#include "platform/window_accessibility.h"
#include "runtime/executor.h"
#include "runtime/files.h"
#include "runtime/image.h"
#include "runtime/json.h"
#include "runtime/subscription.h"
#include "settings/settings_tab.h"
#include "settings/settings_window_controller.h"
#include "sim/compositor.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"
#include "support/temp_dir.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace settings_end_to_end_test {

struct World {
    const char* name;
    const char* version;
};

const World kWorlds[] = {{"macOS15", "15.4"}, {"macOS26", "26.1"}, {"macOS27", "27.0"}};

constexpr const char* kHiddenApp = "com.example.weatherdrop";
// Not running at the start: the person launches it once Ombrix puts new icons away.
constexpr const char* kLaterApp = "com.example.later";
constexpr const char* kChevron = "OmbrixChevron";

// A Mac that ran Ombrix before and offers it updates: WeatherDrop is hidden, Tallytime shows, Later is
// not running yet, and Launcher holds ⌃⌥⌘K without taking its presses for itself.
Json scenarioOn(const std::string& version) {
    auto agent = [](const char* bundleIdentifier, const char* name, const char* identifier,
                    const char* symbol) {
        return Json{{"bundleIdentifier", bundleIdentifier},
                    {"name", name},
                    {"kind", "agent"},
                    {"items", Json::array({Json{{"identifier", identifier},
                                                {"description", name},
                                                {"symbol", symbol},
                                                {"menu", Json::array({"Open " + std::string(name)})}}})}};
    };
    Json weather = agent(kHiddenApp, "WeatherDrop", "weather", "cloud.sun");
    weather["items"][0]["title"] = "72°";
    Json later = agent(kLaterApp, "Later", "later", "clock");
    later["running"] = false;
    return Json{
        {"version", version},
        {"own",
         {{"updateFeed", "https://updates.velmorn.com/ombrix/appcast.xml"},
          {"updateKey", "b3hVcGRhdGVLZXk="},
          {"defaults",
           {{"ox.onboarding.completedVersion", 1}, {"ox.hiddenOwners", Json::array({kHiddenApp})}}}}},
        {"apps",
         Json::array(
             {weather, agent("com.example.tallytime", "Tallytime", "timer", "timer"), later,
              Json{{"bundleIdentifier", "com.example.launcher"},
                   {"name", "Launcher"},
                   {"kind", "agent"},
                   {"hotKeys",
                    Json::array({Json{{"keyCode", 40}, {"modifiers", 0x1900}, {"exclusive", false}}})}}})}};
}

constexpr const char* kOpenSettings = R"(
    {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"},
    {"do": "choose", "item": "Settings…"},
    {"do": "advance", "seconds": 0.5})";

// The form's lower sections lie below the window's bottom edge until the person scrolls to them.
constexpr const char* kScrollDown = R"(
    {"do": "scroll", "at": [720, 500], "dy": -600},
    {"do": "advance", "seconds": 0.5})";

bool holdsLabel(const WindowAccessibilityElement& element, const std::string& label) {
    if (element.label == label) {
        return true;
    }
    for (const WindowAccessibilityElement& child : element.children) {
        if (holdsLabel(child, label)) {
            return true;
        }
    }
    return false;
}

// The program as the host starts it, in a world of its own, played step by step with the host's script
// player, as a headless run plays a script.
class SettingsPath : public testing::RuntimeTest {
protected:
    // The program on a Mac of `scenario` whose home files lie in `storage` (the runtime's home when none).
    void launch(const Json& scenario, const std::optional<std::filesystem::path>& storage = std::nullopt) {
        std::variant<SimScenario, std::string> parsed = SimScenario::parse(scenario.dump());
        ASSERT_TRUE(std::holds_alternative<SimScenario>(parsed)) << std::get<std::string>(parsed);
        world = SimWorld::make(std::move(std::get<SimScenario>(parsed)), storage.value_or(runtime().home()));
        program = OmbrixMain::start(world->platform());
        world->launchOwnApplication();
        advance(HeadlessRun::kLaunchSettle);
        player = std::make_unique<ScriptPlayer>(*world, runtime(), compositor);
        // As the headless run does: an ended process takes the program with it, and the program's own app
        // opened again starts it anew.
        processes = world->observeChanges([this] {
            if (program && world->ownProcessEnded()) {
                program.reset();
            }
            if (world->takeOwnOpenedAgain()) {
                Executor::mainLoop().post([this] {
                    program = OmbrixMain::start(world->platform());
                    world->launchOwnApplication();
                });
            }
        });
    }

    // Plays the actions, each of which must be carried out.
    void play(const std::string& actions) {
        std::variant<HostScript, HostScript::Error> script =
            HostScript::parse(R"({"actions": [)" + actions + "]}");
        ASSERT_TRUE(std::holds_alternative<HostScript>(script))
            << std::get<HostScript::Error>(script).text() << "\n"
            << actions;
        if (std::optional<HostScript::Error> failed = player->play(std::get<HostScript>(script))) {
            FAIL() << failed->text();
        }
    }

    // The program's window on screen with this title.
    std::optional<SimWindowView> shownWindow(const std::string& title) const {
        for (const SimWindowView& window : world->screen().windows) {
            if (window.kind == SimWindowKind::own && window.isOnScreen && window.name == title) {
                return window;
            }
        }
        return std::nullopt;
    }

    // The title of the Settings window while it is on screen.
    std::optional<std::string> settingsTitle() const {
        const std::shared_ptr<SettingsWindowController>& settings =
            program->process()->settings.settingsWindow;
        for (const SimWindowView& window : world->screen().windows) {
            if (window.isOnScreen && window.number == settings->window()->windowNumber()) {
                return window.name;
            }
        }
        return std::nullopt;
    }

    // Whether a shown window of the program offers an element with this label.
    bool shows(const std::string& label) const {
        for (const SimWindowView& window : world->screen().windows) {
            if (window.kind == SimWindowKind::own && window.isOnScreen && window.accessibility &&
                holdsLabel(*window.accessibility, label)) {
                return true;
            }
        }
        return false;
    }

    std::optional<std::string> lastTab() const {
        return world->platform().standardDefaults->string(SettingsWindowController::kLastTabKey);
    }

    std::optional<SimStatusItemView> item(const std::string& owner) const {
        for (const SimStatusItemView& view : world->screen().items) {
            if (view.ownerBundleIdentifier == owner) {
                return view;
            }
        }
        return std::nullopt;
    }

    bool onScreen(const std::string& owner) const {
        const std::optional<SimStatusItemView> view = item(owner);
        return view && view->isOnScreen;
    }

    std::optional<SimStatusItemView> chevron() const {
        for (const SimStatusItemView& view : world->screen().items) {
            if (view.ownerPID == world->ownPID() && view.autosaveName == kChevron) {
                return view;
            }
        }
        return std::nullopt;
    }

    // The entries of the program's menu on screen; empty without one.
    std::vector<std::string> menuEntries() const {
        for (const SimWindowView& window : world->screen().windows) {
            if (window.kind == SimWindowKind::menu && window.ownerPID == world->ownPID() &&
                window.isOnScreen) {
                return window.menuEntries;
            }
        }
        return {};
    }

    bool announced(const std::string& text) const {
        for (const SimAnnouncementRecord& announcement : world->announcements()) {
            if (announcement.text == text) {
                return true;
            }
        }
        return false;
    }

    // The bar's picture where the chevron stands, as the screen shows it.
    Image chevronPicture() {
        const SimScreenState screen = world->screen();
        const std::optional<SimStatusItemView> view = chevron();
        EXPECT_TRUE(view);
        return compositor.drawDisplayArea(screen, screen.displays.at(0).displayID,
                                          view ? view->frame : Rect(), 2);
    }

    // Quits the program and lets the world go, so another can start.
    void quit() {
        processes.cancel();
        player.reset();
        program->process()->platform.application->terminate();
        runUntilIdle();
        program.reset();
        world.reset();
    }

    Compositor compositor;
    std::shared_ptr<SimWorld> world;
    std::shared_ptr<AppDelegate> program;
    std::unique_ptr<ScriptPlayer> player;
    Subscription processes;
};

class SettingsEndToEndTest : public SettingsPath, public ::testing::WithParamInterface<World> {};

TEST_P(SettingsEndToEndTest, TheChevronsMenuOpensSettingsWhoseToolbarReachesEveryTab) {
    launch(scenarioOn(GetParam().version));
    play(kOpenSettings);
    EXPECT_EQ(settingsTitle(), "General");
    EXPECT_EQ(lastTab(), "general");

    // Each toolbar label, also the one already chosen, shows its tab and is kept as the tab used last.
    for (const SettingsTab tab :
         {SettingsTab::shortcuts, SettingsTab::menuBarItems, SettingsTab::panel, SettingsTab::notifications,
          SettingsTab::safety, SettingsTab::about, SettingsTab::about, SettingsTab::general}) {
        SCOPED_TRACE(tab.rawValue());
        play(R"({"do": "click", "label": ")" + tab.title() + R"("}, {"do": "advance", "seconds": 0.3})");
        EXPECT_EQ(settingsTitle(), tab.title());
        EXPECT_EQ(lastTab(), tab.rawValue());
    }

    // "Choose Apps…" opens the list of apps; closed, the window comes back on it when Ombrix is opened
    // again from Finder.
    play(R"({"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"},
            {"do": "choose", "item": "Choose Apps…"},
            {"do": "advance", "seconds": 0.5})");
    EXPECT_EQ(settingsTitle(), "Menu Bar Items");
    play(R"({"do": "key", "key": "w", "modifiers": ["command"]}, {"do": "advance", "seconds": 0.5})");
    EXPECT_FALSE(settingsTitle());
    play(R"({"do": "reopen"}, {"do": "advance", "seconds": 0.5})");
    EXPECT_EQ(settingsTitle(), "Menu Bar Items");
}

TEST_P(SettingsEndToEndTest, GeneralPausesAndResumesHidingPicksAChevronAndPutsNewIconsAway) {
    launch(scenarioOn(GetParam().version));
    play(R"({"do": "advance", "seconds": 2})");
    ASSERT_FALSE(onScreen(kHiddenApp));
    play(kOpenSettings);

    // Another chevron: the bar shows the new picture at once.
    const Image before = chevronPicture();
    play(R"({"do": "click", "label": "Arrow"}, {"do": "advance", "seconds": 0.5})");
    EXPECT_FALSE(chevronPicture() == before) << "the chevron's picture changes";

    // Pausing shows the hidden icon, and the chevron's menu then offers to resume.
    play(R"({"do": "click", "label": "Pause Hiding"}, {"do": "advance", "seconds": 2},
            {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"})");
    EXPECT_TRUE(onScreen(kHiddenApp));
    const std::vector<std::string> entries = menuEntries();
    EXPECT_NE(std::find(entries.begin(), entries.end(), "Resume Hiding"), entries.end()) << entries.size();
    EXPECT_EQ(std::find(entries.begin(), entries.end(), "Pause Hiding"), entries.end());
    play(R"({"do": "choose", "item": "Resume Hiding"}, {"do": "advance", "seconds": 3})");
    EXPECT_FALSE(onScreen(kHiddenApp));

    // New icons go into Ombrix: an app launched afterwards is hidden with its new icon.
    play(R"({"do": "click", "label": "When an app adds a new menu bar icon"},
            {"do": "choose", "item": "Put it in Ombrix"},
            {"do": "advance", "seconds": 0.5},
            {"do": "launch", "app": "com.example.later"},
            {"do": "advance", "seconds": 5})");
    ASSERT_TRUE(item(kLaterApp)) << "the launched app's icon came";
    EXPECT_FALSE(onScreen(kLaterApp));

    // An update the scheduled check finds shows in the tab and in the chevron's menu.
    play(R"({"do": "updateFound", "version": "2.1"}, {"do": "advance", "seconds": 0.5})");
    EXPECT_TRUE(shows("Version 2.1 is available."));
    play(R"({"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"})");
    const std::vector<std::string> offered = menuEntries();
    EXPECT_NE(std::find(offered.begin(), offered.end(), "Update Available: 2.1…"), offered.end());
}

TEST_P(SettingsEndToEndTest, ANewPanelShortcutWorksAtOnceAndRefusalsAndSharingAreSaid) {
    launch(scenarioOn(GetParam().version));
    play(std::string(kOpenSettings) + R"(, {"do": "click", "label": "Shortcuts"},
        {"do": "click", "label": "Panel shortcut"},
        {"do": "key", "key": "j", "modifiers": ["control", "option", "command"]},
        {"do": "advance", "seconds": 0.5})");
    EXPECT_TRUE(shows("Ready"));
    EXPECT_TRUE(shows("Reset to ⌃⌥⌘D"));

    // A combination apps keep for their own commands is refused in words and speech; recording goes on
    // until Escape.
    const std::string refusal = "Apps use ⇧⌘A for their own commands: add ⌥ or ⌃.";
    play(R"({"do": "click", "label": "Panel shortcut"},
            {"do": "key", "key": "a", "modifiers": ["shift", "command"]},
            {"do": "advance", "seconds": 0.3})");
    EXPECT_TRUE(shows(refusal));
    EXPECT_TRUE(announced(refusal));
    play(R"({"do": "key", "key": "escape"}, {"do": "advance", "seconds": 0.3})");

    // The new shortcut opens the panel from anywhere once the window is closed; the old one no longer
    // reaches the program.
    play(R"({"do": "key", "key": "w", "modifiers": ["command"]},
            {"do": "advance", "seconds": 0.5},
            {"do": "key", "key": "d", "modifiers": ["control", "option", "command"]},
            {"do": "advance", "seconds": 0.5})");
    EXPECT_FALSE(shownWindow("Hidden menu bar items"));
    EXPECT_EQ(world->hotKeyPressesDelivered(), 0);
    play(R"({"do": "key", "key": "j", "modifiers": ["control", "option", "command"]},
            {"do": "advance", "seconds": 0.5})");
    EXPECT_TRUE(shownWindow("Hidden menu bar items"));
    EXPECT_EQ(world->hotKeyPressesDelivered(), 1);

    // A combination another app holds waits for the person's word, and then says it is shared.
    play(R"({"do": "key", "key": "escape"}, {"do": "advance", "seconds": 0.5})");
    play(std::string(kOpenSettings) + R"(, {"do": "click", "label": "Panel shortcut"},
        {"do": "key", "key": "k", "modifiers": ["control", "option", "command"]},
        {"do": "advance", "seconds": 0.5})");
    EXPECT_TRUE(shows("Another app already uses ⌃⌥⌘K. It may never reach Ombrix."));
    play(R"({"do": "click", "label": "Use Anyway"}, {"do": "advance", "seconds": 0.5})");
    EXPECT_TRUE(shows("Another app also uses this shortcut. It may not reach Ombrix."));
    EXPECT_FALSE(shows("Use Anyway"));
}

TEST_P(SettingsEndToEndTest, SafetyForgetsTheLearnedWaysAndAboutSavesAReportWithoutThePersonsPaths) {
    launch(scenarioOn(GetParam().version));
    // Opening WeatherDrop from the panel teaches Ombrix how to open it.
    play(R"({"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron"},
            {"do": "advance", "seconds": 1},
            {"do": "click", "label": "72°, WeatherDrop"},
            {"do": "advance", "seconds": 2},
            {"do": "click", "at": [700, 500]},
            {"do": "advance", "seconds": 3})");
    play(std::string(kOpenSettings) + R"(, {"do": "click", "label": "Safety"}, )" + kScrollDown);
    EXPECT_TRUE(shows("Ombrix has learned how to open 1 app."));
    play(
        R"({"do": "click", "label": "Forget Learned Ways to Open Items"}, {"do": "advance", "seconds": 0.5})");
    EXPECT_TRUE(shows("Nothing learned yet."));
    // Nothing learned is kept for the next launch either.
    for (const char* key : {"ox.openStrategy", "ox.openStrategy.separator"}) {
        const std::optional<PropertyListDictionary> stored =
            world->platform().standardDefaults->dictionary(key);
        EXPECT_TRUE(!stored || stored->empty()) << key;
    }

    play(R"({"do": "click", "label": "About"},
            {"do": "click", "label": "Save Diagnostics Report…"},
            {"do": "saveFile", "folder": "~/Documents"},
            {"do": "advance", "seconds": 1})");
    const std::string saved =
        "/Users/person/Documents/Ombrix Diagnostics " + world->screen().date.iso8601().substr(0, 10) + ".txt";
    const std::vector<SimFilesUIModel::ShownSavePanel> panels = world->savePanels();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].savedPath, saved);
    const ReadFileResult read =
        readFile(world->platform().fileSystem->fileSystemRepresentation(saved), 1 << 22);
    ASSERT_TRUE(read.ok());
    const std::string text = read.bytes.value_or("");
    EXPECT_TRUE(text.starts_with("Ombrix — Diagnostics Report\n")) << text.substr(0, 80);
    EXPECT_NE(text.find("[Log since launch ("), std::string::npos);
    EXPECT_EQ(text.find("/Users/person/"), std::string::npos);
    EXPECT_EQ(world->revealedInFinder(), (std::vector<std::vector<std::string>>{{saved}}));
}

// "Fix…" in the chevron's menu of a paused program opens the tab where the person mends the cause.
using SettingsFixTest = SettingsPath;
using SettingsFirstRunTest = SettingsPath;

TEST_F(SettingsFixTest, FixOpensTheTabThatMendsThePause) {
    struct Case {
        const char* name;
        const char* version;
        Json permissions;
        std::optional<std::string> bundlePath;
        const char* tab;
        const char* shown;
    };
    const Case cases[] = {
        {"no Accessibility", "26.1", Json{{"accessibility", false}}, std::nullopt, "Safety", "Accessibility"},
        {"run from ~/Applications", "27.0", Json::object(), "~/Applications/Ombrix.app", "General",
         "Move Ombrix to Applications"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json scenario = scenarioOn(c.version);
        scenario["permissions"] = c.permissions;
        if (c.bundlePath) {
            scenario["own"]["path"] = *c.bundlePath;
        }
        testing::TempDir home;
        launch(scenario, home.path());
        play(R"({"do": "advance", "seconds": 2},
                {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"},
                {"do": "choose", "item": "Fix…"},
                {"do": "advance", "seconds": 1})");
        EXPECT_EQ(settingsTitle(), c.tab);
        EXPECT_TRUE(shows(c.shown));
        quit();
    }
}

// On macOS 27, opened from Downloads (a translocated copy), the walkthrough asks to move Ombrix first: the
// move leaves a copy in Applications and the opened copy where it was, and the program ends and starts
// again from Applications, a new process, resuming on Accessibility with no Location page any more.
TEST_F(SettingsFirstRunTest, OnMacOS27FromDownloadsTheMoveRelaunchesFromApplicationsAndResumes) {
    const std::string translocated =
        "/private/var/folders/q1/x7/T/AppTranslocation/3F2A9C1E-0B7D-4E55-9A61-5D2C8B7E4F10/d/Ombrix.app";
    const std::filesystem::path resources = SimScenario::defaultScenarioPath().parent_path().parent_path();
    const ReadFileResult read = readFile(resources / "scenarios" / "first-run.json", 1 << 20);
    ASSERT_TRUE(read.ok());
    Json scenario = parseJson(read.bytes.value_or("")).value_or(Json());
    scenario["version"] = "27.0";
    scenario["own"]["path"] = translocated;
    launch(scenario);
    const pid_t first = world->ownPID();
    play(
        R"({"do": "advance", "seconds": 1}, {"do": "click", "label": "Continue"}, {"do": "advance", "seconds": 1})");
    EXPECT_TRUE(shows("Step 2 of 5"));
    EXPECT_TRUE(
        shows("Ombrix opens again from Applications. The copy you opened stays where it is, and you can "
              "delete it."));

    // Return presses the page's own button while the step is not done.
    play(R"({"do": "key", "key": "return"}, {"do": "advance", "seconds": 3})");
    const std::shared_ptr<FileSystem> files = world->platform().fileSystem;
    EXPECT_TRUE(files->fileExists("/Applications/Ombrix.app"));
    EXPECT_TRUE(files->fileExists(translocated));
    ASSERT_FALSE(world->ownProcessEnded());
    EXPECT_NE(world->ownPID(), first);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->process()->platform.bundles->mainBundle().bundlePath, "/Applications/Ombrix.app");
    EXPECT_TRUE(shows("Allow Accessibility Access"));
    EXPECT_TRUE(shows("Step 2 of 4"));
    EXPECT_FALSE(shows("Move to Applications"));
}

// The first-run scenario with its script, as the person walks through it: Welcome, Accessibility
// (already allowed), Screen Recording skipped, Done on the choice of apps; the walkthrough is then
// complete and opening Ombrix again from Finder shows Settings.
TEST_F(SettingsFirstRunTest, TheWalkthroughIsWalkedToItsEndAndAReopenThenShowsSettings) {
    testing::TempDir folder;
    HostOptions options;
    options.mode = HostOptions::Mode::headless;
    const std::filesystem::path resources = SimScenario::defaultScenarioPath().parent_path().parent_path();
    options.scenario = resources / "scenarios" / "first-run.json";
    options.script = resources / "scripts" / "first-run.json";
    options.report = folder.path() / "report.json";
    const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.failure;
    const Json& report = outcome.report;

    EXPECT_EQ(report["defaults"]["ox.onboarding.completedVersion"], 1);
    EXPECT_FALSE(report["defaults"].contains("ox.onboarding.step"));
    std::vector<std::string> shown;
    for (const Json& window : report["windows"]) {
        if (window["kind"] == "own" && window["onScreen"].get<bool>()) {
            shown.push_back(window["name"]);
        }
    }
    EXPECT_EQ(shown, std::vector<std::string>{"General"});
    for (const char* picture :
         {"onboarding-welcome.png", "onboarding-accessibility.png", "onboarding-choose-apps.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / picture)) << picture;
    }
}

INSTANTIATE_TEST_SUITE_P(Worlds, SettingsEndToEndTest, ::testing::ValuesIn(kWorlds),
                         [](const ::testing::TestParamInfo<World>& param) { return param.param.name; });

}  // namespace settings_end_to_end_test
}  // namespace
}  // namespace ombrix
