// What VoiceOver hears of Settings' General, Menu Bar Items, Panel and Notifications tabs and of the
// panel, read from the accessibility trees a headless run reports: each control's role, value and
// selected state.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "host/headless_run.h"
#include "host/host_options.h"
#include "runtime/json.h"
#include "settings_report.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace voiceover_end_to_end_test {

// The program's window on screen named `title`, from a report the run kept.
std::optional<Json> shownWindow(const Json& report, const std::string& title) {
    for (const Json& window : report["windows"]) {
        if (window["kind"] == "own" && window["onScreen"].get<bool>() && window.contains("accessibility") &&
            window["name"] == title) {
            return window;
        }
    }
    return std::nullopt;
}

// The first control of `tree` labelled `label`: a row's title reads as text beside its control, which
// carries the same label, and a Settings window is named after its tab.
std::optional<Json> control(const Json& tree, const std::string& label) {
    const std::string role = tree.value("role", "");
    if (tree.value("label", "") == label && role != "AXStaticText" && role != "AXWindow") {
        return tree;
    }
    if (tree.contains("children")) {
        for (const Json& child : tree["children"]) {
            if (std::optional<Json> found = control(child, label)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

// The first line of WeatherDrop's row in the Notifications tab, read as one element.
constexpr const char* kWeatherDropLine =
    "WeatherDrop, No Dock icon: Ombrix can't see its notifications, Notifications from WeatherDrop";

TEST(VoiceOverEndToEndTest, ControlsReadWithTheirRolesValuesAndSelection) {
    testing::TempDir folder;
    std::ifstream in(SimScenario::defaultScenarioPath());
    Json scenario = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    scenario["domains"].push_back(Json{{"domain", "com.velmorn.ombrix"},
                                       {"key", "ox.hiddenOwners"},
                                       {"value", {"com.example.weatherdrop"}}});
    const auto kept = [&](const std::string& name) { return (folder.path() / (name + ".json")).string(); };
    HostOptions options;
    options.mode = HostOptions::Mode::headless;
    options.scenario = folder.path() / "scenario.json";
    std::ofstream(options.scenario) << scenario.dump();
    options.script = folder.path() / "script.json";
    // Settings opens on General; then Menu Bar Items, Panel and Notifications, with WeatherDrop's row in
    // the group of apps without a Dock icon opened; then the panel, where typing reveals the search
    // field, and WeatherDrop's cell, renamed from its menu.
    std::ofstream(*options.script) << R"({"actions": [)" + settings_report::openSettingsTab("General") +
                                          R"(,
        {"do": "report", "file": ")" + kept("general") +
                                          R"("},
        {"do": "click", "label": "Menu Bar Items"}, {"do": "advance", "seconds": 0.5},
        {"do": "report", "file": ")" + kept("menu-bar-items") +
                                          R"("},
        {"do": "click", "label": "Panel"}, {"do": "advance", "seconds": 0.5},
        {"do": "report", "file": ")" + kept("panel-tab") +
                                          R"("},
        {"do": "click", "label": "Notifications"}, {"do": "advance", "seconds": 0.5},
        {"do": "click", "label": "Apps without a Dock icon"}, {"do": "advance", "seconds": 0.5},
        {"do": "report", "file": ")" + kept("notifications") +
                                          R"("},
        {"do": "key", "key": "w", "modifiers": ["command"]}, {"do": "advance", "seconds": 1},
        {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron"}, {"do": "advance", "seconds": 1},
        {"do": "type", "text": "w"}, {"do": "advance", "seconds": 0.5},
        {"do": "report", "file": ")" + kept("panel") +
                                          R"("},
        {"do": "click", "label": "72°, WeatherDrop", "button": "right"},
        {"do": "choose", "item": "Rename…"}, {"do": "advance", "seconds": 0.2},
        {"do": "type", "text": "Forecast"}, {"do": "advance", "seconds": 0.2},
        {"do": "report", "file": ")" + kept("rename") +
                                          R"("}]})";
    const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.failure;

    std::map<std::string, Json> reports;
    for (const char* name : {"general", "menu-bar-items", "panel-tab", "notifications", "panel", "rename"}) {
        std::ifstream file(kept(name));
        reports[name] = Json::parse(std::string(std::istreambuf_iterator<char>(file), {}));
    }
    struct Case {
        const char* report;
        const char* window;
        const char* label;
        const char* role;
        std::optional<std::string> value;
        bool selected;
    };
    const Case cases[] = {
        // The tab in force is the selected toolbar item; the others are not.
        {"general", "General", "General", "AXButton", std::nullopt, true},
        {"general", "General", "Panel", "AXButton", std::nullopt, false},
        {"general", "General", "When an app adds a new menu bar icon", "AXPopUpButton",
         "Show it in the menu bar", false},
        // The chevron's picture in force, Stacked arrows by default, is the selected tile.
        {"general", "General", "Stacked arrows", "AXButton", std::nullopt, true},
        {"general", "General", "Chevron", "AXButton", std::nullopt, false},
        {"panel-tab", "Panel", "Panel", "AXButton", std::nullopt, true},
        {"panel-tab", "Panel", "General", "AXButton", std::nullopt, false},
        {"panel-tab", "Panel", "Icons in the panel", "AXPopUpButton", "Menu bar icons", false},
        {"panel-tab", "Panel", "Grid", "AXButton", std::nullopt, true},
        {"panel-tab", "Panel", "List", "AXButton", std::nullopt, false},
        {"notifications", "Notifications", "Notifications", "AXButton", std::nullopt, true},
        {"notifications", "Notifications", "When a hidden app has a notification", "AXPopUpButton", "A dot",
         false},
        {"notifications", "Notifications", "On a new notification", "AXPopUpButton", "Nothing", false},
        // No colour stored: the well shows the system red and names it.
        {"notifications", "Notifications", "Colour", "AXColorWell", "red", false},
        // An app's line is one element that reads its name and status line with its picker, and stays
        // the pop-up button VoiceOver opens.
        {"notifications", "Notifications", kWeatherDropLine, "AXPopUpButton", "On the menu bar icon", false},
        {"menu-bar-items", "Menu Bar Items", "Search apps and system items", "AXSearchField", std::nullopt,
         false},
        {"panel", "Hidden menu bar items", "Filter hidden items", "AXSearchField", "w", false},
        // The rename field is a text field VoiceOver can type into, valued with what it holds.
        {"rename", "Hidden menu bar items", "Name in the panel for WeatherDrop", "AXTextField", "Forecast",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.report) + ": " + c.label);
        const std::optional<Json> window = shownWindow(reports[c.report], c.window);
        ASSERT_TRUE(window) << reports[c.report]["windows"].dump();
        const std::optional<Json> found = control((*window)["accessibility"], c.label);
        ASSERT_TRUE(found) << (*window)["accessibility"].dump();
        EXPECT_EQ((*found)["role"], c.role);
        if (c.value) {
            EXPECT_EQ((*found)["value"], *c.value);
        }
        EXPECT_EQ(found->value("selected", false), c.selected);
    }
    const std::optional<Json> line =
        control((*shownWindow(reports["notifications"], "Notifications"))["accessibility"], kWeatherDropLine);
    ASSERT_TRUE(line);
    EXPECT_EQ((*line)["actions"], Json::array({"AXPress"})) << "its press opens the picker's menu";
}

}  // namespace voiceover_end_to_end_test
}  // namespace
}  // namespace ombrix
