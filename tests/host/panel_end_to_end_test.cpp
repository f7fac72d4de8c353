// The panel from the person's side, in headless runs: a click on the chevron opens it under the chevron,
// Escape closes it. On the default Mac with WeatherDrop hidden, on macOS 15, 26 and 27: its cell's
// Rename… turns the cell into a field that Return and a click outside save and Escape leaves, with the
// 40-character limit in the band; its Change Icon… opens the editor in Settings at its row, where a symbol
// and then an image file become its picture, which the panel draws after a relaunch too until the reset.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/headless_run.h"
#include "host/host_options.h"
#include "runtime/image.h"
#include "settings_report.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace panel_end_to_end_test {

// The panel's window on screen, if it shows.
std::optional<Json> panelWindow(const Json& report) {
    for (const Json& window : report["windows"]) {
        if (window["name"] == "Hidden menu bar items" && window["onScreen"].get<bool>()) {
            return window;
        }
    }
    return std::nullopt;
}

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

using settings_report::element;
using settings_report::pixelsDiffering;
using settings_report::readPicture;
using settings_report::rectFrom;

constexpr const char* kWeatherDrop = "com.example.weatherdrop";
constexpr const char* kCell = "72°, WeatherDrop";
constexpr const char* kVersions[] = {"15.6", "26.1", "27.0"};

// The default Mac on `version` with WeatherDrop hidden through Ombrix's defaults; the picture file of its
// disk comes from the resources wherever the scenario is written.
Json defaultMac(const std::string& version, const std::string& appearance) {
    const std::filesystem::path file = SimScenario::defaultScenarioPath();
    std::ifstream in(file);
    Json scenario = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    scenario["version"] = version;
    scenario["appearance"] = appearance;
    for (Json& entry : scenario["disk"]) {
        if (entry.contains("source")) {
            entry["source"] = (file.parent_path() / entry["source"].get<std::string>()).string();
        }
    }
    scenario["domains"].push_back(
        Json{{"domain", "com.velmorn.ombrix"}, {"key", "ox.hiddenOwners"}, {"value", {kWeatherDrop}}});
    return scenario;
}

// The cell menu's item `item` for the cell labelled `cell` of the open panel.
std::string fromCellMenu(const std::string& cell, const std::string& item) {
    return R"({"do": "click", "label": ")" + cell + R"(", "button": "right"},
              {"do": "choose", "item": ")" +
           item + R"("}, {"do": "advance", "seconds": 0.2})";
}

std::string typed(const std::string& text) {
    return R"({"do": "type", "text": ")" + text + R"("}, {"do": "advance", "seconds": 0.2})";
}

// Backspace pressed `count` times.
std::string erased(int count) {
    std::string keys;
    for (int i = 0; i < count; ++i) {
        keys += R"(, {"do": "key", "key": "delete"})";
    }
    return keys;
}

std::string clickOn(const std::string& label) {
    return R"({"do": "click", "label": ")" + label + R"("}, {"do": "advance", "seconds": 0.3})";
}

// WeatherDrop's entry in the stored panel document, null when it has none.
Json weatherDropOverride(const Json& report) {
    const Json& overrides =
        report["defaults"].value("ox.panel.config", Json::object()).value("appOverrides", Json::object());
    return overrides.value(kWeatherDrop, Json());
}

std::string storedLabel(const Json& report) {
    const Json entry = weatherDropOverride(report);
    return entry.is_object() ? entry.value("label", "") : "";
}

Json storedIcon(const Json& report) {
    const Json entry = weatherDropOverride(report);
    return entry.is_object() ? entry.value("icon", Json()) : Json();
}

