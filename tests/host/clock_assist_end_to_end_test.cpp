// The clock assist through the whole program on macOS 27: while an app's icon is hidden, the person's
// click on the clock opens Notification Center, and the icon hides again after.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "host/headless_run.h"
#include "host/host_options.h"
#include "runtime/json.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace clock_assist_end_to_end_test {

constexpr const char* kScenario = R"({"version": "27.0",
    "displays": [{"width": 1440, "height": 900, "scale": 2}],
    "apps": [{"bundleIdentifier": "com.example.weatherdrop", "name": "WeatherDrop", "kind": "agent",
              "items": [{"identifier": "weather", "title": "72°"}]}],
    "domains": [{"domain": "com.velmorn.ombrix", "key": "ox.hiddenOwners",
                 "value": ["com.example.weatherdrop"]}]})";

// `scenario`: a file, else the small Mac above.
Json run(const testing::TempDir& folder, const std::string& actions,
         const std::optional<std::filesystem::path>& scenario = std::nullopt) {
    HostOptions options;
    options.mode = HostOptions::Mode::headless;
    options.scenario = scenario.value_or(folder.path() / "scenario.json");
    if (!scenario) {
        std::ofstream(options.scenario) << kScenario;
    }
    options.script = folder.path() / "script.json";
    std::ofstream(*options.script) << R"({"actions": [)" << actions << "]}";
    const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.failure;
    return outcome.report;
}

std::optional<bool> weatherOnScreen(const Json& report) {
    for (const Json& item : report["statusItems"]) {
        if (item.value("ownerBundleIdentifier", Json()) == "com.example.weatherdrop") {
            return item["onScreen"].get<bool>();
        }
    }
    return std::nullopt;
}

std::optional<Json> centerWindow(const Json& report) {
    for (const Json& window : report["windows"]) {
        if (window.value("ownerName", "") == "Notification Center") {
            return window;
        }
    }
    return std::nullopt;
}

std::vector<std::string> clockLines(const Json& report) {
    std::vector<std::string> lines;
    for (const Json& entry : report["log"]) {
        const std::string message = entry.value("message", "");
        if (message.starts_with("clock #")) {
            lines.push_back(message);
        }
    }
    return lines;
}

TEST(ClockAssistEndToEndTest, AClickOnTheClockOpensNotificationCenterWhileAnIconIsHidden) {
    testing::TempDir folder;
    const std::string hide = R"({"do": "advance", "seconds": 8})";
    const Json hidden = run(folder, hide);
    ASSERT_EQ(weatherOnScreen(hidden), false) << hidden["log"].dump();
    EXPECT_EQ(centerWindow(hidden), std::nullopt);

    const Json report = run(folder, hide + R"(, {"do": "click", "item": "com.apple.controlcenter/Clock"},
                              {"do": "advance", "seconds": 3})");
    const std::optional<Json> window = centerWindow(report);
    ASSERT_TRUE(window) << report["windows"].dump();
    EXPECT_GT((*window)["layer"].get<int>(), 0);
    const std::vector<std::string> lines = clockLines(report);
    ASSERT_EQ(lines.size(), 1u) << report["log"].dump();
    EXPECT_TRUE(lines[0].starts_with("clock #1: Notification Center opened by a click; released in "))
        << lines[0];
    // The lease ended: the app's icon is hidden again.
    EXPECT_EQ(weatherOnScreen(report), false) << report["log"].dump();
}

// The macOS 27 Mac that ships has Stallwatch, which never answers Accessibility, and an app slow to: the
// click on the clock is judged on the clock's own reading, which asks neither, and opens Notification
// Center.
TEST(ClockAssistEndToEndTest, AnAppThatDoesNotAnswerDoesNotCostTheClock) {
    testing::TempDir folder;
    const Json report = run(folder, R"({"do": "advance", "seconds": 8},
        {"do": "click", "item": "com.apple.controlcenter/Clock"}, {"do": "advance", "seconds": 3})",
                            SimScenario::defaultScenarioPath().parent_path() / "macos27.json");
    ASSERT_EQ(weatherOnScreen(report), false) << report["log"].dump();
    for (const Json& entry : report["log"]) {
        EXPECT_EQ(entry.value("message", "").find("clock: click left alone"), std::string::npos)
            << entry.dump();
    }
    ASSERT_TRUE(centerWindow(report)) << report["log"].dump();
    const std::vector<std::string> lines = clockLines(report);
    ASSERT_EQ(lines.size(), 1u) << report["log"].dump();
    EXPECT_TRUE(lines[0].starts_with("clock #1: Notification Center opened by a click; released in "))
        << lines[0];
}

}  // namespace clock_assist_end_to_end_test
}  // namespace
}  // namespace ombrix
