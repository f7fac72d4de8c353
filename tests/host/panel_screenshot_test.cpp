// The open panel as the person sees it, light and dark: the default Mac with five apps hidden, the
// chevron clicked and "w" typed, the screen kept as pictures in the build folder and checked for what
// needs no fonts: the filter band and its ring above the cells, the add cell's dashed square, and a
// darker backdrop in dark. Then the item cells: every picture inside its slot of the grid, nothing drawn
// in the gaps between slots, and the focus ring on a cell after an arrow key; on macOS 27 too, with an
// app outside the Applications folder among the icons. Then the whole panel: eight apps in a fixed
// 3 × 2 grid that pages, with its page bar; the add picker opened from the add cell on the second page;
// the empty panel with nothing hidden and its buttons; each with what VoiceOver reads of it. Last the
// themed panel: the ombrix preset's purple from top to bottom, and a Blend on solid glass drawn opaque.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/panel_config.h"
#include "config/panel_config_coding.h"
#include "host/headless_run.h"
#include "host/host_options.h"
#include "panel/panel_grid_plan.h"
#include "runtime/base64.h"
#include "runtime/geometry.h"
#include "runtime/image.h"
#include "runtime/json.h"
#include "runtime/png.h"
#include "settings_report.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"
#include "themes/freeform_field.h"
#include "themes/panel_theme.h"
#include "themes/panel_theme_resolved.h"

