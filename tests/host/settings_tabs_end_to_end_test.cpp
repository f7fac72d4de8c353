// Settings' tabs from the person's side, in headless runs of the whole program: the Menu Bar Items list
// follows apps quitting and launching while it is open; with the chevron pushed off a full bar, opening
// Ombrix again brings Settings, whose list holds every app of the bar. (Each control's reach into its
// subsystem is a row of the host link table.)
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "full_bar_world.h"
#include "host/headless_run.h"
#include "host/host_options.h"
#include "runtime/json.h"
#include "settings_report.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace settings_tabs_end_to_end_test {

using settings_report::element;
using settings_report::settingsWindow;
using settings_report::statusItem;

// The person right-clicks the chevron and chooses "Choose Apps…".
constexpr const char* kChooseApps = R"(
    {"do": "advance", "seconds": 1},
    {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"},
    {"do": "choose", "item": "Choose Apps…"},
    {"do": "advance", "seconds": 1})";

Json scenarioFile(const std::string& file) {
    std::ifstream in(SimScenario::defaultScenarioPath().parent_path() / file);
    return Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
}

Json scenarioAt(const std::string& file, const std::optional<std::string>& version) {
    Json scenario = scenarioFile(file);
    if (version) {
        scenario["version"] = *version;
    }
    return scenario;
}

std::vector<std::string> hiddenOwners(const Json& report) {
    const Json& defaults = report["defaults"];
    return defaults.contains("ox.hiddenOwners") ? defaults["ox.hiddenOwners"].get<std::vector<std::string>>()
                                                : std::vector<std::string>{};
}

bool holds(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Then types part of a name into the search field and flips the switch of the row it leaves.
std::string searchAndSwitch(const std::string& typed, const std::string& name) {
    return R"(,
    {"do": "click", "label": "Search apps and system items"},
    {"do": "type", "text": ")" +
           typed + R"("},
    {"do": "click", "label": ")" +
           name + R"(, show in menu bar"},
    {"do": "advance", "seconds": 5})";
}

// The program's shown window named `name` (the panel is "Hidden menu bar items").
std::optional<Json> shownWindow(const Json& report, const std::string& name) {
    for (const Json& window : report["windows"]) {
        if (window["kind"] == "own" && window["onScreen"].get<bool>() && window["name"] == name) {
            return window;
        }
    }
    return std::nullopt;
}

class SettingsTabsRun {
public:
    HeadlessRun::Outcome run(const Json& scenario, const std::string& actions) {
        HostOptions options;
        options.mode = HostOptions::Mode::headless;
        options.scenario = folder.path() / "scenario.json";
        std::ofstream(options.scenario) << scenario.dump();
        options.script = folder.path() / "script.json";
        std::ofstream(*options.script) << R"({"actions": [)" + actions + "]}";
        options.report = folder.path() / "run" / "report.json";
        HeadlessRun::Outcome outcome = HeadlessRun::run(options);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.failure;
        return outcome;
    }

    testing::TempDir folder;
};

class SettingsTabsTest : public ::testing::Test, protected SettingsTabsRun {};

// Without reopening the window: ClipStack quits and keeps its row as not running; an app that launches
// gets a row.
TEST_F(SettingsTabsTest, TheListFollowsTheBarWhileItIsOpen) {
    Json scenario = scenarioAt("default.json", "26.6");
    scenario["apps"].push_back(
        Json{{"bundleIdentifier", "com.example.latecomer"},
             {"name", "Latecomer"},
             {"kind", "agent"},
             {"running", false},
             {"items", Json::array({Json{{"identifier", "late"}, {"symbol", "star"}}})}});
    const Json report = run(scenario, std::string(kChooseApps) + R"(,
        {"do": "quit", "app": "ClipStack"},
        {"do": "launch", "app": "com.example.latecomer"},
        {"do": "advance", "seconds": 3})")
                            .report;
    const std::optional<Json> settings = shownWindow(report, "Menu Bar Items");
    ASSERT_TRUE(settings) << report["windows"].dump();
    const Json& tree = (*settings)["accessibility"];
    EXPECT_TRUE(element(tree, "ClipStack, not running"));
    EXPECT_FALSE(element(tree, "ClipStack, running"));
    EXPECT_TRUE(element(tree, "Latecomer, running"));
    EXPECT_TRUE(element(tree, "Latecomer, show in menu bar"));
}