// The element labelled `label` in the program's windows on screen whose names are `window` (any when
// empty).
std::optional<Json> shownElement(const Json& report, const std::string& label,
                                 const std::string& window = "") {
    for (const Json& shown : report["windows"]) {
        if (shown["kind"] == "own" && shown["onScreen"].get<bool>() && shown.contains("accessibility") &&
            (window.empty() || shown["name"] == window)) {
            if (std::optional<Json> found = element(shown["accessibility"], label)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

std::vector<std::string> announced(const Json& report) {
    std::vector<std::string> texts;
    for (const Json& announcement : report["announcements"]) {
        texts.push_back(announcement["text"]);
    }
    return texts;
}

std::vector<std::string> handoffLines(const Json& report) {
    std::vector<std::string> lines;
    for (const Json& line : report["log"]) {
        if (line["category"] == "settings" && line["message"].get<std::string>().starts_with("handoff: ")) {
            lines.push_back(line["message"]);
        }
    }
    return lines;
}

// Plays the steps one after another in one run of `scenario`, each followed by a report of the world;
// returns those reports in order. Pictures named in the steps land in `folder`.
class PanelPathTest : public ::testing::TestWithParam<const char*> {
protected:
    std::vector<Json> play(const Json& scenario, const std::vector<std::string>& steps) {
        HostOptions options;
        options.mode = HostOptions::Mode::headless;
        options.scenario = folder.path() / "scenario.json";
        std::ofstream(options.scenario) << scenario.dump();
        options.script = folder.path() / "script.json";
        options.report = folder.path() / "report.json";
        std::string actions = R"({"do": "advance", "seconds": 2})";
        for (std::size_t i = 0; i < steps.size(); ++i) {
            actions += ", " + steps[i] + R"(, {"do": "report", "file": ")" + report(i).string() + R"("})";
        }
        std::ofstream(*options.script) << R"({"actions": [)" + actions + "]}";
        const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.failure;
        std::vector<Json> reports;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            std::ifstream in(report(i));
            reports.push_back(
                Json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false));
        }
        return reports;
    }

    std::filesystem::path report(std::size_t step) const {
        return folder.path() / ("step-" + std::to_string(step) + ".json");
    }
    std::string shot(const std::string& name) const {
        return R"({"do": "screenshot", "file": ")" + (folder.path() / name).string() + R"("})";
    }

    testing::TempDir folder;
};

// One step of a rename from the cell's menu and what the world shows after it.
struct RenameStep {
    const char* name;
    std::string actions;
    // WeatherDrop's stored label afterwards ("" for none).
    std::string label;
    // The label of WeatherDrop's cell in the panel, none when the panel has closed.
    std::optional<std::string> cell;
    // What VoiceOver heard during the step.
    std::optional<std::string> heard;
    // The name field's text while the rename runs on.
    std::optional<std::string> field;
    // The band's "Up to 40 characters".
    bool limitCaption = false;
    int beeps = 0;
};

// The narrowest panel that shows the rename band, and the band's padding on either side.
constexpr double kNarrowestPanel = 240;
constexpr double kBandSidePadding = 8;

constexpr const char* kThirtyNine = "Forecast for the coast and the mountain";
constexpr const char* kForty = "Forecast for the coast and the mountains";

TEST_P(PanelPathTest, RenameFromTheCellMenuSavesOnReturnAndOutsideAndKeepsToFortyCharacters) {
    const std::vector<RenameStep> steps{
        {"Return saves the typed name",
         std::string(kOpen) + ", " + fromCellMenu(kCell, "Rename…") + ", " + typed("Forecast") +
             R"(, {"do": "key", "key": "return"}, {"do": "advance", "seconds": 0.2})",
         "Forecast", "72°, Forecast", "Renamed to Forecast.", std::nullopt, false, 0},
        {"Escape keeps the panel open and stores nothing",
         fromCellMenu("72°, Forecast", "Rename…") + ", " + typed(" and more") +
             R"(, {"do": "key", "key": "escape"}, {"do": "advance", "seconds": 0.2})",
         "Forecast", "72°, Forecast", std::nullopt, std::nullopt, false, 0},
        {"An emptied field goes back to the app's own name",
         fromCellMenu("72°, Forecast", "Rename…") + erased(8) +
             R"(, {"do": "key", "key": "return"}, {"do": "advance", "seconds": 0.2})",
         "", kCell, "Name reset to WeatherDrop.", std::nullopt, false, 0},
        {"39 characters show no caption", fromCellMenu(kCell, "Rename…") + ", " + typed(kThirtyNine), "",
         kCell, std::nullopt, kThirtyNine, false, 0},
        {"The 40th shows the caption", typed("s"), "", kCell, std::nullopt, std::string(kForty), true, 0},
        {"The 41st beeps and is refused", typed("y"), "", kCell, "Names can have up to 40 characters.",
         std::string(kForty), true, 1},
        {"A click outside closes the panel and saves", R"({"do": "click", "at": [700, 500]},
                                                          {"do": "advance", "seconds": 0.5})",
         std::string(kForty), std::nullopt, "Renamed to " + std::string(kForty) + ".", std::nullopt, false,
         0},
    };
    std::vector<std::string> actions;
    for (const RenameStep& step : steps) {
        actions.push_back(step.actions);
    }
    const std::vector<Json> reports = play(defaultMac(GetParam(), "light"), actions);
    ASSERT_EQ(reports.size(), steps.size());
    std::size_t heardBefore = 0;
    int beepsBefore = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const RenameStep& step = steps[i];
        const Json& report = reports[i];
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(report.is_object()) << "the run ended before this step";
        EXPECT_EQ(storedLabel(report), step.label);
        EXPECT_EQ(panelWindow(report).has_value(), step.cell.has_value());
        if (step.cell) {
            EXPECT_TRUE(shownElement(report, *step.cell, "Hidden menu bar items"))
                << (panelWindow(report) ? (*panelWindow(report))["accessibility"].dump() : "no panel");
        }
        const std::vector<std::string> heard = announced(report);
        const std::vector<std::string> heardNow(heard.begin() + static_cast<std::ptrdiff_t>(heardBefore),
                                                heard.end());
        EXPECT_EQ(heardNow, step.heard ? std::vector<std::string>{*step.heard} : std::vector<std::string>{});
        heardBefore = heard.size();
        if (step.field) {
            const std::optional<Json> field = shownElement(report, "Name in the panel for WeatherDrop");
            ASSERT_TRUE(field);
            EXPECT_EQ((*field)["value"], *step.field);
        }
        const std::optional<Json> caption = shownElement(report, "Up to 40 characters");
        EXPECT_EQ(caption.has_value(), step.limitCaption);
        if (caption) {
            // The band, picture, field and caption within its side padding, fits the panel, which is as
            // narrow as a panel gets with one app in it.
            const std::optional<Json> shownPanel = panelWindow(report);
            const std::optional<Json> shownField = shownElement(report, "Name in the panel for WeatherDrop");
            ASSERT_TRUE(shownPanel && shownField);
            const Rect panel = rectFrom((*shownPanel)["bounds"]);
            const Rect field = rectFrom((*shownField)["frame"]);
            const Rect limit = rectFrom((*caption)["frame"]);
            EXPECT_EQ(panel.width(), kNarrowestPanel);
            EXPECT_GE(field.minX(), panel.minX() + kBandSidePadding) << field.minX();
            EXPECT_GE(limit.minX(), field.maxX());
            EXPECT_LE(limit.maxX(), panel.maxX() - kBandSidePadding)
                << limit.maxX() << " in " << panel.maxX();
        }
        EXPECT_EQ(report["beeps"].get<int>() - beepsBefore, step.beeps);
        beepsBefore = report["beeps"].get<int>();
    }
}

