// The open panel as the person sees it, light and dark: the default Mac with five apps hidden, the
// chevron clicked and "w" typed, the screen kept as pictures in the build folder and checked for what
// needs no fonts: the filter band and its ring above the cells, the add cell's dashed square, and a
// darker backdrop in dark. Then the item cells: every picture inside its slot of the grid, nothing drawn
// in the gaps between slots, and the focus ring on a cell after an arrow key; on macOS 27 too, with an
// app outside the Applications folder among the icons.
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
#include "panel/panel_grid_plan.h"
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

// The scenario `file` of the resources with `hidden` hidden through Ombrix's defaults, in `appearance`.
Json scenarioFrom(const std::filesystem::path& file, const std::vector<std::string>& hidden,
                  const std::string& appearance) {
    std::ifstream in(file);
    Json json = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    json["appearance"] = appearance;
    json["domains"].push_back(
        Json{{"domain", "com.velmorn.ombrix"}, {"key", "ox.hiddenOwners"}, {"value", hidden}});
    return json;
}

// Opens the panel of `scenarioJson`, pictures it as `opened`, plays `action` (one script action) and
// pictures it again as `after`, both kept in the build folder; `name` tells the run's files apart.
Shots shootAround(const testing::TempDir& folder, const Json& scenarioJson, const std::string& name,
                  const std::string& action, const std::string& opened, const std::string& after) {
    const std::filesystem::path kept(OMBRIX_HOST_TEST_OUTPUT_DIR);
    HostOptions options;
    options.mode = HostOptions::Mode::headless;
    options.scenario = folder.path() / ("scenario-" + name + ".json");
    std::ofstream(options.scenario) << scenarioJson.dump();
    options.script = folder.path() / ("script-" + name + ".json");
    std::ofstream(*options.script) << R"({"actions": [
        {"do": "advance", "seconds": 3},
        {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron"},
        {"do": "advance", "seconds": 0.5},
        {"do": "screenshot", "file": ")"
                                   << (kept / opened).string() << R"("},
        )" << action << R"(,
        {"do": "advance", "seconds": 0.5},
        {"do": "screenshot", "file": ")"
                                   << (kept / after).string() << R"("}]})";
    const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.failure;
    const std::optional<Rect> panel = panelFrame(outcome.report["windows"]);
    Shots shots;
    // The panel keeps its place while typing filters it (its shape is frozen) or the focus moves.
    if (panel) {
        if (std::optional<Image> picture = readPicture(kept / opened)) {
            shots.opened = Shot{std::move(*picture), *panel};
        }
        if (std::optional<Image> picture = readPicture(kept / after)) {
            shots.typed = Shot{std::move(*picture), *panel};
        }
    }
    return shots;
}

// Opens the panel, pictures it, types "w" and pictures it again.
Shots shoot(const testing::TempDir& folder, const std::string& appearance) {
    return shootAround(folder, scenarioFrom(SimScenario::defaultScenarioPath(), kHidden, appearance),
                       appearance, R"({"do": "type", "text": "w"})", "panel-" + appearance + "-opened.png",
                       "panel-" + appearance + ".png");
}

