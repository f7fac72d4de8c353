// The Panel tab from the person's side: opened from the chevron's menu in headless runs on each macOS,
// a preset chosen in its Size menu, and its pictures kept in light and dark, where the scaled preview
// shows the chosen grid's slots, filled for the hidden apps and the add cell.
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
#include "settings/panel-notifications/grid_size_preview.h"
#include "settings/panel-notifications/panel_settings_model.h"
#include "settings_report.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace panel_tab_screenshot_test {

using settings_report::element;
using settings_report::readPicture;
using settings_report::rectFrom;
using settings_report::settingsWindow;

const std::string kOpenPanelTab = settings_report::openSettingsTab("Panel");

constexpr double kScale = 2;
// How far, in luminance, a drawn slot stands apart from what lies around it, in either appearance.
constexpr double kVisible = 0.06;
// How far a label's text stands apart from the background it is drawn on: readable, in either appearance.
constexpr double kReadable = 0.5;

double luminance(const Image& image, Point at) {
    const Rgba8 p = image.pixel(static_cast<int>(at.x * kScale), static_cast<int>(at.y * kScale));
    return (0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b) / 255.0;
}

// The smallest rectangle holding both.
Rect spanning(const Rect& a, const Rect& b) {
    const double minX = std::min(a.minX(), b.minX());
    const double minY = std::min(a.minY(), b.minY());
    return Rect(minX, minY, std::max(a.maxX(), b.maxX()) - minX, std::max(a.maxY(), b.maxY()) - minY);
}

// The bounds of what stands apart in `area` (points) from the left end of its own line, which lies
// outside anything drawn there; so a line across the whole area (a row's separator) counts as none.
std::optional<Rect> drawnBounds(const Image& image, const Rect& area, double visible) {
    std::optional<Rect> bounds;
    for (double y = area.minY() + 0.25; y < area.maxY(); y += 0.5) {
        const double background = luminance(image, Point{area.minX() + 0.25, y});
        for (double x = area.minX() + 0.25; x < area.maxX(); x += 0.5) {
            if (std::abs(luminance(image, Point{x, y}) - background) > visible) {
                const Rect pixel(x - 0.25, y - 0.25, 0.5, 0.5);
                bounds = bounds ? spanning(*bounds, pixel) : pixel;
            }
        }
    }
    return bounds;
}

// Checks that a row's title, at the row's leading edge beside `control`, is drawn light on dark in the dark
// appearance and dark on light in the light one, far enough apart to read: its strongest ink against the
// row's background just before it.
void checkTitleContrast(const Image& picture, const Rect& window, const Rect& control, bool dark) {
    // The form's rows begin 20 points in from the window's edge, and their titles 10 points further.
    const Rect frame(window.minX() + 26, control.minY(), 100, control.height());
    const double background = luminance(picture, Point{window.minX() + 24, control.midY()});
    double ink = background;
    for (double y = frame.minY() + 0.25; y < frame.maxY(); y += 0.5) {
        for (double x = frame.minX() + 0.25; x < frame.maxX(); x += 0.5) {
            const double here = luminance(picture, Point{x, y});
            ink = dark ? std::max(ink, here) : std::min(ink, here);
        }
    }
    if (dark) {
        EXPECT_LT(background, 0.5) << "a dark background";
        EXPECT_GT(ink - background, kReadable) << "light text";
    } else {
        EXPECT_GT(background, 0.5) << "a light background";
        EXPECT_GT(background - ink, kReadable) << "dark text";
    }
}

// Checks the preview under the "Icon size" row of `window` in `picture`: the slots of the plan for
// `count` cells in a fixed `shape`, the first `count` filled and the others only outlined.
void checkPreview(const Image& picture, const Rect& window, const Rect& iconSize, GridShape shape,
                  int64_t count, double visible) {
    LayoutChoice layout;
    layout.fixedGrid = shape;
    const PanelGridPlan plan = PanelSettingsModel::previewPlan(count, layout);
    const std::vector<GridSizePreview::Slot> slots = GridSizePreview::slots(plan);
    ASSERT_EQ(slots.size(), static_cast<std::size_t>(shape.columns * shape.rows));
    Rect slotArea = slots.front().frame;
    for (const GridSizePreview::Slot& slot : slots) {
        slotArea = spanning(slotArea, slot.frame);
    }
    const double s = GridSizePreview::scale(plan);
    const Size canvas{s * GridSizePreview::visibleSize(plan).width,
                      s * GridSizePreview::visibleSize(plan).height};
    // The preview closes the section under the row, centred in the window.
    const Rect area(window.midX() - canvas.width / 2 - 10, iconSize.maxY() + 2, canvas.width + 20,
                    GridSizePreview::kVerticalPadding * 2 + canvas.height + 12);
    const std::optional<Rect> drawn = drawnBounds(picture, area, visible);
    ASSERT_TRUE(drawn) << "nothing drawn under \"Icon size\"";
    // What stands apart is the canvas's backing, or (where the backing is faint) the slots' outlines.
    Point origin;
    if (std::abs(drawn->width() - canvas.width) < 1.5 && std::abs(drawn->height() - canvas.height) < 1.5) {
        origin = drawn->origin;
    } else {
        ASSERT_NEAR(drawn->width(), slotArea.width() + 1, 1.5) << "the slots' width";
        ASSERT_NEAR(drawn->height(), slotArea.height() + 1, 1.5) << "the slots' height";
        origin = Point{drawn->minX() + 0.5 - slotArea.minX(), drawn->minY() + 0.5 - slotArea.minY()};
    }
    // Inside the canvas, between the first two slots.
    const Rect first = slots[0].frame;
    const double between = luminance(
        picture, Point{origin.x + (first.maxX() + slots[1].frame.minX()) / 2, origin.y + first.midY()});
    for (std::size_t i = 0; i < slots.size(); ++i) {
        SCOPED_TRACE(i);
        const Rect slot = slots[i].frame;
        const double middle = luminance(picture, Point{origin.x + slot.midX(), origin.y + slot.midY()});
        const double edge = luminance(picture, Point{origin.x + slot.minX() + 0.25, origin.y + slot.midY()});
        if (static_cast<int64_t>(i) < count) {
            EXPECT_GT(std::abs(middle - between), visible) << "a filled slot";
        } else {
            EXPECT_LT(std::abs(middle - between), visible / 2) << "an empty slot's middle";
            EXPECT_GT(std::abs(edge - between), visible) << "an empty slot's outline";
        }
    }
}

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
        const Json report = run(scenario, kOpenPanelTab + R"(,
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
        const std::optional<Image> picture = readPicture(shot);
        ASSERT_TRUE(picture) << shot;
        const std::optional<Json> iconSize = element((*window)["accessibility"], "Icon size");
        ASSERT_TRUE(iconSize);
        // Three hidden apps with one icon each, and the add cell.
        checkPreview(*picture, rectFrom((*window)["bounds"]), rectFrom((*iconSize)["frame"]), GridShape{3, 4},
                     4, kVisible);
        checkTitleContrast(*picture, rectFrom((*window)["bounds"]), rectFrom((*iconSize)["frame"]),
                           std::string(appearance) == "dark");
    }
}

}  // namespace panel_tab_screenshot_test
}  // namespace
}  // namespace ombrix
