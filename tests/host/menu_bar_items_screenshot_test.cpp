// The Menu Bar Items tab from the person's side: "Choose Apps…" in the chevron's menu opens it in
// headless runs on macOS 15, 26 and 27, with its app rows and switches; its pictures light and dark on the
// default Mac and on macOS 27, where an app in ~/Applications says why macOS hides it; its search field
// takes the Edit shortcuts.
#include <filesystem>
#include <fstream>
#include <iterator>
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
namespace menu_bar_items_screenshot_test {

// The opening every script here shares: wait 1 s, right-click the item written as bundle/autosave
// name, choose "Choose Apps…", then wait 1 s for the window. It has no trailing comma, so anything
// appended must start with ", ".
constexpr const char* kChooseApps = R"(
    {"do": "advance", "seconds": 1},
    {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"},
    {"do": "choose", "item": "Choose Apps…"},
    {"do": "advance", "seconds": 1})";

// Each test gets a fresh temporary folder in `folder` for the scenario and script files that `run`
// writes.
class MenuBarItemsScreenshotTest : public ::testing::Test {
protected:
    // Writes the scenario and the script into the folder and runs them headless in this process.
    // It expects exit code 0, showing the failure text otherwise, and returns the run's report
    // JSON. `actions` must be JSON objects separated by commas.
    Json run(const Json& scenario, const std::string& actions) {
        HostOptions options;
        options.mode = HostOptions::Mode::headless;
        options.scenario = folder.path() / "scenario.json";
        // The stream is a temporary, so it is closed and flushed at the end of this statement,
        // before `HeadlessRun::run` reads the file.
        std::ofstream(options.scenario) << scenario.dump();
        options.script = folder.path() / "script.json";
        std::ofstream(*options.script) << R"({"actions": [)" + actions + "]}";
        const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.failure;
        return outcome.report;
    }
    // Loads a scenario file and overrides only its "appearance", so one scenario can be tried
    // light and dark.
    static Json scenarioAt(const std::filesystem::path& file, const std::string& appearance) {
        std::ifstream in(file);
        Json scenario = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
        scenario["appearance"] = appearance;
        return scenario;
    }
    // Picks the first window in the report that is the program's own, on screen, and has the
    // accessibility role "AXWindow"; it returns `nullopt` when no window qualifies.
    static std::optional<Json> settingsWindow(const Json& report) {
        for (const Json& window : report["windows"]) {
            if (window["kind"] == "own" && window["onScreen"].get<bool>() &&
                window.contains("accessibility") && window["accessibility"]["role"] == "AXWindow") {
                return window;
            }
        }
        return std::nullopt;
    }
    // Searches depth first, checking a node before its children, for an exact label, and returns a
    // copy of the first match.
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
    // The first element whose label holds `part`.
    static std::optional<Json> mentioning(const Json& tree, const std::string& part) {
        // Walks the tree in the same order as `element`, but accepts any label that contains
        // `part`.
        if (tree.contains("label") && tree["label"].get<std::string>().find(part) != std::string::npos) {
            return tree;
        }
        if (tree.contains("children")) {
            for (const Json& child : tree["children"]) {
                if (std::optional<Json> found = mentioning(child, part)) {
                    return found;
                }
            }
        }
        return std::nullopt;
    }
    static bool mentions(const Json& tree, const std::string& part) {
        return mentioning(tree, part).has_value();
    }

