// The Panel tab from the person's side: opened from the chevron's menu in headless runs on each macOS,
// a preset chosen in its Size menu, and its pictures kept in light and dark.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/headless_run.h"
#include "host/host_options.h"
#include "runtime/json.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace panel_tab_screenshot_test {

constexpr const char* kOpenPanelTab = R"(
    {"do": "advance", "seconds": 1},
    {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"},
    {"do": "choose", "item": "Settings…"},
    {"do": "advance", "seconds": 0.5},
    {"do": "click", "label": "Panel"},
    {"do": "advance", "seconds": 0.5})";

class PanelTabScreenshotTest : public ::testing::Test {
protected:
    Json run(const Json& scenario, const std::string& actions) {
        HostOptions options;
        options.mode = HostOptions::Mode::headless;
        options.scenario = folder.path() / "scenario.json";
        std::ofstream(options.scenario) << scenario.dump();
        options.script = folder.path() / "script.json";
        std::ofstream(*options.script) << R"({"actions": [)" + actions + "]}";
        const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.failure;
        return outcome.report;
    }

    // The program's titled window on screen, when there is one.
    static std::optional<Json> settingsWindow(const Json& report) {
        for (const Json& window : report["windows"]) {
            if (window["kind"] == "own" && window["onScreen"].get<bool>() &&
                window.contains("accessibility") && window["accessibility"]["role"] == "AXWindow") {
                return window;
            }
        }
        return std::nullopt;
    }

    // The first element of the window's accessibility tree labelled `label`.
    static std::optional<Json> element(const Json& tree, const std::string& label) {
        if (tree.contains("label") && tree["label"] == label) {
            return tree;
        }
        if (tree.contains("children")) {
            for (const Json& child : tree["children"]) {
                if (std::optional<Json> found = element(child, label)) {
                    return found;
                }
            }
        }
        return std::nullopt;
    }

    testing::TempDir folder;
};

TEST_F(PanelTabScreenshotTest, ThePanelTabOpensOnEveryMacOSWithItsSections) {
    for (const char* version : {"15.4", "26.1", "27.0"}) {
        SCOPED_TRACE(version);
        const Json report = run(Json{{"version", version}}, kOpenPanelTab);
        const std::optional<Json> window = settingsWindow(report);
        ASSERT_TRUE(window) << report["windows"].dump();
        EXPECT_EQ((*window)["name"], "Panel");
        for (const char* label : {"Show as", "Size", "Icons in the panel", "Sort by", "Show the + button"}) {
            EXPECT_TRUE(element((*window)["accessibility"], label)) << label;
        }
    }
}

TEST_F(PanelTabScreenshotTest, APresetChosenInTheSizeMenuShowsInTheTabLightAndDark) {
    const std::filesystem::path kept(OMBRIX_HOST_TEST_OUTPUT_DIR);
    for (const char* appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        std::ifstream in(SimScenario::defaultScenarioPath());
        Json scenario = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
        scenario["appearance"] = appearance;
        // Three apps hidden: with the add cell, four of the twelve slots are filled.
        scenario["domains"].push_back(
            Json{{"domain", "com.velmorn.ombrix"},
                 {"key", "ox.hiddenOwners"},
                 {"value", {"com.example.weatherdrop", "com.example.clipstack", "com.example.tallytime"}}});
        const std::string shot = (kept / (std::string("panel-tab-") + appearance + ".png")).string();
        const Json report = run(scenario, std::string(kOpenPanelTab) + R"(,
            {"do": "click", "label": "Size"},
            {"do": "choose", "item": "3 × 4"},
            {"do": "advance", "seconds": 0.5},
            {"do": "screenshot", "file": ")" + shot +
                                              R"("})");
        const std::optional<Json> window = settingsWindow(report);
        ASSERT_TRUE(window) << report["windows"].dump();
        const std::optional<Json> size = element((*window)["accessibility"], "Size");
        ASSERT_TRUE(size);
        EXPECT_EQ((*size)["value"], "3 × 4");
        EXPECT_TRUE(std::filesystem::exists(shot));
    }
}

}  // namespace panel_tab_screenshot_test
}  // namespace
}  // namespace ombrix
