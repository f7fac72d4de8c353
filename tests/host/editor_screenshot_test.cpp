// The name and icon editor from the person's side: "Settings…" from the chevron's menu, the Menu Bar
// Items tab, a scroll down to WeatherDrop's row and a click on its pencil open the editor in its popover, in
// headless runs on macOS 15, 26 and 27; its pictures light and dark on the default Mac.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/headless_run.h"
#include "host/host_options.h"
#include "personalise/app_editor_view.h"
#include "runtime/geometry.h"
#include "runtime/image.h"
#include "runtime/json.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"

#include "settings_report.h"

namespace ombrix {
namespace {
namespace editor_screenshot_test {

// The person opens Settings › Menu Bar Items, scrolls down to WeatherDrop's row and clicks its pencil.
std::string openEditor() {
    return settings_report::openSettingsTab("Menu Bar Items") + R"(,
    {"do": "advance", "seconds": 0.5},
    {"do": "scroll", "at": [720, 500], "dy": -300},
    {"do": "advance", "seconds": 0.5},
    {"do": "click", "label": "WeatherDrop, name and icon"},
    {"do": "advance", "seconds": 0.5})";
}

// The group labelled `label`: an element with children, not a caption of the same words.
bool holdsGroup(const Json& tree, const std::string& label) {
    if (tree.contains("label") && tree["label"] == label && tree.contains("children") &&
        !tree["children"].empty()) {
        return true;
    }
    if (tree.contains("children")) {
        for (const Json& child : tree["children"]) {
            if (holdsGroup(child, label)) {
                return true;
            }
        }
    }
    return false;
}

// The default Mac's screen is drawn at two pixels per point.
constexpr double kScale = 2;
// How far text stands apart from what it is drawn on to read, in either appearance (the editor's captions
// are in the secondary colour).
constexpr double kReadable = 0.4;

double luminance(const Image& image, Point at) {
    const Rgba8 p = image.pixel(static_cast<int>(at.x * kScale), static_cast<int>(at.y * kScale));
    return (0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b) / 255.0;
}

// Checks that the text labelled `label` in the editor's tree reads light on the dark popover and dark on
// the light one: its strongest ink against the popover just before it.
void checkLabelContrast(const Image& picture, const Json& tree, const std::string& label, bool dark) {
    SCOPED_TRACE(label);
    const std::optional<Json> found = settings_report::element(tree, label);
    ASSERT_TRUE(found) << tree.dump();
    const Rect frame = settings_report::rectFrom((*found)["frame"]);
    const double background = luminance(picture, Point{frame.minX() - 2, frame.midY()});
    double ink = background;
    for (double y = frame.minY() + 0.25; y < frame.maxY(); y += 0.5) {
        for (double x = frame.minX() + 0.25; x < frame.maxX(); x += 0.5) {
            const double here = luminance(picture, Point{x, y});
            ink = dark ? std::max(ink, here) : std::min(ink, here);
        }
    }
    if (dark) {
        EXPECT_LT(background, 0.5) << "a dark popover";
        EXPECT_GT(ink - background, kReadable) << "light text";
    } else {
        EXPECT_GT(background, 0.5) << "a light popover";
        EXPECT_GT(background - ink, kReadable) << "dark text";
    }
}

class EditorScreenshotTest : public ::testing::Test {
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
    static Json scenarioAt(const std::filesystem::path& file, const std::string& appearance) {
        std::ifstream in(file);
        Json scenario = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
        scenario["appearance"] = appearance;
        return scenario;
    }
    // The program's window on screen that shows the editor: the one holding the radio group "Icon" (the
    // group of the icon tiles, not their caption).
    static std::optional<Json> editorWindow(const Json& report) {
        for (const Json& window : report["windows"]) {
            if (window["kind"] == "own" && window["onScreen"].get<bool>() &&
                window.contains("accessibility") && holdsGroup(window["accessibility"], "Icon")) {
                return window;
            }
        }
        return std::nullopt;
    }