// Spotlight in the bar, drawn by its own agent without an identifier: Settings lists it once Ombrix sees
// it, and where macOS lets Ombrix move it (x.6) its switch hides it behind the divider; on older minors its
// row is locked. (Sound, drawn by Control Center, has its rows in the link table.)
struct SystemItemCase {
    const char* name;
    const char* scenario;
    const char* version;
    const char* item;      // the row's name
    const char* owner;     // the report's owner of its status item
    const char* autosave;  // its autosave name
    bool hides;
};

class SettingsTabsSystemItemTest : public ::testing::TestWithParam<SystemItemCase>,
                                   protected SettingsTabsRun {};

TEST_P(SettingsTabsSystemItemTest, ItsSwitchHidesItWhereMacOSLetsOmbrix) {
    const SystemItemCase& c = GetParam();
    const Json scenario = scenarioAt(c.scenario, c.version);
    const Json report = run(scenario, std::string(kChooseApps) + searchAndSwitch(c.item, c.item)).report;
    const std::optional<Json> settings = shownWindow(report, "Menu Bar Items");
    ASSERT_TRUE(settings) << report["windows"].dump();
    const Json& tree = (*settings)["accessibility"];
    const std::optional<Json> itemSwitch = element(tree, std::string(c.item) + ", show in menu bar");
    ASSERT_TRUE(itemSwitch) << tree.dump();
    const Json* item = statusItem(report, c.owner, c.autosave);
    ASSERT_NE(item, nullptr) << report["statusItems"].dump();
    const std::string locked =
        "Ombrix cannot hide this on this version of macOS, so it stays in the menu bar.";
    if (c.hides) {
        EXPECT_EQ((*itemSwitch)["value"], "0");
        EXPECT_FALSE((*item)["onScreen"].get<bool>());
        const Json* divider = statusItem(report, "com.velmorn.ombrix", "OmbrixSeparator");
        ASSERT_NE(divider, nullptr);
        EXPECT_LT((*item)["frame"]["x"].get<double>(), (*divider)["frame"]["x"].get<double>());
        EXPECT_FALSE(element(tree, locked));
    } else {
        EXPECT_EQ((*itemSwitch)["value"], "1");
        EXPECT_FALSE(itemSwitch->contains("actions")) << "the switch is disabled";
        EXPECT_TRUE((*item)["onScreen"].get<bool>());
        EXPECT_TRUE(element(tree, locked));
    }
}

const SystemItemCase kSystemItemCases[] = {
    {"Spotlight_macOS26_6", "default.json", "26.6", "Spotlight", "com.apple.Spotlight", "Item-0", true},
    {"Spotlight_macOS26_1", "default.json", "26.1", "Spotlight", "com.apple.Spotlight", "Item-0", false},
    {"Spotlight_macOS15_6", "macos15.json", "15.6", "Spotlight", "com.apple.Spotlight", "Item-0", true},
    {"Spotlight_macOS15_5", "macos15.json", "15.5", "Spotlight", "com.apple.Spotlight", "Item-0", false}};

INSTANTIATE_TEST_SUITE_P(Items, SettingsTabsSystemItemTest, ::testing::ValuesIn(kSystemItemCases),
                         [](const ::testing::TestParamInfo<SystemItemCase>& param) {
                             return param.param.name;
                         });