// One step of a change of WeatherDrop's icon from the panel and what the world shows after it.
struct IconStep {
    const char* name;
    std::string actions;
    bool panelShown;
    bool editorShown;
    // The kind of WeatherDrop's stored icon ("" for none) and, for a symbol, its name.
    std::string kind;
    std::string symbol;
    // The picture copies on disk.
    std::size_t copies;
    // The hand-off lines logged so far.
    std::size_t handoffs;
    // An element the step shows, if any.
    std::string shows;
};

// The editor's window: the one on screen that offers "Reset Name and Icon".
std::optional<Json> editorWindow(const Json& report) {
    for (const Json& shown : report["windows"]) {
        if (shown["kind"] == "own" && shown["onScreen"].get<bool>() && shown.contains("accessibility") &&
            element(shown["accessibility"], "Reset Name and Icon")) {
            return shown;
        }
    }
    return std::nullopt;
}

bool editorShown(const Json& report) {
    return editorWindow(report).has_value();
}

// Whether the window lies wholly on the first display, below its menu bar.
bool whollyOnScreen(const Json& report, const Json& window) {
    const Json& display = report["displays"][0];
    const Rect screen = rectFrom(display["bounds"]);
    const Rect frame = rectFrom(window["bounds"]);
    return frame.minX() >= screen.minX() && frame.maxX() <= screen.maxX() &&
           frame.minY() >= screen.minY() + display["menuBarHeight"].get<double>() &&
           frame.maxY() <= screen.maxY();
}

