// The Notifications tab from the person's side: opened from the chevron's menu in headless runs on each
// macOS, "A number" chosen as the chevron's sign, its pictures kept in light and dark; and a colour picked
// in the shared colour panel from the tab's colour well.
#include <filesystem>
#include <fstream>
#include <iterator>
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
namespace notifications_tab_screenshot_test {

using settings_report::element;
using settings_report::settingsWindow;

// A comma-free list of actions that opens Settings on the Notifications tab; each script puts it
// first, and every part spliced after it begins with its own comma.
const std::string kOpenNotificationsTab = settings_report::openSettingsTab("Notifications");

class NotificationsTabScreenshotTest : public ::testing::Test {
protected:
    // `actions` is comma-separated action objects that get wrapped in one JSON array, so a
    // trailing comma would leave the script unparsable. Each call rewrites the same two files in
    // `folder`, so every run in a test reads only its own scenario and script.
    HeadlessRun::Outcome run(const Json& scenario, const std::string& actions) {
        HostOptions options;
        options.mode = HostOptions::Mode::headless;
        options.scenario = folder.path() / "scenario.json";
        // The temporary stream is flushed and closed at the end of this statement, before
        // `HeadlessRun::run` reads the file.
        std::ofstream(options.scenario) << scenario.dump();
        options.script = folder.path() / "script.json";
        // The script option was assigned just above, so dereferencing it reaches that path.
        std::ofstream(*options.script) << R"({"actions": [)" + actions + "]}";
        return HeadlessRun::run(options);
    }

    // The default Mac in `appearance`, with Tunewell (a Dock app) and WeatherDrop (no Dock icon) hidden.
    static Json scenario(const std::string& appearance, const std::optional<std::string>& version) {
        // Starts from the default scenario file read whole, then overrides only appearance,
        // optionally version, and the hidden owners.
        std::ifstream in(SimScenario::defaultScenarioPath());
        Json json = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
        json["appearance"] = appearance;
        if (version) {
            json["version"] = *version;
        }
        json["domains"].push_back(Json{{"domain", "com.velmorn.ombrix"},
                                       {"key", "ox.hiddenOwners"},
                                       {"value", {"com.example.tunewell", "com.example.weatherdrop"}}});
        return json;
    }

    testing::TempDir folder;
};

TEST_F(NotificationsTabScreenshotTest, TheTabOpensOnEveryMacOSAndANumberChosenShowsInItLightAndDark) {
    const std::filesystem::path kept(OMBRIX_HOST_TEST_OUTPUT_DIR);
    // Three macOS versions in light, plus 26.1 again in dark, so both 26.1 cases produce a
    // screenshot.
    const struct {
        const char* version;
        const char* appearance;
    } cases[] = {{"15.4", "light"}, {"26.1", "light"}, {"27.0", "light"}, {"26.1", "dark"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.appearance);
        // True for the second and fourth cases only, which keeps exactly one light and one dark
        // picture.
        const bool kept26 = std::string(c.version) == "26.1";
        // For example, the 26.1 dark case writes `notifications-tab-dark.png` in the output
        // folder.
        const std::string shot =
            (kept / (std::string("notifications-tab-") + c.appearance + ".png")).string();
        // The screenshot action is appended after the half-second advance, so the picture shows "A
        // number" already chosen; the other cases get an empty string there.
        const HeadlessRun::Outcome outcome =
            run(scenario(c.appearance, c.version), kOpenNotificationsTab + R"(,
            {"do": "click", "label": "When a hidden app has a notification"},
            {"do": "choose", "item": "A number"},
            {"do": "advance", "seconds": 0.5})" +
                                                       (kept26 ? R"(,
            {"do": "screenshot", "file": ")" + shot + R"("})"
                                                               : std::string()));
        ASSERT_EQ(outcome.exitCode, 0) << outcome.failure;
        const std::optional<Json> window = settingsWindow(outcome.report);
        ASSERT_TRUE(window) << outcome.report["windows"].dump();
        EXPECT_EQ((*window)["name"], "Notifications");
        const std::optional<Json> sign =
            element((*window)["accessibility"], "When a hidden app has a notification");
        ASSERT_TRUE(sign);
        EXPECT_EQ((*sign)["value"], "A number");
        // These labels must exist in the tab, but their values are not checked.
        for (const char* label : {"The number counts", "Dots on icons", "Pause reactions"}) {
            EXPECT_TRUE(element((*window)["accessibility"], label)) << label;
        }
        // Only the cases that asked for a screenshot expect its file.
        if (kept26) {
            EXPECT_TRUE(std::filesystem::exists(shot));
        }
    }
}

TEST_F(NotificationsTabScreenshotTest, AColourPickedInTheColourPanelBecomesTheSignsColour) {
    // Passing no version keeps whatever version the default scenario names.
    const HeadlessRun::Outcome outcome = run(scenario("light", std::nullopt), kOpenNotificationsTab + R"(,
        {"do": "click", "label": "Colour"},
        {"do": "pickColor", "rgba": [0.2, 0.6, 1, 1]},
        {"do": "advance", "seconds": 0.5})");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.failure;
    const std::optional<Json> window = settingsWindow(outcome.report);
    ASSERT_TRUE(window);
    // This checks only that the element exists, not its value.
    EXPECT_TRUE(element((*window)["accessibility"], "Use Red")) << "a colour of its own is stored";
    const std::optional<Json> well = element((*window)["accessibility"], "Colour");
    ASSERT_TRUE(well);
    // The well shows the picked colour, and VoiceOver names it.
    EXPECT_EQ((*well)["value"], "light blue");
}

}  // namespace notifications_tab_screenshot_test
}  // namespace
}  // namespace ombrix