// Opens the panel of `scenarioJson`, pictures it, presses the down arrow and pictures it again.
Shots shootFocus(const testing::TempDir& folder, const Json& scenarioJson, const std::string& name) {
    return shootAround(folder, scenarioJson, "cells-" + name, R"({"do": "key", "key": "down"})",
                       "panel-cells-" + name + "-opened.png", "panel-cells-" + name + "-focused.png");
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
        // around it, the field's fill inside: light in the light appearance, dark in the dark one.
        const Image& typed = shots.typed->picture;
        const Rect panel = shots.typed->panel;
        const double middle = panel.midX();
        const double fieldTop = panel.minY() + (32 - 22) / 2.0;
        const double fill = luminance(typed, Point{middle, fieldTop + 11});
        if (appearance == "light") {
            EXPECT_GT(fill, 0.8) << "the field's fill";
        } else {
            EXPECT_LT(fill, 0.5) << "the field's fill";
        }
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

// The grid plan whose size is the panel's: `slots` slots of the default layout, with or without the band.
std::optional<PanelGridPlan> panelShotPlan(const Rect& panel, int64_t slots) {
    for (const bool band : {false, true}) {
        const PanelGridPlan plan(slots, LayoutChoice{}, band, std::nullopt, 0, std::nullopt);
        if (std::abs(plan.size.width - panel.width()) < 1 &&
            std::abs(plan.size.height - panel.height()) < 1) {
            return plan;
        }
    }
    return std::nullopt;
}

// Whether every pixel of `area` (points) is within `tolerance` of the luminance `background`.
bool panelShotIsPlain(const Image& image, const Rect& area, double background, double tolerance) {
    for (double y = area.minY() + 0.25; y < area.maxY(); y += 0.5) {
        for (double x = area.minX() + 0.25; x < area.maxX(); x += 0.5) {
            if (std::abs(luminance(image, Point{x, y}) - background) > tolerance) {
                return false;
            }
        }
    }
    return true;
}

// Checks one panel of `slots` slots, the last the add cell: pictures inside their slots with plain gaps
// between them, and after the arrow key a ring around one cell that was not there before (in the theme's
// ring colour, far from the backdrop's luminance).
void checkCells(const Shots& shots, int64_t slots) {
    ASSERT_TRUE(shots.opened && shots.typed) << "no panel on screen or no picture";
    const Rect panel = shots.opened->panel;
    const std::optional<PanelGridPlan> plan = panelShotPlan(panel, slots);
    ASSERT_TRUE(plan) << "the panel is " << panel.width() << " × " << panel.height();
    const Image& opened = shots.opened->picture;
    const double top = panel.minY() + plan->searchBand;
    const auto slotOnScreen = [&](int64_t index) {
        const Rect slot = plan->slotFrame(index);
        return Rect(panel.minX() + slot.minX(), top + slot.minY(), slot.width(), slot.height());
    };
    const Rect first = slotOnScreen(0);
    const double backdrop = luminance(opened, Point{first.minX() - plan->grid.spacing / 2, first.midY()});
    for (int64_t i = 0; i < slots; ++i) {
        SCOPED_TRACE(i);
        const Rect slot = slotOnScreen(i);
        // Something is drawn in an item cell's middle (the add cell, last, has only its dashed edge).
        if (i + 1 < slots) {
            EXPECT_FALSE(
                panelShotIsPlain(opened, slot.insetBy(slot.width() / 4, slot.height() / 4), backdrop, 0.05))
                << "a picture in its slot";
        }
        // The gap after the slot, within its row, stays plain: no picture reaches beyond its slot.
        if (plan->location(i).column + 1 < plan->shape.columns) {
            const Rect gap(slot.maxX() + 0.5, slot.minY() + 1, plan->grid.spacing - 1, slot.height() - 2);
            EXPECT_TRUE(panelShotIsPlain(opened, gap, backdrop, 0.05)) << "the gap after the slot";
        }
    }
    // The ring after the arrow key: 1 point inside some slot's left edge, apart from what was there before.
    const Image& focused = shots.typed->picture;
    bool ring = false;
    for (int64_t i = 0; i < slots && !ring; ++i) {
        const Rect slot = slotOnScreen(i);
        const Point edge{slot.minX() + 1, slot.midY()};
        ring = std::abs(luminance(focused, edge) - luminance(opened, edge)) > 0.1;
    }
    EXPECT_TRUE(ring) << "the focus ring after a key press";
}

TEST(PanelScreenshotTest, EachCellsPictureStaysInItsSlotAndAKeyPressDrawsTheRingLightAndDark) {
    testing::TempDir folder;
    for (const std::string appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        const Json json = scenarioFrom(SimScenario::defaultScenarioPath(), kHidden, appearance);
        // The five hidden apps and the add cell.
        checkCells(shootFocus(folder, json, appearance), static_cast<int64_t>(kHidden.size()) + 1);
    }
}

TEST(PanelScreenshotTest, OnMacOS27TheCellsOfAnAppOutsideApplicationsShowInTheirSlotsToo) {
    testing::TempDir folder;
    const std::filesystem::path file = SimScenario::defaultScenarioPath().parent_path() / "macos27.json";
    // Dispatch runs from ~/Applications: macOS hides it along with the hidden ones, a collateral cell.
    const std::vector<std::string> hidden = {"com.example.weatherdrop", "com.example.clipstack"};
    for (const std::string appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        const Shots shots =
            shootFocus(folder, scenarioFrom(file, hidden, appearance), "macos27-" + appearance);
        ASSERT_TRUE(shots.opened) << "no panel on screen";
        // The two hidden apps, the apps macOS hides with them, and the add cell: the most slots of a grid
        // of the panel's size whose last item cell (before the add cell) shows something.
        std::optional<int64_t> slots;
        for (int64_t n = 12; n >= 3 && !slots; --n) {
            const std::optional<PanelGridPlan> plan = panelShotPlan(shots.opened->panel, n);
            if (!plan) {
                continue;
            }
            const Rect last = plan->slotFrame(n - 2);
            const Rect panel = shots.opened->panel;
            const Rect onScreen(panel.minX() + last.minX(), panel.minY() + plan->searchBand + last.minY(),
                                last.width(), last.height());
            const double backdrop =
                luminance(shots.opened->picture, Point{panel.maxX() - 2, panel.maxY() - 2});
            if (!panelShotIsPlain(shots.opened->picture,
                                  onScreen.insetBy(onScreen.width() / 4, onScreen.height() / 4), backdrop,
                                  0.05)) {
                slots = n;
            }
        }
        ASSERT_TRUE(slots) << "no grid of the panel's size";
        EXPECT_GT(*slots, 3) << "the collateral cell of the app outside Applications";
        checkCells(shots, *slots);
    }
}

}  // namespace
}  // namespace ombrix
