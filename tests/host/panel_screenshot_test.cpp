// The open panel as the person sees it, light and dark: the default Mac with five apps hidden, the
// chevron clicked and "w" typed, the screen kept as pictures in the build folder and checked for what
// needs no fonts: the filter band and its ring above the cells, the add cell's dashed square, and a
// darker backdrop in dark.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/headless_run.h"
#include "host/host_options.h"
#include "runtime/geometry.h"
#include "runtime/image.h"
#include "runtime/json.h"
#include "runtime/png.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {

const std::vector<std::string> kHidden = {"com.example.weatherdrop", "com.example.clipstack",
                                          "com.example.tallytime", "com.example.vaultkey",
                                          "com.example.nudge"};

// The default scenario with the five apps hidden through Ombrix's defaults, in `appearance`.
Json scenario(const std::string& appearance) {
    std::ifstream file(SimScenario::defaultScenarioPath());
    Json json = Json::parse(std::string(std::istreambuf_iterator<char>(file), {}));
    json["appearance"] = appearance;
    json["domains"].push_back(
        Json{{"domain", "com.velmorn.ombrix"}, {"key", "ox.hiddenOwners"}, {"value", kHidden}});
    return json;
}

struct Shot {
    Image picture;
    // The panel's frame, window-server points.
    Rect panel;
};

// One picture of the panel, kept in the build folder as "panel-<name>.png".
struct Shots {
    std::optional<Shot> opened;
    std::optional<Shot> typed;
};

std::optional<Rect> panelFrame(const Json& windows) {
    for (const Json& window : windows) {
        if (window["name"] == "Hidden menu bar items" && window["onScreen"].get<bool>()) {
            const Json& b = window["bounds"];
            return Rect(b["x"].get<double>(), b["y"].get<double>(), b["width"].get<double>(),
                        b["height"].get<double>());
        }
    }
    return std::nullopt;
}

std::optional<Image> readPicture(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ImageResult decoded = decodePng(bytes);
    if (!decoded.ok()) {
        return std::nullopt;
    }
    return *decoded.image;
}

// Opens the panel, pictures it, types "w" and pictures it again.
Shots shoot(const testing::TempDir& folder, const std::string& appearance) {
    const std::filesystem::path kept(OMBRIX_HOST_TEST_OUTPUT_DIR);
    const std::filesystem::path opened = kept / ("panel-" + appearance + "-opened.png");
    const std::filesystem::path typed = kept / ("panel-" + appearance + ".png");
    HostOptions options;
    options.mode = HostOptions::Mode::headless;
    options.scenario = folder.path() / ("scenario-" + appearance + ".json");
    std::ofstream(options.scenario) << scenario(appearance).dump();
    options.script = folder.path() / ("script-" + appearance + ".json");
    std::ofstream(*options.script) << R"({"actions": [
        {"do": "advance", "seconds": 3},
        {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron"},
        {"do": "advance", "seconds": 0.5},
        {"do": "screenshot", "file": ")"
                                   << opened.string() << R"("},
        {"do": "type", "text": "w"},
        {"do": "advance", "seconds": 0.5},
        {"do": "screenshot", "file": ")"
                                   << typed.string() << R"("}]})";
    const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.failure;
    const std::optional<Rect> panel = panelFrame(outcome.report["windows"]);
    Shots shots;
    // The panel keeps its place while typing filters it (its shape is frozen).
    if (panel) {
        if (std::optional<Image> picture = readPicture(opened)) {
            shots.opened = Shot{std::move(*picture), *panel};
        }
        if (std::optional<Image> picture = readPicture(typed)) {
            shots.typed = Shot{std::move(*picture), *panel};
        }
    }
    return shots;
}

constexpr double kScale = 2;

double luminance(const Image& image, Point at) {
    const Rgba8 p = image.pixel(static_cast<int>(at.x * kScale), static_cast<int>(at.y * kScale));
    return (0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b) / 255.0;
}

// Whether some row of `area` (points) holds a dashed line: two dark dashes of about 3 points with a gap
// of about 2 points after each (the straight part of a small square's edge), apart from `background` by
// a clear margin (darker or lighter: the dashes follow the appearance).
bool holdsDashedLine(const Image& image, const Rect& area, double background) {
    for (int y = static_cast<int>(area.minY() * kScale); y < static_cast<int>(area.maxY() * kScale); ++y) {
        std::vector<std::pair<bool, int>> runs;
        for (int x = static_cast<int>(area.minX() * kScale); x < static_cast<int>(area.maxX() * kScale);
             ++x) {
            const Rgba8 p = image.pixel(x, y);
            const bool dark =
                std::abs((0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b) / 255.0 - background) > 0.04;
            if (runs.empty() || runs.back().first != dark) {
                runs.emplace_back(dark, 0);
            }
            ++runs.back().second;
        }
        int dashes = 0;
        for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
            const bool dash = runs[i].first && runs[i].second >= 4 && runs[i].second <= 10;
            const bool gap = !runs[i + 1].first && runs[i + 1].second >= 2 && runs[i + 1].second <= 6;
            if (dash && gap) {
                if (++dashes >= 2) {
                    return true;
                }
                ++i;
            } else if (runs[i].first) {
                dashes = 0;
            }
        }
    }
    return false;
}

TEST(PanelScreenshotTest, TheOpenPanelShowsItsBandItsRingAndTheAddCellLightAndDark) {
    testing::TempDir folder;
    double backdrops[2] = {0, 0};
    int index = 0;
    for (const std::string appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        const Shots shots = shoot(folder, appearance);
        ASSERT_TRUE(shots.opened && shots.typed) << "no panel on screen or no picture";

        // Typed: the 32-point band on top, its field 22 points high in the middle with the ring 2 points
        // around it, the field's light fill inside.
        const Image& typed = shots.typed->picture;
        const Rect panel = shots.typed->panel;
        const double middle = panel.midX();
        const double fieldTop = panel.minY() + (32 - 22) / 2.0;
        EXPECT_GT(luminance(typed, Point{middle, fieldTop + 11}), 0.8) << "the field's fill";
        // The ring stands out from the backdrop beside the field (left of the ring, in the band's padding).
        const double beside = luminance(typed, Point{panel.minX() + 3, fieldTop + 11});
        EXPECT_GT(std::abs(luminance(typed, Point{middle, fieldTop - 1}) - beside), 0.08) << "the ring above";
        EXPECT_GT(std::abs(luminance(typed, Point{middle, fieldTop + 22 + 1}) - beside), 0.08)
            << "the ring under";
        // Under the band: the backdrop beside the one matching cell.
        const Point backdrop{panel.maxX() - 24, panel.minY() + 32 + 12};
        backdrops[index++] = luminance(typed, backdrop);

        // Opened: the add cell's dashed square among the cells under the (collapsed) band.
        const Image& opened = shots.opened->picture;
        const Rect cells(shots.opened->panel.minX(), shots.opened->panel.minY(), shots.opened->panel.width(),
                         shots.opened->panel.height());
        EXPECT_TRUE(
            holdsDashedLine(opened, cells, luminance(opened, Point{cells.maxX() - 10, cells.minY() + 10})))
            << "the add cell's dashed square";
    }
    EXPECT_LT(backdrops[1], backdrops[0] - 0.3) << "the backdrop is darker in dark";
}

}  // namespace
}  // namespace ombrix