// The chevron pushed off a full bar: opening Ombrix again brings Settings, whose Menu Bar Items list holds
// every app of the bar, the ones pushed off the screen too, and a switch there still hides.
TEST_F(SettingsTabsTest, WithTheChevronOffAFullBarReopenBringsSettingsWithEveryApp) {
    Json scenario = Json::parse(testing::fullBarScenario("26.1", 8, 72));
    scenario["own"]["defaults"]["ox.onboarding.completedVersion"] = 1;
    const Json report = run(scenario, R"(
        {"do": "advance", "seconds": 10},
        {"do": "launch", "app": "com.example.crowd"},
        {"do": "advance", "seconds": 20},
        {"do": "reopen"},
        {"do": "advance", "seconds": 1},
        {"do": "click", "label": "Menu Bar Items"},
        {"do": "advance", "seconds": 1},
        {"do": "click", "label": "App0, show in menu bar"},
        {"do": "advance", "seconds": 1})")
                            .report;
    const Json* chevron = statusItem(report, "com.velmorn.ombrix", "OmbrixChevron");
    ASSERT_NE(chevron, nullptr);
    EXPECT_FALSE((*chevron)["onScreen"].get<bool>());
    const std::optional<Json> settings = settingsWindow(report);
    ASSERT_TRUE(settings) << report["windows"].dump();
    EXPECT_EQ((*settings)["name"], "Menu Bar Items");
    std::set<std::string> offScreen;
    for (const Json& item : report["statusItems"]) {
        const std::string name = item["owner"].get<std::string>();
        if (!item["own"].get<bool>() && !item["system"].get<bool>() && name != "Crowd" &&
            !item["onScreen"].get<bool>()) {
            offScreen.insert(name);
        }
    }
    EXPECT_FALSE(offScreen.empty()) << "the crowd pushes apps off the screen";
    for (const std::string& name : {"App0", "App7", "WeatherDrop", "Crowd"}) {
        EXPECT_TRUE(element((*settings)["accessibility"], name + ", show in menu bar")) << name;
    }
    for (const std::string& name : offScreen) {
        EXPECT_TRUE(element((*settings)["accessibility"], name + ", show in menu bar")) << name;
    }
    EXPECT_TRUE(holds(hiddenOwners(report), "com.example.app0"));
}

// "Check for Updates…" in the chevron's menu brings up the update framework's window, which tells what
// the check found, and "Send Feedback…" opens the feedback page, which the report lists.
TEST_F(SettingsTabsTest, TheUpdateAndFeedbackItemsShowTheirAnswer) {
    const Json report = run(scenarioFile("default.json"), R"(
        {"do": "advance", "seconds": 1},
        {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"},
        {"do": "choose", "item": "Check for Updates…"},
        {"do": "advance", "seconds": 3},
        {"do": "report", "file": "checked.json"},
        {"do": "answer", "button": "OK"},
        {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"},
        {"do": "choose", "item": "Send Feedback…"},
        {"do": "advance", "seconds": 1})")
                            .report;
    std::ifstream in(folder.path() / "run" / "checked.json");
    const Json checked = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    std::vector<Json> alerts;
    for (const Json& window : checked["windows"]) {
        if (window.contains("alert")) {
            alerts.push_back(window["alert"]);
        }
    }
    ASSERT_EQ(alerts.size(), 1u) << checked["windows"].dump();
    EXPECT_EQ(alerts[0]["headline"], "You\u2019re up to date!");
    EXPECT_EQ(alerts[0]["buttons"], Json::array({"OK"}));
    for (const Json& window : report["windows"]) {
        EXPECT_FALSE(window.contains("alert")) << "OK took the window down";
    }
    ASSERT_EQ(report["openedURLs"].size(), 1u);
    EXPECT_EQ(report["openedURLs"][0].get<std::string>().rfind("https://", 0), 0u) << report["openedURLs"];
}

// On a Mac that has not allowed Ombrix Accessibility access, the walkthrough's "Open System Settings" brings
// up the system's prompt, which the report records with the person's answer.
TEST_F(SettingsTabsTest, TheWalkthroughsAccessibilityButtonBringsUpTheSystemsPrompt) {
    Json scenario = scenarioFile("first-run.json");
    scenario["permissions"]["accessibility"] = false;
    const Json report = run(scenario, R"(
        {"do": "advance", "seconds": 1},
        {"do": "click", "label": "Continue"},
        {"do": "advance", "seconds": 1.5},
        {"do": "click", "label": "Open System Settings"},
        {"do": "advance", "seconds": 1},
        {"do": "report", "file": "prompted.json"},
        {"do": "answer", "button": "Deny"})")
                            .report;
    std::ifstream in(folder.path() / "run" / "prompted.json");
    const Json prompted = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    bool shown = false;
    for (const Json& window : prompted["windows"]) {
        shown = shown ||
                (window.contains("alert") &&
                 window["alert"]["headline"] ==
                     "\u201COmbrix\u201D would like to control this computer using accessibility features.");
    }
    EXPECT_TRUE(shown) << prompted["windows"].dump();
    EXPECT_EQ(prompted["prompts"], Json::parse(R"([{"kind": "accessibility", "answer": null}])"));
    EXPECT_EQ(report["prompts"], Json::parse(R"([{"kind": "accessibility", "answer": "Deny"}])"));
}

}  // namespace settings_tabs_end_to_end_test
}  // namespace
}  // namespace ombrix
