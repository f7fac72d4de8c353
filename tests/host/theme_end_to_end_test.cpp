// The Theme section of Settings › Panel from the person's side, in the whole program on macOS 15.6, 26.6
// and 27: the chevron's menu, Settings…, the Panel tab and a scroll reach the section, whose preview shows
// the person's wallpaper (a screenshot of the desktop with Screen Recording, the picture's file without it)
// and a hidden app's icon in its panel (the swatch that dresses the next panel is a row of the host link
// table); the sliders and the Custom pop-ups store once, what the Mac cannot draw is not offered,
// Reduce Transparency makes both the footer and the panel solid, and closing Settings stores a colour still
// being picked and stops picturing the desktop until Settings opens again.
//
// Each case is one run of the program in its own world; a case reads the world (its windows, their
// accessibility, its pictures and the program's defaults) as the person and the Mac would see it.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "app/ombrix_main.h"
#include "host/script/host_script.h"
#include "host/script_player.h"
#include "host/world_report.h"
#include "platform/appearance.h"
#include "platform/screen_capture.h"
#include "platform/window_accessibility.h"
#include "platform/workspace.h"
#include "runtime/files.h"
#include "runtime/image.h"
#include "runtime/json.h"
#include "runtime/png.h"
#include "runtime/subscription.h"
#include "sim/compositor.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace theme_end_to_end_test {

// A hidden app, drawn here as a plain lime square so that its cell is found by colour.
constexpr const char* kWeatherDrop = "com.example.weatherdrop";
constexpr Rgba8 kLime{40, 220, 40, 255};
constexpr int kLimeSide = 36;
// The panel and the Settings window as the window server names them.
constexpr const char* kPanelName = "Hidden menu bar items";
constexpr const char* kReduceTransparencyFooter =
    "The panel looks solid because “Reduce transparency” is on in System Settings.";
struct World {
    const char* name;
    const char* scenario;
    std::optional<std::string> version;
    int major;
};

const World kMacOS15{"macOS15_6", "macos15.json", "15.6", 15};
const World kMacOS26{"macOS26_6", "default.json", "26.6", 26};
const World kMacOS27{"macOS27", "macos27.json", std::nullopt, 27};
const World kWorlds[] = {kMacOS15, kMacOS26, kMacOS27};

void PrintTo(const World& world, std::ostream* out) {
    *out << world.name;
}

bool inside(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY() &&
           inner.maxY() <= outer.maxY();
}

std::string actionsOpeningSettings() {
    return R"({"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"},
              {"do": "choose", "item": "Settings…"},
              {"do": "advance", "seconds": 1},
              {"do": "click", "label": "Panel"},
              {"do": "advance", "seconds": 0.5})";
}

const WindowAccessibilityElement* findElement(const WindowAccessibilityElement& tree,
                                              const std::string& label, const std::string& role) {
    if (tree.label == label && (role.empty() || tree.role == role)) {
        return &tree;
    }
    for (const WindowAccessibilityElement& child : tree.children) {
        if (const WindowAccessibilityElement* found = findElement(child, label, role)) {
            return found;
        }
    }
    return nullptr;
}

// The element labelled `label` that carries a value: a slider, not its row's caption.
const WindowAccessibilityElement* findSlider(const WindowAccessibilityElement& tree,
                                             const std::string& label) {
    if (tree.label == label && !tree.value.empty()) {
        return &tree;
    }
    for (const WindowAccessibilityElement& child : tree.children) {
        if (const WindowAccessibilityElement* found = findSlider(child, label)) {
            return found;
        }
    }
    return nullptr;
}