TEST_P(PanelPathTest, ChangeIconOpensTheEditorWhereASymbolThenAnImageBecomeThePanelsPictureUntilTheReset) {
    const std::string relaunch =
        R"({"do": "key", "key": "escape"}, {"do": "quit"}, {"do": "advance", "seconds": 2},
                                    {"do": "relaunch"}, {"do": "advance", "seconds": 3}, )" +
        std::string(kOpen);
    const std::vector<IconStep> steps{
        {"Change Icon… closes the panel and opens the editor at the app's row",
         std::string(kOpen) + ", " + shot("automatic.png") + ", " + fromCellMenu(kCell, "Change Icon…") +
             R"(, {"do": "advance", "seconds": 2})",
         false, true, "", "", 0, 1, ""},
        {"The Symbol tile shows the picker", clickOn("Symbol"), false, true, "", "", 0, 1, "Search symbols"},
        {"pin searched and pushpin picked",
         clickOn("Search symbols") + ", " + typed("pin") + ", " + clickOn("pushpin"), false, true, "symbol",
         "pin", 0, 1, ""},
        {"An image file chosen",
         clickOn("Image") + ", " + clickOn("Choose Image…") +
             R"(, {"do": "chooseFile", "path": "~/Pictures/Badge.png"}, {"do": "advance", "seconds": 1})",
         false, true, "image", "", 1, 1, ""},
        {"Done closes the editor", R"({"do": "click", "label": "Done"})", false, false, "image", "", 1, 1,
         ""},
        {"A second Change Icon… at once opens it again",
         R"({"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron"}, {"do": "advance", "seconds": 0.1}, )" +
             fromCellMenu(kCell, "Change Icon…") + R"(, {"do": "advance", "seconds": 2})",
         false, true, "image", "", 1, 2, ""},
        {"The panel draws the picture",
         clickOn("Done") + R"(, {"do": "key", "key": "w", "modifiers": ["command"]}, )" + std::string(kOpen) +
             ", " + shot("custom.png"),
         true, false, "image", "", 1, 2, ""},
        {"After a relaunch it still does", relaunch + ", " + shot("relaunched.png"), true, false, "image", "",
         1, 2, ""},
        {"Reset Name and Icon in the editor Change Icon… opens, and a relaunch, drop the copy",
         fromCellMenu(kCell, "Change Icon…") + R"(, {"do": "advance", "seconds": 2}, )" +
             clickOn("Reset Name and Icon") + ", " + clickOn("Done") +
             R"(, {"do": "key", "key": "w", "modifiers": ["command"]}, )" + relaunch + ", " +
             shot("reset.png"),
         true, false, "", "", 0, 3, ""},
    };
    std::vector<std::string> actions;
    for (const IconStep& step : steps) {
        actions.push_back(step.actions);
    }
    const std::vector<Json> reports = play(defaultMac(GetParam(), "dark"), actions);
    ASSERT_EQ(reports.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const IconStep& step = steps[i];
        const Json& report = reports[i];
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(report.is_object()) << "the run ended before this step";
        EXPECT_EQ(panelWindow(report).has_value(), step.panelShown);
        EXPECT_EQ(editorShown(report), step.editorShown);
        if (const std::optional<Json> editor = editorWindow(report)) {
            // The editor's popover hangs from the row's pencil low in Settings, yet stays on screen.
            EXPECT_TRUE(whollyOnScreen(report, *editor)) << (*editor)["bounds"].dump();
        }
        const Json icon = storedIcon(report);
        EXPECT_EQ(icon.is_object() ? icon.value("kind", "") : "", step.kind) << icon.dump();
        if (step.kind == "symbol") {
            EXPECT_EQ(icon.value("value", ""), step.symbol);
        }
        EXPECT_EQ(report["iconCopies"].size(), step.copies) << report["iconCopies"].dump();
        if (step.kind == "image" && step.copies == 1) {
            // The copy of a one-colour glyph on transparency is named to be drawn as a template.
            const std::string name = report["iconCopies"][0];
            EXPECT_TRUE(name.ends_with("-t.png")) << name;
            EXPECT_EQ(icon.value("value", ""), name);
        }
        const std::vector<std::string> lines = handoffLines(report);
        EXPECT_EQ(lines.size(), step.handoffs) << report["log"].dump();
        for (const std::string& line : lines) {
            EXPECT_TRUE(line.starts_with("handoff: editor opened after ") &&
                        line.ends_with("Settings key: yes"))
                << line;
        }
        if (!step.shows.empty()) {
            EXPECT_TRUE(shownElement(report, step.shows)) << step.shows;
        }
    }
    // Settings came forward on the tab of the app's row.
    const std::optional<Json> settings = settings_report::settingsWindow(reports[0]);
    ASSERT_TRUE(settings);
    EXPECT_EQ((*settings)["name"], "Menu Bar Items");
    // The panel's pictures: the cell shows the imported glyph instead of its automatic picture, keeps it
    // over the relaunch, and has the automatic one back after the reset.
    const std::optional<Json> cell = shownElement(reports[6], kCell, "Hidden menu bar items");
    ASSERT_TRUE(cell);
    const Rect frame = rectFrom((*cell)["frame"]);
    const std::optional<Image> automatic = readPicture(folder.path() / "automatic.png");
    const std::optional<Image> custom = readPicture(folder.path() / "custom.png");
    const std::optional<Image> relaunched = readPicture(folder.path() / "relaunched.png");
    const std::optional<Image> reset = readPicture(folder.path() / "reset.png");
    ASSERT_TRUE(automatic && custom && relaunched && reset);
    const double scale = reports[6]["displays"][0]["scale"].get<double>();
    EXPECT_GT(pixelsDiffering(*automatic, *custom, frame, scale), 40);
    // The glyph is near black on transparency: drawn as a template in the dark panel it comes out light.
    int light = 0;
    for (int y = static_cast<int>(frame.minY() * scale); y < static_cast<int>(frame.maxY() * scale); ++y) {
        for (int x = static_cast<int>(frame.minX() * scale); x < static_cast<int>(frame.maxX() * scale);
             ++x) {
            const Rgba8 pixel = custom->pixel(x, y);
            light += pixel.r > 200 && pixel.g > 200 && pixel.b > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(light, 40) << "the imported glyph drawn as a template";
    EXPECT_LT(pixelsDiffering(*custom, *relaunched, frame, scale), 8);
    EXPECT_LT(pixelsDiffering(*automatic, *reset, frame, scale), 8);
}

INSTANTIATE_TEST_SUITE_P(Versions, PanelPathTest, ::testing::ValuesIn(kVersions),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             std::string name = param.param;
                             return "macOS" + name.substr(0, name.find('.'));
                         });

}  // namespace panel_end_to_end_test
}  // namespace
}  // namespace ombrix