    testing::TempDir folder;
};

TEST_F(MenuBarItemsScreenshotTest, ChooseAppsOpensTheTabWithItsRowsLightAndDark) {
    const std::filesystem::path kept(OMBRIX_HOST_TEST_OUTPUT_DIR);
    for (const char* appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        // The screenshots go to the kept output folder rather than the temporary one, so
        // "menu-bar-items-light.png" and "menu-bar-items-dark.png" remain after the test.
        const std::string shot = (kept / (std::string("menu-bar-items-") + appearance + ".png")).string();
        const Json report =
            run(scenarioAt(SimScenario::defaultScenarioPath(), appearance),
                std::string(kChooseApps) + R"(, {"do": "screenshot", "file": ")" + shot + R"("})");
        const std::optional<Json> window = settingsWindow(report);
        ASSERT_TRUE(window) << report["windows"].dump();
        EXPECT_EQ((*window)["name"], "Menu Bar Items");
        EXPECT_TRUE(element((*window)["accessibility"], "Tallytime, show in menu bar"));
        EXPECT_TRUE(std::filesystem::exists(shot));
    }
}

TEST_F(MenuBarItemsScreenshotTest, OnMacOS15ChooseAppsOpensTheTabWithItsSystemItems) {
    // The macOS 15 scenario file sits next to the default scenario.
    const Json report = run(
        scenarioAt(SimScenario::defaultScenarioPath().parent_path() / "macos15.json", "light"), kChooseApps);
    const std::optional<Json> window = settingsWindow(report);
    ASSERT_TRUE(window) << report["windows"].dump();
    EXPECT_EQ((*window)["name"], "Menu Bar Items");
    EXPECT_TRUE(element((*window)["accessibility"], "Tallytime, show in menu bar"));
    EXPECT_TRUE(mentions((*window)["accessibility"], "System Settings \u203A Control Center"));
}

TEST_F(MenuBarItemsScreenshotTest, OnMacOS27AnAppInTheHomeApplicationsFolderSaysWhyMacOSHidesIt) {
    const std::filesystem::path kept(OMBRIX_HOST_TEST_OUTPUT_DIR);
    const std::string shot = (kept / "menu-bar-items-27.png").string();
    const Json report =
        run(scenarioAt(SimScenario::defaultScenarioPath().parent_path() / "macos27.json", "light"),
            std::string(kChooseApps) + R"(, {"do": "screenshot", "file": ")" + shot + R"("})");
    const std::optional<Json> window = settingsWindow(report);
    ASSERT_TRUE(window) << report["windows"].dump();
    EXPECT_TRUE(element((*window)["accessibility"], "Dispatch, show in menu bar"));
    const std::optional<Json> notice =
        mentioning((*window)["accessibility"], "runs from the Applications folder in your home folder");
    ASSERT_TRUE(notice) << "Dispatch's notice";
    // The notice wraps across the row's text column, not in a narrow strip beside a stretched switch.
    EXPECT_GT((*notice)["frame"]["width"].get<double>(), (*window)["bounds"]["width"].get<double>() / 2)
        << notice->dump();
    EXPECT_TRUE(std::filesystem::exists(shot));
}

// The program has no Edit menu: ⌘A, ⌘C, ⌘X and ⌘V still select, copy, cut and paste in its fields,
// through the pasteboard.
TEST_F(MenuBarItemsScreenshotTest, TheSearchFieldTakesTheEditShortcuts) {
    // Builds one appended key action with the command modifier, including its leading comma.
    auto command = [](const char* key) {
        return std::string(R"(, {"do": "key", "key": ")") + key + R"(", "modifiers": ["command"]})";
    };
    // Traced: typing gives "clip"; ⌘A and ⌘C copy "clip"; the first ⌘V replaces the selection and
    // the second appends, giving "clipclip". ⌘A and ⌘X then cut it all, leaving the pasteboard
    // "clipclip" and the field empty. Typing "x" and pasting gives "xclipclip".
    const Json report = run(scenarioAt(SimScenario::defaultScenarioPath(), "light"),
                            std::string(kChooseApps) +
                                R"(, {"do": "click", "label": "Search apps and system items"},
                                     {"do": "type", "text": "clip"})" +
                                command("a") + command("c") + command("v") + command("v") + command("a") +
                                command("x") + R"(, {"do": "type", "text": "x"})" + command("v"));
    const std::optional<Json> window = settingsWindow(report);
    ASSERT_TRUE(window) << report["windows"].dump();
    const std::optional<Json> field = element((*window)["accessibility"], "Search apps and system items");
    ASSERT_TRUE(field);
    EXPECT_EQ((*field)["value"], "xclipclip");
}

}  // namespace menu_bar_items_screenshot_test
}  // namespace
}  // namespace ombrix
