// The panel from the person's side, in headless runs: a click on the chevron opens it under the chevron,
// Escape closes it.
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "host/headless_run.h"
#include "host/host_options.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace panel_end_to_end_test {

class PanelEndToEndTest : public ::testing::Test {
protected:
    Json run(const std::string& version, const std::string& actions) {
        HostOptions options;
        options.mode = HostOptions::Mode::headless;
        options.scenario = folder.path() / "scenario.json";
        std::ofstream(options.scenario) << Json{{"version", version}}.dump();
        options.script = folder.path() / "script.json";
        std::ofstream(*options.script) << R"({"actions": [)" + actions + "]}";
        const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.failure;
        return outcome.report;
    }

    static std::optional<Json> panelWindow(const Json& report) {
        for (const Json& window : report["windows"]) {
            if (window["name"] == "Hidden menu bar items" && window["onScreen"].get<bool>()) {
                return window;
            }
        }
        return std::nullopt;
    }

    static std::optional<Json> chevron(const Json& report) {
        for (const Json& item : report["statusItems"]) {
            if (item["own"].get<bool>() && item["autosaveName"] == "OmbrixChevron") {
                return item;
            }
        }
        return std::nullopt;
    }

    static bool logged(const Json& report, const std::string& prefix) {
        for (const Json& line : report["log"]) {
            if (line["category"] == "panel" && line["message"].get<std::string>().rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    testing::TempDir folder;
};

constexpr const char* kOpen = R"(
    {"do": "advance", "seconds": 1},
    {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron"},
    {"do": "advance", "seconds": 0.5})";

TEST_F(PanelEndToEndTest, AClickOnTheChevronOpensThePanelUnderItAndEscapeClosesIt) {
    for (const char* version : {"15.4", "26.1", "27.0"}) {
        SCOPED_TRACE(version);
        const Json opened = run(version, kOpen);
        const std::optional<Json> panel = panelWindow(opened);
        ASSERT_TRUE(panel) << opened["windows"].dump();
        EXPECT_EQ((*panel)["layer"], 25);
        EXPECT_EQ((*panel)["alpha"], 1.0);
        const std::optional<Json> item = chevron(opened);
        ASSERT_TRUE(item);
        // Window-server coordinates: the panel hangs below the bar, its middle near the chevron's.
        const Json& bounds = (*panel)["bounds"];
        const Json& itemBounds = (*item)["frame"];
        EXPECT_GE(bounds["y"].get<double>(),
                  itemBounds["y"].get<double>() + itemBounds["height"].get<double>());
        EXPECT_LE(bounds["x"].get<double>(),
                  itemBounds["x"].get<double>() + itemBounds["width"].get<double>());
        EXPECT_GE(bounds["x"].get<double>() + bounds["width"].get<double>(), itemBounds["x"].get<double>());
        EXPECT_TRUE(logged(opened, "shown in ")) << opened["log"].dump();
        EXPECT_TRUE(logged(opened, "shown in ") &&
                    opened["log"].dump().find("ms, pointer)") != std::string::npos);

        const Json closed = run(version, std::string(kOpen) + R"(,
            {"do": "key", "key": "Escape"},
            {"do": "advance", "seconds": 0.5})");
        EXPECT_FALSE(panelWindow(closed)) << closed["windows"].dump();
        EXPECT_TRUE(logged(closed, "closed: escape"));
    }
}

}  // namespace panel_end_to_end_test
}  // namespace
}  // namespace ombrix