class ThemeRun : public testing::RuntimeTest {
public:
    // The world's scenario at its version, with WeatherDrop lime and hidden, and Screen Recording as
    // `screenRecording` says; the program launched and settled.
    void launch(const World& world, bool screenRecording = true) {
        std::ifstream in(SimScenario::defaultScenarioPath().parent_path() / world.scenario);
        Json scenario = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
        if (world.version) {
            scenario["version"] = *world.version;
        }
        scenario["permissions"]["screenCapture"] = screenRecording;
        writeLimePicture();
        bool hidden = false;
        for (Json& app : scenario["apps"]) {
            if (app.value("bundleIdentifier", "") == kWeatherDrop) {
                app["icon"] = Json{{"png", "lime@2x.png"}};
                app["items"][0].erase("symbol");
                app["items"][0].erase("title");
                app["items"][0]["png"] = "lime@2x.png";
                app["items"][0]["template"] = false;
            }
        }
        for (const Json& domain : scenario["domains"]) {
            hidden = hidden || domain.value("key", "") == "ox.hiddenOwners";
        }
        if (!hidden) {
            scenario["domains"].push_back(Json{{"domain", "com.velmorn.ombrix"},
                                               {"key", "ox.hiddenOwners"},
                                               {"value", Json::array({kWeatherDrop})}});
        }
        const std::filesystem::path file = folder.path() / "scenario.json";
        std::ofstream(file) << scenario.dump();
        auto loaded = SimScenario::load(file);
        ASSERT_TRUE(std::holds_alternative<SimScenario>(loaded)) << std::get<std::string>(loaded);
        world_ = SimWorld::make(std::move(std::get<SimScenario>(loaded)), runtime().home());
        start();
    }

    void play(const std::string& actions) {
        const auto script = HostScript::parse(R"({"actions": [)" + actions + "]}");
        ASSERT_TRUE(std::holds_alternative<HostScript>(script)) << std::get<HostScript::Error>(script).text();
        ScriptPlayer player(*world_, runtime(), compositor);
        const std::optional<HostScript::Error> error = player.play(std::get<HostScript>(script));
        ASSERT_FALSE(error) << error->text() << "\n" << log.text();
    }

    // The person opens Settings › Panel from the chevron's menu and scrolls until the Theme section's
    // header stands at the top.
    void openThemeSection() {
        play(actionsOpeningSettings());
        const std::optional<SimWindowView> window = settingsWindow();
        ASSERT_TRUE(window);
        const std::optional<WindowAccessibilityElement> header = element("Theme", "AXHeading");
        ASSERT_TRUE(header);
        const double distance = header->frame.minY() - window->bounds.minY() - 20;
        play(fmt::format(
            R"({{"do": "scroll", "at": [{}, {}], "dy": {}}}, {{"do": "advance", "seconds": 0.5}})",
            window->bounds.midX(), window->bounds.midY(), -distance));
    }

    // A click at the centre of the Settings window's element, as the person's mouse would.
    void click(const std::string& label, const std::string& role = "") {
        const std::optional<WindowAccessibilityElement> found = element(label, role);
        ASSERT_TRUE(found) << label;
        play(fmt::format(R"({{"do": "click", "at": [{}, {}]}}, {{"do": "advance", "seconds": 0.5}})",
                         found->frame.midX(), found->frame.midY()));
    }

    std::optional<SimWindowView> settingsWindow() const {
        for (const SimWindowView& window : world_->screen().windows) {
            if (window.kind == SimWindowKind::own && window.isOnScreen && window.toolbar) {
                return window;
            }
        }
        return std::nullopt;
    }

    // The element of the shown Settings window labelled `label` (of that role, when one is given).
    std::optional<WindowAccessibilityElement> element(const std::string& label,
                                                      const std::string& role = "") const {
        const std::optional<SimWindowView> window = settingsWindow();
        if (!window || !window->accessibility) {
            return std::nullopt;
        }
        const WindowAccessibilityElement* found = findElement(*window->accessibility, label, role);
        return found ? std::optional(*found) : std::nullopt;
    }

    // The slider of the shown Settings window labelled `label`: the element of that label with a value.
    std::optional<WindowAccessibilityElement> slider(const std::string& label) const {
        const std::optional<SimWindowView> window = settingsWindow();
        if (!window || !window->accessibility) {
            return std::nullopt;
        }
        const WindowAccessibilityElement* found = findSlider(*window->accessibility, label);
        return found ? std::optional(*found) : std::nullopt;
    }

