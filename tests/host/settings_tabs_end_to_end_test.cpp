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

}  // namespace settings_tabs_end_to_end_test
}  // namespace
}  // namespace ombrix
