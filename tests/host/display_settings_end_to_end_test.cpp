// The person's display settings in the running program, played on the default Mac of each macOS: increased
// contrast, reduced transparency and an orange accent, light and then dark, pictured in the chevron's
// menu, the panel (and the panel before them), the editor and Settings, with the chevron's highlight in the
// bar; then Full Keyboard Access, with which Tab reaches a Settings switch and Space changes it.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/headless_run.h"
#include "runtime/files.h"
#include "runtime/json.h"
#include "settings_report.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace display_settings_end_to_end_test {

using settings_report::readPicture;
using settings_report::rectFrom;

// The orange accent in its increased-contrast forms, light and dark, and the system blue in every form.
constexpr Rgba8 kOrangeLight{0xC9, 0x34, 0x00, 0xFF};
constexpr Rgba8 kOrangeDark{0xFF, 0xB3, 0x40, 0xFF};
constexpr Rgba8 kBlues[] = {
    {0x00, 0x7A, 0xFF, 0xFF}, {0x0A, 0x84, 0xFF, 0xFF}, {0x00, 0x40, 0xDD, 0xFF}, {0x40, 0x9C, 0xFF, 0xFF}};
// Drawn pixels of a colour, antialiased edges aside.
constexpr int kNear = 24;
constexpr int kAccentPixels = 20;
// A point of the panel's own background, above its bottom edge, and how far from grey a solid one stays.
constexpr double kPanelBottomInset = 4;
constexpr int kNeutral = 5;
// How far from its corners a popover's bottom row is read, and how much an opaque one may vary along it.
constexpr double kPopoverCornerInset = 16;
constexpr int kUniform = 2;
// How much brighter (a dark bar) or darker (a light bar) a highlighted item's box is than the bar, summed
// over the channels.
constexpr int kLighterBox = 60;
constexpr int kDarkerBox = 30;
// A point just inside a corner of the panel, one inside its 1-pt edge, and how much the outline stands out
// from the fill inside it (the three channels summed).
constexpr double kCornerInset = 1;
constexpr double kWithinEdge = 0.25;
constexpr int kOutlineContrast = 30;
// A point of the desktop under the panel's bottom edge, one as low far beside the panel, and how much
// darker the shadow leaves the first (the three channels summed).
constexpr double kShadowDepth = 4;
constexpr double kAside = 60;
constexpr int kShadowDarkening = 30;

bool near(Rgba8 a, Rgba8 b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= kNear;
}

// How many pixels of `area` (points) of a screen picture at `scale` pixels a point are near `colour`.
int pixelsNear(const Image& picture, double scale, const Rect& area, Rgba8 colour) {
    int count = 0;
    for (int y = std::max(0, static_cast<int>(area.minY() * scale));
         y < std::min(picture.height(), static_cast<int>(area.maxY() * scale)); ++y) {
        for (int x = std::max(0, static_cast<int>(area.minX() * scale));
             x < std::min(picture.width(), static_cast<int>(area.maxX() * scale)); ++x) {
            count += near(picture.pixel(x, y), colour) ? 1 : 0;
        }
    }
    return count;
}

// The frame of the program's front-most shown window.
std::optional<Rect> frontOwnWindow(const Json& report) {
    for (const Json& window : report["windows"]) {
        if (window["ownerPID"] == report["ownPID"] && window["onScreen"].get<bool>() &&
            window.contains("accessibility")) {
            return rectFrom(window["bounds"]);
        }
    }
    return std::nullopt;
}

// A screenshot of the run with the frame of the program's front-most shown window in it, and the picture's
// pixels a point.
struct WindowShot {
    Image picture;
    Rect window;
    double scale = 1;
};

std::optional<WindowShot> windowShot(const std::filesystem::path& folder, const std::string& name) {
    const std::optional<Image> picture = readPicture(folder / (name + ".png"));
    const std::optional<Rect> window =
        frontOwnWindow(settings_report::readJsonFile(folder / (name + ".json")));
    if (!picture || !window) {
        return std::nullopt;
    }
    return WindowShot{*picture, *window, picture->width() / 1440.0};
}

// Every switch and checkbox of the Settings window with its value, in tree order.
void toggles(const Json& element, std::vector<std::string>& out) {
    if (element["role"] == "AXCheckBox") {
        out.push_back(element["label"].get<std::string>() + "=" + element["value"].get<std::string>());
    }
    for (const Json& child : element.value("children", Json::array())) {
        toggles(child, out);
    }
}

std::vector<std::string> settingsToggles(const Json& report) {
    std::vector<std::string> out;
    if (std::optional<Json> window = settings_report::settingsWindow(report)) {
        toggles((*window)["accessibility"], out);
    }
    return out;
}

// The program's open menu: the chevron's.
std::optional<Rect> openMenu(const Json& report) {
    for (const Json& window : report["windows"]) {
        if (window["kind"] == "menu" && window["ownerPID"] == report["ownPID"] &&
            window["onScreen"].get<bool>()) {
            return rectFrom(window["bounds"]);
        }
    }
    return std::nullopt;
}