    std::optional<SimWindowView> panelWindow() const {
        for (const SimWindowView& window : world_->screen().windows) {
            if (window.kind == SimWindowKind::own && window.isOnScreen && window.name == kPanelName) {
                return window;
            }
        }
        return std::nullopt;
    }

    // The program's defaults and windows as a headless run reports them.
    Json report() { return WorldReport::make(*world_, {}, {}); }

    // The main group's theme as stored: its own, else the document's.
    Json storedMainTheme() {
        const Json config = report()["defaults"].value("ox.panel.config", Json::object());
        for (const Json& group : config.value("ombrixs", Json::array())) {
            if (group["id"] == "main" && group.contains("theme")) {
                return group["theme"];
            }
        }
        return config.value("theme", Json());
    }

    // The screenshots the program asked for of a desktop picture's window.
    int desktopCaptures() const {
        std::vector<uint32_t> desktops;
        for (const SimWindowView& window : world_->screen().windows) {
            if (window.kind == SimWindowKind::desktop) {
                desktops.push_back(window.number);
            }
        }
        int count = 0;
        for (const SimScreenshotRecord& record : world_->screenshots()) {
            if (record.filter.kind == ContentFilter::Kind::window &&
                std::find(desktops.begin(), desktops.end(), record.filter.windowID) != desktops.end()) {
                ++count;
            }
        }
        return count;
    }

    // How many pixels of `area` (points, drawn at the display's scale) are WeatherDrop's lime.
    int limePixels(const Rect& area) {
        const Image screen = compositor.drawScreen(world_->screen());
        const double scale = screen.scale();
        int count = 0;
        for (int y = static_cast<int>(area.minY() * scale); y < static_cast<int>(area.maxY() * scale); ++y) {
            for (int x = static_cast<int>(area.minX() * scale); x < static_cast<int>(area.maxX() * scale);
                 ++x) {
                const Rgba8 pixel = screen.pixel(x, y);
                count += pixel.g > 180 && pixel.r < 100 && pixel.b < 100 ? 1 : 0;
            }
        }
        return count;
    }

    // Whether the open panel's own picture covers what lies behind it in its middle.
    std::optional<bool> panelIsOpaque() const {
        const std::optional<SimWindowView> panel = panelWindow();
        if (!panel || !panel->picture || panel->picture->width() == 0) {
            return std::nullopt;
        }
        const Image& picture = *panel->picture;
        return picture.pixel(picture.width() / 2, picture.height() - 4).a == 255;
    }

    SimWorld& world() { return *world_; }

    testing::TempDir folder;
    Compositor compositor;
    testing::LogCapture log{true};
    std::shared_ptr<AppDelegate> delegate;

private:
    void start() {
        delegate = OmbrixMain::start(world_->platform());
        world_->launchOwnApplication();
        advance(seconds(1));
    }

    void writeLimePicture() {
        ImageResult made = Image::create(kLimeSide, kLimeSide, 2);
        ASSERT_TRUE(made.ok());
        made.image->fill(kLime);
        const std::optional<std::vector<uint8_t>> png = encodePng(*made.image);
        ASSERT_TRUE(png);
        ASSERT_TRUE(writeFileAtomically(folder.path() / "lime@2x.png", std::span<const uint8_t>(*png)));
    }

    std::shared_ptr<SimWorld> world_;
};

// Reaching the section: the swatches this Mac offers, and the preview over the wallpaper (captured with
// Screen Recording, read from its file without: only the default scenario's desktop has a picture file)
// with the hidden app's icon in its panel.
struct ReachCase {
    const char* name;
    World world;
    bool screenRecording;
    std::size_t swatches;
};

void PrintTo(const ReachCase& c, std::ostream* out) {
    *out << c.name;
}