    testing::TempDir folder;
};

TEST_F(EditorScreenshotTest, WeatherDropsPencilOpensTheEditorLightAndDark) {
    const std::filesystem::path kept(OMBRIX_HOST_TEST_OUTPUT_DIR);
    for (const char* appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        const std::string shot = (kept / (std::string("editor-popover-") + appearance + ".png")).string();
        const Json report = run(scenarioAt(SimScenario::defaultScenarioPath(), appearance),
                                openEditor() + R"(, {"do": "screenshot", "file": ")" + shot + R"("})");
        const std::optional<Json> window = editorWindow(report);
        ASSERT_TRUE(window) << report["windows"].dump();
        // The name field is known by its placeholder, the app's own name; nothing else there says it.
        EXPECT_TRUE(settings_report::element((*window)["accessibility"], "WeatherDrop"))
            << (*window)["accessibility"].dump();
        const std::optional<Image> picture = settings_report::readPicture(shot);
        ASSERT_TRUE(picture) << shot;
        // The editor takes the Mac's appearance: its labels, and the empty name field's fill, which stands
        // apart from the popover's the same way.
        const bool dark = std::string(appearance) == "dark";
        const Json& tree = (*window)["accessibility"];
        checkLabelContrast(*picture, tree, "Name", dark);
        checkLabelContrast(*picture, tree, "Used only in the Ombrix panel.", dark);
        const std::optional<Json> field = settings_report::element(tree, "WeatherDrop");
        ASSERT_TRUE(field);
        const Rect fieldFrame = settings_report::rectFrom((*field)["frame"]);
        const double fill = luminance(*picture, Point{fieldFrame.maxX() - 4, fieldFrame.midY()});
        EXPECT_EQ(fill < 0.5, dark) << "the name field's fill " << fill;
    }
}

TEST_F(EditorScreenshotTest, ThePencilOpensTheEditorOnMacOS15And27) {
    for (const char* world : {"macos15.json", "macos27.json"}) {
        SCOPED_TRACE(world);
        const Json report =
            run(scenarioAt(SimScenario::defaultScenarioPath().parent_path() / world, "light"), openEditor());
        const std::optional<Json> window = editorWindow(report);
        ASSERT_TRUE(window) << report["windows"].dump();
        EXPECT_TRUE(settings_report::element((*window)["accessibility"], "WeatherDrop"));
    }
}

// The editor hung from a row near the top of the list and from one near the bottom never covers its
// pencil, however tall each kind of picture makes it: it grows away from the pencil, and where the screen
// has no room for it below, it stands above.
TEST_F(EditorScreenshotTest, TheEditorNeverCoversItsPencilWhicheverPictureItShows) {
    const struct {
        const char* row;
        const char* app;
        const char* scroll;
    } rows[] = {
        {"near the top", "Awaken", ""},
        {"near the bottom", "WeatherDrop", R"(, {"do": "scroll", "at": [720, 500], "dy": -300})"},
    };
    const char* const kTiles[] = {"Symbol", "Emoji", "Image", "Menu bar icon", "App icon", "Symbol"};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        const std::string pencil = std::string(row.app) + ", name and icon";
        std::string actions = settings_report::openSettingsTab("Menu Bar Items") +
                              R"(, {"do": "advance", "seconds": 0.5})" + row.scroll +
                              R"(, {"do": "advance", "seconds": 0.5}, {"do": "click", "label": ")" + pencil +
                              R"("}, {"do": "advance", "seconds": 0.5}, {"do": "report", "file": ")" +
                              (folder.path() / "opened.json").string() + R"("})";
        for (std::size_t k = 0; k < std::size(kTiles); ++k) {
            actions += R"(, {"do": "click", "label": ")" + std::string(kTiles[k]) +
                       R"("}, {"do": "advance", "seconds": 0.5}, {"do": "report", "file": ")" +
                       (folder.path() / ("tile-" + std::to_string(k) + ".json")).string() + R"("})";
        }
        run(scenarioAt(SimScenario::defaultScenarioPath(), "light"), actions);
        std::vector<std::string> steps{"opened"};
        for (std::size_t k = 0; k < std::size(kTiles); ++k) {
            steps.push_back("tile-" + std::to_string(k));
        }
        double tallest = 0;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            SCOPED_TRACE(k == 0 ? std::string("opened") : std::string("after ") + kTiles[k - 1]);
            const Json report = settings_report::readJsonFile(folder.path() / (steps[k] + ".json"));
            ASSERT_TRUE(report.is_object());
            const std::optional<Json> editor = editorWindow(report);
            const std::optional<Json> settings = settings_report::settingsWindow(report);
            ASSERT_TRUE(editor && settings);
            const std::optional<Json> shown = settings_report::element((*settings)["accessibility"], pencil);
            ASSERT_TRUE(shown);
            const Rect frame = settings_report::rectFrom((*editor)["bounds"]);
            const Rect anchor = settings_report::rectFrom((*shown)["frame"]);
            EXPECT_FALSE(frame.intersects(anchor))
                << (*editor)["bounds"].dump() << " over " << (*shown)["frame"].dump();
            tallest = std::max(tallest, frame.height());
        }
        // The pictures' sub-editors change its height.
        EXPECT_GT(tallest, AppEditorView::kWidth);
    }
}

}  // namespace editor_screenshot_test
}  // namespace
}  // namespace ombrix