// The default Mac on `version`; the picture files of its disk come from the resources wherever it is written.
Json defaultMac(const std::string& version) {
    const std::filesystem::path file = SimScenario::defaultScenarioPath();
    Json scenario = settings_report::readJsonFile(file);
    scenario["version"] = version;
    for (Json& entry : scenario["disk"]) {
        if (entry.contains("source")) {
            entry["source"] = (file.parent_path() / entry["source"].get<std::string>()).string();
        }
    }
    return scenario;
}

class DisplaySettingsTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DisplaySettingsTest, ContrastTransparencyAccentAndKeyboardAccessShowInThePrograms) {
    testing::TempDir folder;
    HostOptions options;
    options.mode = HostOptions::Mode::headless;
    options.scenario = folder.path() / "scenario.json";
    std::ofstream(options.scenario) << defaultMac(GetParam()).dump();
    options.script = settings_report::resourcesFolder() / "scripts" / "display-settings.json";
    options.report = folder.path() / "report.json";
    const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.failure;

    for (const char* look : {"light", "dark"}) {
        const Rgba8 accent = std::string(look) == "light" ? kOrangeLight : kOrangeDark;
        for (const char* what : {"editor", "settings"}) {
            const std::string name = std::string("display-") + what + "-" + look;
            SCOPED_TRACE(name);
            const std::optional<Image> picture = readPicture(folder.path() / (name + ".png"));
            ASSERT_TRUE(picture);
            const Json report = settings_report::readJsonFile(folder.path() / (name + ".json"));
            const std::optional<Rect> window = frontOwnWindow(report);
            ASSERT_TRUE(window);
            const double scale = picture->width() / report["displays"][0]["bounds"]["width"].get<double>();
            // The person's accent in its increased-contrast form, and the system blue nowhere.
            EXPECT_GT(pixelsNear(*picture, scale, *window, accent), kAccentPixels);
            for (const Rgba8 blue : kBlues) {
                EXPECT_LT(pixelsNear(*picture, scale, *window, blue), kAccentPixels);
            }
        }
    }
    // The chevron's menu is drawn with Increase Contrast: a solid edge, black in the light appearance and
    // white in the dark.
    for (const char* look : {"light", "dark"}) {
        const std::string name = std::string("display-chevron-") + look;
        SCOPED_TRACE(name);
        const std::optional<Image> picture = readPicture(folder.path() / (name + ".png"));
        const std::optional<Rect> menu =
            openMenu(settings_report::readJsonFile(folder.path() / (name + ".json")));
        ASSERT_TRUE(picture && menu);
        const double scale = picture->width() / 1440.0;
        const Rgba8 edge =
            std::string(look) == "light" ? Rgba8{0, 0, 0, 0xFF} : Rgba8{0xFF, 0xFF, 0xFF, 0xFF};
        const Rect leftEdge(menu->minX(), menu->minY() + 8, 1, menu->height() - 16);
        EXPECT_GT(pixelsNear(*picture, scale, leftEdge, edge),
                  static_cast<int>(leftEdge.height() * scale / 2));
    }

    // With reduced transparency the name and icon editor's popover is opaque: along its bottom, where it
    // lies partly over the Settings window and partly over the desktop picture, one neutral grey.
    for (const char* look : {"light", "dark"}) {
        const std::string name = std::string("display-editor-") + look;
        SCOPED_TRACE(name);
        const std::optional<Image> picture = readPicture(folder.path() / (name + ".png"));
        const std::optional<Rect> popover =
            frontOwnWindow(settings_report::readJsonFile(folder.path() / (name + ".json")));
        ASSERT_TRUE(picture && popover);
        const double scale = picture->width() / 1440.0;
        const int y = static_cast<int>((popover->maxY() - kPanelBottomInset) * scale);
        const Rgba8 first =
            picture->pixel(static_cast<int>((popover->minX() + kPopoverCornerInset) * scale), y);
        EXPECT_LE(std::abs(first.b - first.r), kNeutral);
        int widest = 0;  // the largest difference from the row's first pixel
        for (int x = static_cast<int>((popover->minX() + kPopoverCornerInset) * scale);
             x < static_cast<int>((popover->maxX() - kPopoverCornerInset) * scale); ++x) {
            const Rgba8 pixel = picture->pixel(x, y);
            widest = std::max({widest, std::abs(pixel.r - first.r), std::abs(pixel.g - first.g),
                               std::abs(pixel.b - first.b)});
        }
        EXPECT_LE(widest, kUniform);
    }