class ThemeReachTest : public ThemeRun, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(ThemeReachTest, TheSwatchesAndThePreviewOverTheWallpaperWithTheHiddenIcon) {
    const ReachCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(launch(c.world, c.screenRecording));
    ASSERT_NO_FATAL_FAILURE(openThemeSection());
    const std::optional<SimWindowView> window = settingsWindow();
    ASSERT_TRUE(window);
    const std::optional<WindowAccessibilityElement> group = element("Theme", "AXGroup");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->children.size(), c.swatches);
    EXPECT_EQ(element("Liquid Glass").has_value(), c.world.major >= 26);
    for (const WindowAccessibilityElement& swatch : group->children) {
        EXPECT_TRUE(inside(window->bounds, swatch.frame)) << swatch.label << " is scrolled out of sight";
    }
    const std::optional<WindowAccessibilityElement> preview =
        element("Panel preview over your wallpaper, theme: System");
    ASSERT_TRUE(preview) << "no preview over the wallpaper";
    EXPECT_TRUE(inside(window->bounds, preview->frame));
    EXPECT_EQ(desktopCaptures() > 0, c.screenRecording);
    EXPECT_GT(limePixels(preview->frame), 100) << "WeatherDrop's icon is not in the preview's panel";
}

INSTANTIATE_TEST_SUITE_P(Worlds, ThemeReachTest,
                         ::testing::Values(ReachCase{"macOS15_6", kMacOS15, true, 5},
                                           ReachCase{"macOS26_6", kMacOS26, true, 6},
                                           ReachCase{"macOS26_6WithoutScreenRecording", kMacOS26, false, 6},
                                           ReachCase{"macOS27", kMacOS27, true, 6}),
                         [](const ::testing::TestParamInfo<ReachCase>& info) { return info.param.name; });

class ThemeWorldTest : public ThemeRun, public ::testing::WithParamInterface<World> {};