namespace ombrix {
namespace {
namespace panel_screenshot_test {

using settings_report::readPicture;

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
    // The world at the end of the run.
    Json report;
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

// Opens the panel of `scenarioJson`, pictures it as `opened`, plays `action` (script actions) and
// pictures it again as `after`, both kept in the build folder; `name` tells the run's files apart.
// `prelude` (script actions, each followed by a comma) plays first.
Shots shootAround(const testing::TempDir& folder, const Json& scenarioJson, const std::string& name,
                  const std::string& action, const std::string& opened, const std::string& after,
                  const std::string& prelude = "") {
    const std::filesystem::path kept(OMBRIX_HOST_TEST_OUTPUT_DIR);
    HostOptions options;
    options.mode = HostOptions::Mode::headless;
    options.scenario = folder.path() / ("scenario-" + name + ".json");
    std::ofstream(options.scenario) << scenarioJson.dump();
    options.script = folder.path() / ("script-" + name + ".json");
    std::ofstream(*options.script) << R"({"actions": [)" << prelude << R"(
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
    shots.report = outcome.report;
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

// The eight apps of the default Mac with an icon of their own.
const std::vector<std::string> kPagedHidden = {
    "com.example.weatherdrop", "com.example.clipstack", "com.example.tallytime", "com.example.vaultkey",
    "com.example.tunewell",    "com.example.nudge",     "com.example.keymap",    "com.example.awaken"};

// A fixed grid of 3 columns and 2 rows that pages sideways.
LayoutChoice pagedLayout() {
    LayoutChoice layout;
    layout.fixedGrid = GridShape{3, 2};
    layout.overflow = PanelOverflow::pages;
    return layout;
}

// Script actions that store the panel document with the paged layout while the program is not running:
// it reads its document at launch.
std::string pagedDocumentPrelude() {
    PanelConfig config;
    config.layout = pagedLayout();
    const Data document = PanelConfigCoding::encoded(config);
    const Json value{{"$data", base64Encode(document)}};
    return R"({"do": "advance", "seconds": 1}, {"do": "quit"},
        {"do": "setDefault", "domain": "com.velmorn.ombrix", "key": "ox.panel.config", "value": )" +
           value.dump() + R"(}, {"do": "relaunch"},)";
}

// The panel's accessibility element with `label`, anywhere in the report's panel window.
std::optional<Json> panelElement(const Json& report, const std::string& label) {
    std::vector<Json> pending;
    for (const Json& window : report["windows"]) {
        if (window["name"] == "Hidden menu bar items" && window["onScreen"].get<bool>() &&
            window.contains("accessibility")) {
            pending.push_back(window["accessibility"]);
        }
    }
    while (!pending.empty()) {
        Json element = std::move(pending.back());
        pending.pop_back();
        if (element["label"] == label) {
            return element;
        }
        if (element.contains("children")) {
            for (const Json& child : element["children"]) {
                pending.push_back(child);
            }
        }
    }
    return std::nullopt;
}

// The plan of the paged panel: eight cells and the add cell, no band.
PanelGridPlan pagedPlan() {
    return PanelGridPlan(static_cast<int64_t>(kPagedHidden.size()) + 1, pagedLayout(), false, std::nullopt, 0,
                         std::nullopt);
}

// Where a slot of the page in view lies on screen: the grid's viewport is centred across the panel.
Rect pagedSlotOnScreen(const PanelGridPlan& plan, const Rect& panel, int64_t position) {
    const double viewport = plan.span(plan.shape.columns, plan.grid.cell);
    const Rect slot = plan.slotFrame(position);
    return Rect(panel.minX() + (panel.width() - viewport) / 2 + slot.minX(), panel.minY() + slot.minY(),
                slot.width(), slot.height());
}

// Script text of a click at a point.
std::string clickAt(Point at) {
    return R"({"do": "click", "at": [)" + std::to_string(at.x) + ", " + std::to_string(at.y) + "]}";
}

TEST(PanelScreenshotTest, APagedGridShowsItsPageBarAndTheAddCellOnTheNextPageOpensThePickerLightAndDark) {
    testing::TempDir folder;
    const PanelGridPlan plan = pagedPlan();
    ASSERT_EQ(plan.pageCount, 2);
    ASSERT_EQ(plan.pageBar, 22);
    for (const std::string appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        const Json json = scenarioFrom(SimScenario::defaultScenarioPath(), kPagedHidden, appearance);
        const Shots paged =
            shootAround(folder, json, "paged-" + appearance, R"({"do": "advance", "seconds": 0})",
                        "panel-paged-" + appearance + ".png", "panel-paged-" + appearance + "-still.png",
                        pagedDocumentPrelude());
        ASSERT_TRUE(paged.opened) << "no panel on screen or no picture";
        const Rect panel = paged.opened->panel;
        EXPECT_EQ(panel.height(), plan.size.height) << "the cells' two rows and the page bar";
        const std::optional<Json> element = panelElement(paged.report, "Ombrix, 8 hidden items");
        ASSERT_TRUE(element) << "VoiceOver reads the panel with its eight items";
        EXPECT_EQ((*element)["value"], "Page 1 of 2");

        // The six cells of the first page each show a picture.
        const Image& picture = paged.opened->picture;
        // The backdrop in the bar, between the previous-page arrow and the dots.
        const double barMiddle = panel.minY() + plan.span(plan.shape.rows, plan.grid.cell) + plan.pageBar / 2;
        const double backdrop = luminance(picture, Point{panel.midX() - 30, barMiddle});
        for (int64_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            const Rect slot = pagedSlotOnScreen(plan, panel, i);
            EXPECT_FALSE(
                panelShotIsPlain(picture, slot.insetBy(slot.width() / 4, slot.height() / 4), backdrop, 0.05));
        }
        // The bar's two dots in its middle: the current page's solid, the other faint.
        const double first = std::abs(luminance(picture, Point{panel.midX() - 6, barMiddle}) - backdrop);
        const double second = std::abs(luminance(picture, Point{panel.midX() + 6, barMiddle}) - backdrop);
        EXPECT_GT(first, second + 0.1) << "the current page's dot";
        EXPECT_GT(second, 0.04) << "the other page's dot";

        // The next-page arrow, then the add cell, the third slot of the second page.
        const Point next{panel.maxX() - plan.pageBar / 2, barMiddle};
        const Rect add = pagedSlotOnScreen(plan, panel, 2);
        const Shots picker = shootAround(
            folder, json, "picker-" + appearance,
            clickAt(next) + R"(, {"do": "advance", "seconds": 1}, )" + clickAt(Point{add.midX(), add.midY()}),
            "panel-picker-" + appearance + "-before.png", "panel-picker-" + appearance + ".png",
            pagedDocumentPrelude());
        ASSERT_TRUE(picker.typed) << "no panel on screen or no picture";
        EXPECT_TRUE(panelElement(picker.report, "Add to Ombrix")) << "the picker's title";
        EXPECT_TRUE(panelElement(picker.report, "Back")) << "the picker's back button";
        EXPECT_TRUE(panelElement(picker.report, "Manage in Settings\u2026")) << "the picker's footer";
        // The first row's picture, left in the row under the 28-point header.
        const Rect shown = picker.typed->panel;
        const Image& page = picker.typed->picture;
        const Rect row(shown.minX() + 12, shown.minY() + 28 + 6 + 4, 20, 20);
        EXPECT_FALSE(panelShotIsPlain(
            page, row, luminance(page, Point{shown.maxX() - 4, shown.minY() + 28 + 6 + 14}), 0.05))
            << "the first candidate's picture";
    }
}

TEST(PanelScreenshotTest, WithNothingHiddenThePanelSaysSoAndOffersItsButtonsLightAndDark) {
    testing::TempDir folder;
    for (const std::string appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        const Shots shots =
            shootAround(folder, scenarioFrom(SimScenario::defaultScenarioPath(), {}, appearance),
                        "empty-" + appearance, R"({"do": "advance", "seconds": 0})",
                        "panel-empty-" + appearance + ".png", "panel-empty-" + appearance + "-still.png");
        ASSERT_TRUE(shots.opened) << "no panel on screen or no picture";
        EXPECT_EQ(shots.opened->panel.size, (Size{220, 120}));
        const std::optional<Json> element = panelElement(shots.report, "Ombrix, 0 hidden items");
        ASSERT_TRUE(element) << "VoiceOver reads the empty panel";
        EXPECT_EQ((*element)["value"], "");
        EXPECT_TRUE(panelElement(shots.report, "No hidden icons"));
        EXPECT_TRUE(panelElement(shots.report, "Add App\u2026"));
        EXPECT_TRUE(panelElement(shots.report, "Choose Apps\u2026"));
        // The default button is filled with the accent colour: a blue patch in the panel.
        const Image& picture = shots.opened->picture;
        const Rect panel = shots.opened->panel;
        int accent = 0;
        for (double y = panel.minY(); y < panel.maxY(); y += 0.5) {
            for (double x = panel.minX(); x < panel.maxX(); x += 0.5) {
                const Rgba8 p = picture.pixel(static_cast<int>(x * kScale), static_cast<int>(y * kScale));
                accent += (p.b > 150 && p.b > p.r + 60) ? 1 : 0;
            }
        }
        EXPECT_GT(accent, 100) << "the default Add App… button";
    }
}

// The scenario of `appearance` with five apps hidden and, when given, `theme` as the main group's theme
// in the panel document the program reads at launch.
Json themedScenario(const std::string& appearance, const std::optional<ThemeChoice>& theme) {
    Json json = scenarioFrom(SimScenario::defaultScenarioPath(), kHidden, appearance);
    if (theme) {
        PanelConfig config;
        config.setMainTheme(*theme);
        const Data document = PanelConfigCoding::encoded(config);
        json["domains"].push_back(Json{{"domain", "com.velmorn.ombrix"},
                                       {"key", "ox.panel.config"},
                                       {"data", std::string(document.begin(), document.end())}});
    }
    return json;
}

// The open panel of `theme` in `appearance`, kept as "panel-theme-<name>-<appearance>.png".
Shot themedShot(const testing::TempDir& folder, const std::string& name, const std::string& appearance,
                const std::optional<ThemeChoice>& theme) {
    const std::string file = "panel-theme-" + name + "-" + appearance;
    const Shots shots = shootAround(folder, themedScenario(appearance, theme), file,
                                    R"({"do": "advance", "seconds": 0})", file + ".png", file + "-still.png");
    EXPECT_TRUE(shots.opened) << "no panel on screen or no picture";
    return shots.opened.value_or(Shot{});
}

// The mean colour of a band of the panel `inset` points inside its top (or bottom) edge, away from the
// rounded corners and the cells.
std::array<double, 3> bandColour(const Shot& shot, bool top, double inset) {
    const double y = top ? shot.panel.minY() + inset : shot.panel.maxY() - inset;
    std::array<double, 3> sum{0, 0, 0};
    int count = 0;
    for (double x = shot.panel.minX() + 20; x < shot.panel.maxX() - 20; x += 1) {
        const Rgba8 p = shot.picture.pixel(static_cast<int>(x * kScale), static_cast<int>(y * kScale));
        sum[0] += p.r;
        sum[1] += p.g;
        sum[2] += p.b;
        ++count;
    }
    for (double& channel : sum) {
        channel /= std::max(count, 1);
    }
    return sum;
}

double colourDistance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// The ombrix preset's panel in `appearance` against the System panel's grey: nearer its top colour at
// the top and its bottom colour at the bottom.
void expectOmbrixPurple(const std::string& appearance) {
    testing::TempDir folder;
    const std::array<double, 3> top{122, 5, 112};
    const std::array<double, 3> bottom{68, 5, 132};
    const Shot system = themedShot(folder, "system", appearance, std::nullopt);
    const Shot ombrix = themedShot(folder, "ombrix", appearance, ThemeChoice{.preset = "ombrix"});
    if (system.picture.isEmpty() || ombrix.picture.isEmpty()) {
        return;
    }
    EXPECT_LT(colourDistance(bandColour(ombrix, true, 3), top),
              colourDistance(bandColour(system, true, 3), top));
    EXPECT_LT(colourDistance(bandColour(ombrix, false, 3), bottom),
              colourDistance(bandColour(system, false, 3), bottom));
    // The tint runs from the one colour to the other: the top band is nearer the top colour than the
    // bottom band is. (Bands are compared with each other, not each with both colours, as the glass lets
    // the desktop picture through and shifts both bands alike.)
    EXPECT_LT(colourDistance(bandColour(ombrix, true, 3), top),
              colourDistance(bandColour(ombrix, false, 3), top));
    EXPECT_LT(colourDistance(bandColour(ombrix, false, 3), bottom),
              colourDistance(bandColour(ombrix, true, 3), bottom));
}

TEST(PanelScreenshotTest, TheOmbrixThemeTintsThePanelPurpleFromTopToBottomLight) {
    expectOmbrixPurple("light");
}

TEST(PanelScreenshotTest, TheOmbrixThemeTintsThePanelPurpleFromTopToBottomDark) {
    expectOmbrixPurple("dark");
}

TEST(PanelScreenshotTest, ABlendOnSolidGlassCoversThePanelOpaquelyLightAndDark) {
    testing::TempDir folder;
    PanelTheme::CustomValues custom = PanelTheme::CustomValues::standard();
    custom.glass = PanelTheme::Glass::solid;
    custom.tintStyle = PanelTheme::TintStyle::freeform;
    custom.freeform = {{PanelTheme::rgb8(230, 60, 40), 0.1, 0.1},
                       {PanelTheme::rgb8(40, 160, 90), 0.9, 0.2},
                       {PanelTheme::rgb8(50, 70, 220), 0.5, 0.9}};
    custom.strength = 0.8;
    const ThemeChoice theme = custom.themeChoice();
    for (const std::string appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        const Shot shot = themedShot(folder, "blend", appearance, theme);
        if (shot.picture.isEmpty()) {
            continue;
        }
        // What the Blend bakes to on this Mac: drawn opaque, the screen shows exactly it, whatever lies
        // behind the panel.
        PanelTheme::Input input(OSVersionFlags(OSVersion{26, 0, 0}));
        input.theme = theme;
        input.macAppearance =
            appearance == "dark" ? PanelTheme::Appearance::dark : PanelTheme::Appearance::light;
        const PanelTheme::Resolved resolved = PanelTheme::resolve(input);
        ASSERT_TRUE(resolved.freeform);
        const std::vector<uint8_t> field =
            FreeformField::pixels(*resolved.freeform, resolved.freeformSpread, FreeformField::kSide,
                                  PanelTheme::kBaseColour[resolved.content], resolved.strength);
        for (const double u : {0.25, 0.5, 0.75}) {
            SCOPED_TRACE(u);
            const double inset = 3;
            const Point at{shot.panel.minX() + u * shot.panel.width(), shot.panel.minY() + inset};
            const int column = static_cast<int>(u * FreeformField::kSide);
            const int row = static_cast<int>(inset / shot.panel.height() * FreeformField::kSide);
            const std::size_t offset = (static_cast<std::size_t>(row) * FreeformField::kSide + column) * 4;
            const Rgba8 seen =
                shot.picture.pixel(static_cast<int>(at.x * kScale), static_cast<int>(at.y * kScale));
            EXPECT_NEAR(seen.r, field[offset], 12);
            EXPECT_NEAR(seen.g, field[offset + 1], 12);
            EXPECT_NEAR(seen.b, field[offset + 2], 12);
        }
    }
}

// A rename in the grid at 40 characters: the band on top holds the cell's picture, the field with the
// name and the limit caption after it, all inside the panel's top 32 points, light and dark.
TEST(PanelScreenshotTest, TheRenameBandAtFortyCharactersShowsTheFieldAndTheLimitLightAndDark) {
    testing::TempDir folder;
    const std::string name = "Forecast for the coast and the mountains";
    for (const std::string appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        const Shots shots = shootAround(
            folder, scenarioFrom(SimScenario::defaultScenarioPath(), kHidden, appearance),
            "rename-" + appearance,
            R"({"do": "click", "label": "72°, WeatherDrop", "button": "right"},
               {"do": "choose", "item": "Rename…"}, {"do": "type", "text": ")" +
                name + R"("})",
            "panel-rename-band-" + appearance + "-opened.png", "panel-rename-band-" + appearance + ".png");
        ASSERT_TRUE(shots.opened && shots.typed) << "no panel on screen or no picture";
        const std::optional<Json> field = panelElement(shots.report, "Name in the panel for WeatherDrop");
        const std::optional<Json> caption = panelElement(shots.report, "Up to 40 characters");
        ASSERT_TRUE(field && caption) << shots.report["windows"].dump();
        EXPECT_EQ((*field)["value"], name);
        const Rect panel = *panelFrame(shots.report["windows"]);
        const Rect fieldFrame = settings_report::rectFrom((*field)["frame"]);
        const Rect captionFrame = settings_report::rectFrom((*caption)["frame"]);
        for (const Rect& inBand : {fieldFrame, captionFrame}) {
            EXPECT_GE(inBand.minY(), panel.minY());
            EXPECT_LE(inBand.maxY(), panel.minY() + 32);
            EXPECT_LE(inBand.maxX(), panel.maxX());
        }
        EXPECT_GE(captionFrame.minX(), fieldFrame.maxX()) << "the caption at the band's trailing end";
        // The picture before the field: something drawn left of it in the band.
        const Rect picture(panel.minX() + 8, panel.minY() + 8, fieldFrame.minX() - panel.minX() - 8, 16);
        const double backdrop = luminance(shots.typed->picture, Point{panel.minX() + 3, panel.minY() + 3});
        EXPECT_FALSE(panelShotIsPlain(shots.typed->picture, picture, backdrop, 0.05)) << "the cell's picture";
    }
}

}  // namespace panel_screenshot_test
}  // namespace
}  // namespace ombrix