    // The chevron, highlighted while its menu or the panel is open, sits on a rounded box that shows in
    // either bar: darker than the light bar, lighter than the dark one.
    for (const char* what : {"chevron", "panel"}) {
        for (const char* look : {"light", "dark"}) {
            const std::string name = std::string("display-") + what + "-" + look;
            SCOPED_TRACE(name);
            const std::optional<Image> picture = readPicture(folder.path() / (name + ".png"));
            const Json report = settings_report::readJsonFile(folder.path() / (name + ".json"));
            const Json* chevron = settings_report::statusItem(report, "com.velmorn.ombrix", "OmbrixChevron");
            ASSERT_TRUE(picture && chevron);
            ASSERT_TRUE((*chevron)["highlighted"].get<bool>());
            const double scale = picture->width() / 1440.0;
            const Rect frame = rectFrom((*chevron)["frame"]);
            // Beside the symbol, inside the box, against the bar just above the box at the same place.
            const int x = static_cast<int>(std::ceil(frame.minX() * scale));
            const Rgba8 box = picture->pixel(x, static_cast<int>(frame.midY() * scale));
            const Rgba8 bar = picture->pixel(x, 0);
            const int step = (box.r + box.g + box.b) - (bar.r + bar.g + bar.b);
            if (std::string(look) == "dark") {
                EXPECT_GE(step, kLighterBox);
            } else {
                EXPECT_LE(step, -kDarkerBox);
            }
        }
    }

    // Before the settings the desktop picture's blue shows through the panel; with reduced transparency
    // the panel is a solid, neutral grey along its bottom.
    for (const char* name : {"display-panel-plain", "display-panel-light"}) {
        SCOPED_TRACE(name);
        const std::optional<WindowShot> shot = windowShot(folder.path(), name);
        ASSERT_TRUE(shot);
        const Rect& panel = shot->window;
        const bool solid = std::string(name) == "display-panel-light";
        for (const double across : {0.2, 0.5, 0.8}) {
            const Rgba8 pixel =
                shot->picture.pixel(static_cast<int>((panel.minX() + panel.width() * across) * shot->scale),
                                    static_cast<int>((panel.maxY() - kPanelBottomInset) * shot->scale));
            const int blue = pixel.b - pixel.r;
            if (solid) {
                EXPECT_LE(std::abs(blue), kNeutral) << across;
            } else {
                EXPECT_GT(blue, kNeutral) << across;
            }
        }
    }

    // With the settings in force the panel keeps its rounded corners (the desktop's blue shows at them), the
    // outline lines its edge (darker than the fill inside it in the light appearance, lighter in the dark)
    // and its shadow darkens the desktop below it.
    for (const char* look : {"light", "dark"}) {
        const std::string name = std::string("display-panel-") + look;
        SCOPED_TRACE(name);
        const std::optional<WindowShot> shot = windowShot(folder.path(), name);
        ASSERT_TRUE(shot);
        const Rect& panel = shot->window;
        const auto pixel = [&](double x, double y) {
            return shot->picture.pixel(static_cast<int>(x * shot->scale), static_cast<int>(y * shot->scale));
        };
        const auto brightness = [&](double x, double y) {
            const Rgba8 p = pixel(x, y);
            return p.r + p.g + p.b;
        };
        for (const double x : {panel.minX() + kCornerInset, panel.maxX() - kCornerInset}) {
            const Rgba8 corner = pixel(x, panel.maxY() - kCornerInset);
            EXPECT_GT(corner.b - corner.r, kNeutral) << x;
        }
        const int edge = brightness(panel.midX(), panel.maxY() - kWithinEdge) -
                         brightness(panel.midX(), panel.maxY() - kPanelBottomInset);
        EXPECT_GT(std::string(look) == "light" ? -edge : edge, kOutlineContrast) << edge;
        const double below = panel.maxY() + kShadowDepth;
        EXPECT_GT(brightness(panel.minX() - kAside, below) - brightness(panel.midX(), below),
                  kShadowDarkening);
    }

    // The panel follows the appearance with the settings in force.
    const std::optional<Image> light = readPicture(folder.path() / "display-panel-light.png");
    const std::optional<Image> dark = readPicture(folder.path() / "display-panel-dark.png");
    const Json panelReport = settings_report::readJsonFile(folder.path() / "display-panel-light.json");
    const std::optional<Rect> panel = frontOwnWindow(panelReport);
    ASSERT_TRUE(light && dark && panel);
    const double scale = light->width() / panelReport["displays"][0]["bounds"]["width"].get<double>();
    EXPECT_GT(settings_report::pixelsDiffering(*light, *dark, *panel, scale),
              static_cast<int>(panel->width() * panel->height() * scale * scale / 4));

    // With Full Keyboard Access, Tab reaches the tab's first switch and Space changes it, and nothing else.
    const std::vector<std::string> before =
        settingsToggles(settings_report::readJsonFile(folder.path() / "display-keyboard-before.json"));
    const std::vector<std::string> after =
        settingsToggles(settings_report::readJsonFile(folder.path() / "display-keyboard.json"));
    ASSERT_EQ(before.size(), after.size());
    ASSERT_FALSE(before.empty());
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        changed += before[i] != after[i] ? 1 : 0;
    }
    EXPECT_EQ(changed, 1) << after.front() << " ...";
}

INSTANTIATE_TEST_SUITE_P(Versions, DisplaySettingsTest, ::testing::Values("15.6", "26.1", "27.0"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             const std::string version = param.param;
                             return "macOS" + version.substr(0, version.find('.'));
                         });

}  // namespace display_settings_end_to_end_test
}  // namespace
}  // namespace ombrix