// Reduce Transparency switched on by the Mac: the footer says why and the next panel is opaque; switched
// off, the footer goes and the next panel lets the desktop through again.
TEST_P(ThemeWorldTest, ReduceTransparencyMakesTheFooterAndThePanelSolidUntilItIsOff) {
    ASSERT_NO_FATAL_FAILURE(launch(GetParam()));
    for (const bool reduce : {true, false}) {
        AccessibilityDisplayOptions options;
        options.reduceTransparency = reduce;
        world().setAccessibilityDisplayOptions(options);
        ASSERT_NO_FATAL_FAILURE(openThemeSection());
        EXPECT_EQ(element(kReduceTransparencyFooter).has_value(), reduce);
        play(R"({"do": "key", "key": "w", "modifiers": ["command"]}, {"do": "advance", "seconds": 1},
                {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron"}, {"do": "advance", "seconds": 1})");
        EXPECT_EQ(panelIsOpaque(), std::optional<bool>(reduce)) << "Reduce Transparency " << reduce;
        play(R"({"do": "key", "key": "escape"}, {"do": "advance", "seconds": 1})");
    }
}

// ⌘W while the colour panel edits a Custom colour stores that colour at once; the closed section no longer
// pictures the desktop when the screens change, and Settings opened again pictures it anew with a new
// preview panel.
TEST_P(ThemeWorldTest, ClosingSettingsStoresThePickedColourAndStopsThePicture) {
    ASSERT_NO_FATAL_FAILURE(launch(GetParam()));
    ASSERT_NO_FATAL_FAILURE(openThemeSection());
    click("Custom");
    click("Tint", "AXButton");
    play(R"({"do": "pickColor", "rgba": [0.9, 0.1, 0.1, 1]},
            {"do": "key", "key": "w", "modifiers": ["command"]})");
    EXPECT_FALSE(settingsWindow());
    const Json theme = storedMainTheme();
    EXPECT_EQ(theme.value("preset", ""), "custom") << theme.dump();
    EXPECT_NE(theme.dump().find("0.9"), std::string::npos) << theme.dump();

    const int captures = desktopCaptures();
    world().postWorkspaceNotification(WorkspaceNotification::activeSpaceDidChange);
    advance(seconds(1));
    EXPECT_EQ(desktopCaptures(), captures) << "the closed section still pictures the desktop";

    ASSERT_NO_FATAL_FAILURE(openThemeSection());
    if (GetParam().major >= 26) {
        EXPECT_GT(desktopCaptures(), captures);
    }
    const std::optional<WindowAccessibilityElement> preview =
        element("Panel preview over your wallpaper, theme: Custom");
    ASSERT_TRUE(preview);
    EXPECT_GT(limePixels(preview->frame), 100) << "the new preview panel lacks WeatherDrop";
}

INSTANTIATE_TEST_SUITE_P(Worlds, ThemeWorldTest, ::testing::ValuesIn(kWorlds),
                         [](const ::testing::TestParamInfo<World>& info) { return info.param.name; });

// Tuning a preset: each edit is stored once, and the rows follow what this Mac offers.
struct TuneCase {
    const char* name;
    World world;
    std::function<void(ThemeRun&)> check;
};

void PrintTo(const TuneCase& c, std::ostream* out) {
    *out << c.name;
}

class ThemeTuneTest : public ThemeRun, public ::testing::WithParamInterface<TuneCase> {};

TEST_P(ThemeTuneTest, EditsAreStoredOnceAndTheRowsFollow) {
    ASSERT_NO_FATAL_FAILURE(launch(GetParam().world));
    ASSERT_NO_FATAL_FAILURE(openThemeSection());
    GetParam().check(*this);
}

const TuneCase kTuneCases[] = {
    // Frost's base strength on a light Mac is 12 %: a press at the track's middle offsets it by 0.38,
    // written when the press ends and not while it is held.
    {"FrostStrengthAtHalfOnALightMac", kMacOS26,
     [](ThemeRun& run) {
         run.click("Frost");
         const std::optional<WindowAccessibilityElement> strength = run.slider("Strength");
         ASSERT_TRUE(strength);
         const Rect track = strength->frame;
         int writes = 0;
         const Subscription counting = run.world().platform().standardDefaults->addObserver(
             [&writes](const std::string& key) { writes += key == "ox.panel.config" ? 1 : 0; });
         run.play(fmt::format(R"({{"do": "click", "at": [{}, {}]}}, {{"do": "advance", "seconds": 1}})",
                              track.midX(), track.midY()));
         EXPECT_EQ(writes, 1);
         const Json theme = run.storedMainTheme();
         ASSERT_TRUE(theme.contains("adjustments")) << theme.dump();
         EXPECT_NEAR(theme["adjustments"]["frost"].value("strengthOffset", 0.0), 0.38, 0.005) << theme.dump();
     }},
    // Custom on Solid glass: full opacity stored, and no Glass level row for a glass without a level.
    {"CustomSolidGlass", kMacOS15,
     [](ThemeRun& run) {
         run.click("Custom");
         ASSERT_TRUE(run.element("Glass level"));
         run.click("Glass", "AXPopUpButton");
         run.play(R"({"do": "choose", "item": "Solid"}, {"do": "advance", "seconds": 0.5})");
         const Json theme = run.storedMainTheme();
         EXPECT_EQ(theme.value("preset", ""), "custom") << theme.dump();
         EXPECT_EQ(theme.value("glassOpacity", 0.0), 1.0) << theme.dump();
         EXPECT_FALSE(run.element("Glass level"));
     }},
    // Liquid Glass where the Mac draws it: its Tint row and its Reset.
    {"LiquidGlassTintOnMacOS27", kMacOS27,
     [](ThemeRun& run) {
         run.click("Liquid Glass");
         EXPECT_EQ(run.storedMainTheme().value("preset", ""), "clear");
         EXPECT_TRUE(run.slider("Tint"));
         EXPECT_TRUE(run.element("Reset Liquid Glass"));
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, ThemeTuneTest, ::testing::ValuesIn(kTuneCases),
                         [](const ::testing::TestParamInfo<TuneCase>& info) { return info.param.name; });

}  // namespace theme_end_to_end_test
}  // namespace
}  // namespace ombrix
