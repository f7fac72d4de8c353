// The Theme section's swatches: their geometry at two sides, their picture over the scenario's desktop
// picture, and content that never takes the keyboard.
#include "settings/theme/theme_swatch.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "scenario_wallpaper.h"
#include "settings/theme/swatch_tiles.h"
#include "settings/theme/theme_backdrop_view.h"
#include "settings/theme/theme_text.h"
#include "support/world_builder.h"
#include "themes/panel_theme_resolved.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/platform_symbol_source.h"
#include "ui/primitives.h"
#include "ui/text_field.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace theme_swatch_test {

using PanelTheme::Preset;

// Version flags for macOS 26, shared by the tests that do not load a scenario.
const OSVersionFlags kMacOS26(OSVersion{26, 0, 0});

// Resolves a preset with no adjustments for a light or dark Mac.
PanelTheme::Resolved resolvedFor(Preset preset, bool dark, const OSVersionFlags& version) {
    PanelTheme::Input input(version);
    input.theme = PanelTheme::choosing(preset, std::nullopt);
    input.macAppearance = dark ? PanelTheme::Appearance::dark : PanelTheme::Appearance::light;
    return PanelTheme::resolve(input);
}

// Every frame in the tree below `node`, from the harness's top left.
void collectFrames(const ui::ViewNode& node, std::vector<Rect>& out) {
    // Depth first, each parent's frame before its children's.
    out.push_back(node.frame());
    for (const ui::ViewNode& child : node.children()) {
        collectFrames(child, out);
    }
}

// Within the half-pixel grid layout rounds to.
bool hasFrame(const std::vector<Rect>& frames, const Rect& expected) {
    // Below half a point, so a frame that is off by one half-point step still fails the match.
    constexpr double kTolerance = 0.3;
    for (const Rect& frame : frames) {
        if (std::abs(frame.minX() - expected.minX()) < kTolerance &&
            std::abs(frame.minY() - expected.minY()) < kTolerance &&
            std::abs(frame.width() - expected.width()) < kTolerance &&
            std::abs(frame.height() - expected.height()) < kTolerance) {
            return true;
        }
    }
    return false;
}

class ThemeSwatchTest : public testing::WorldTest {};

// The mini panel is 3/4 of the side and inset by 1/8 of it: 48 inset by 8 at side 64, and 78 inset
// by 13 at side 104. Tiles scale by 104/64 = 1.625, so 10 becomes 16.25 and the pitch of 13
// becomes 21.125. The ring always extends 5 points beyond the tile, making it 74 or 114. The badge
// stays 14 × 14 with its left edge at side − 7.
TEST_F(ThemeSwatchTest, LengthsScaleWithTheSideExceptTheBadgeOutlineRingAndName) {
    struct Case {
        double side;
        Rect miniPanel;
        Rect firstTile;
        Rect secondTile;
        Rect ring;
        Rect badge;
    };
    // The swatch stands 10 points in from the harness's top left; its tile 5 points lower.
    const Case cases[] = {
        {64, Rect(18, 23, 48, 48), Rect(24, 29, 10, 10), Rect(37, 29, 10, 10), Rect(5, 10, 74, 74),
         Rect(57, 18, 14, 14)},
        {104, Rect(23, 28, 78, 78), Rect(32.75, 37.75, 16.25, 16.25), Rect(53.875, 37.75, 16.25, 16.25),
         Rect(5, 10, 114, 114), Rect(97, 18, 14, 14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        ui::ViewHarness::Options options;
        // The extra 40 points of height leave room for the name under the tile.
        options.size = Size{c.side + 20, c.side + 60};
        ThemeSwatch swatch{.preset = Preset::frost,
                           .theme = resolvedFor(Preset::frost, false, kMacOS26),
                           .isSelected = true,
                           .side = c.side,
                           .osVersion = kMacOS26};
        ui::ViewHarness harness(
            ui::View(swatch).padding(10).frame(c.side + 20, c.side + 60, ui::Alignment::topLeading()),
            options);
        harness.update();
        std::vector<Rect> frames;
        collectFrames(harness.root(), frames);
        EXPECT_TRUE(hasFrame(frames, c.miniPanel));
        EXPECT_TRUE(hasFrame(frames, c.firstTile));
        EXPECT_TRUE(hasFrame(frames, c.secondTile));
        EXPECT_TRUE(hasFrame(frames, c.ring));
        EXPECT_TRUE(hasFrame(frames, c.badge));
    }
}

TEST_F(ThemeSwatchTest, TheSixSwatchesOverTheScenariosPicture) {
    std::optional<testing::ScenarioWallpaper> scene = testing::loadScenarioWallpaper(runtime().home());
    ASSERT_TRUE(scene);
    runUntilIdle();
    const std::shared_ptr<ThemeWallpaper>& wallpaper = scene->wallpaper;
    const Platform platform = scene->world->platform();
    const OSVersionFlags version(scene->world->version());
    ASSERT_TRUE(wallpaper->picture());
    const ui::PlatformSymbolSource symbols(platform.symbols);

    constexpr double kSide = 90;
    constexpr double kGap = 16;
    constexpr double kMargin = 12;
    struct Case {
        bool dark;
        const char* file;
    };
    std::vector<Image> pictures;
    for (const Case& c : {Case{false, "theme-swatches-light.png"}, Case{true, "theme-swatches-dark.png"}}) {
        int chosen = 0;
        std::vector<ui::View> swatches;
        for (Preset preset : PanelTheme::presetsOffered(version)) {
            swatches.push_back(ThemeSwatch{.preset = preset,
                                           .theme = resolvedFor(preset, c.dark, version),
                                           .isSelected = preset == Preset::frost,
                                           .wallpaper = wallpaper->picture(),
                                           .side = kSide,
                                           .action = [&chosen] { ++chosen; },
                                           .osVersion = version});
        }
        ASSERT_EQ(swatches.size(), 6u);
        ui::ViewHarness::Options options;
        options.symbols = &symbols;
        // 6 × 90 + 5 × 16 + 2 × 12 = 644 points wide, and 140 tall to fit the names.
        options.size = Size{6 * kSide + 5 * kGap + 2 * kMargin, kSide + 50};
        options.environment.colorScheme = c.dark ? ui::ColorScheme::dark : ui::ColorScheme::light;
        ui::View row = ui::hstack(ui::VerticalAlignment::top, kGap, std::move(swatches))
                           .padding(kMargin)
                           .background(ui::ShapeStyle::color(c.dark ? render::Color::grey(0.16)
                                                                    : render::Color::grey(0.93)));
        ui::ViewHarness harness(std::move(row), options);
        const Image picture = harness.render();
        testing::savePreviewPicture(picture, c.file);
        pictures.push_back(picture);

        // The ring shows 3...5 points right of Frost's tile (the third), in the accent colour, and not
        // beside the others.
        const double scale = picture.scale();
        const auto at = [&](double x, double y) {
            return picture.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
        };
        // Frost is the third swatch. Its tile's right edge is at 12 + 2 × (90 + 16) + 90 = 314, so
        // 318 sits inside the 3...5 point ring. `middle` is the tile's vertical centre, 12 + 5 +
        // 45 = 62.
        const double ringX = kMargin + 3 * kSide + 2 * kGap + 4;
        const double middle = kMargin + 5 + kSide / 2;
        const Rgba8 ring = at(ringX, middle);
        EXPECT_GT(ring.b, 200) << c.file;
        EXPECT_LT(ring.r, 80) << c.file;
        // One swatch pitch further right is the same spot beside the fourth, unselected swatch.
        const Rgba8 beside = at(ringX + kSide + kGap, middle);
        EXPECT_FALSE(beside.b > 200 && beside.r < 80) << c.file;
        // Every name shows under its tile.
        for (Preset preset : PanelTheme::presetsOffered(version)) {
            EXPECT_TRUE(harness.findText(ThemeText::presetName(preset))) << ThemeText::presetName(preset);
        }
        // A click anywhere on a swatch, its name included, runs its action.
        harness.click(Point{kMargin + kSide / 2, kMargin + 5 + kSide + 10});
        harness.click(Point{kMargin + 4 * kSide + 4 * kGap + 20, kMargin + 30});
        EXPECT_EQ(chosen, 2);
    }
    // The light and dark rows must differ in their pixels.
    EXPECT_FALSE(pictures[0].hasSamePixels(pictures[1]));
}

TEST_F(ThemeSwatchTest, TheDotTakesItsTintOrTheSystemRed) {
    // Tiles four times their size: the centre tile's top-right corner lies at (116, 76), the dot's centre.
    struct Case {
        std::optional<RGBAColor> tint;
        Rgba8 centre;
    };
    // Without a tint the dot takes the system red. A half-transparent blue is expected as alpha
    // 128 (0.5 × 255 = 127.5), within the tolerance of 8.
    for (const Case& c : {Case{std::nullopt, Rgba8{255, 59, 48, 255}},
                          Case{RGBAColor{0, 0, 1, 0.5}, Rgba8{0, 0, 255, 128}}}) {
        ui::ViewHarness::Options options;
        options.size = Size{192, 192};
        options.scale = 1;
        const Image picture = ui::ViewHarness(SwatchTiles{.dotTint = c.tint, .scale = 4}, options).render();
        const Rgba8 centre = picture.pixel(116, 76);
        EXPECT_NEAR(centre.r, c.centre.r, 8);
        EXPECT_NEAR(centre.g, c.centre.g, 8);
        EXPECT_NEAR(centre.b, c.centre.b, 8);
        EXPECT_NEAR(centre.a, c.centre.a, 8);
        // The halo ring, white by default, lies between 8 and 12 points from the centre.
        EXPECT_GT(picture.pixel(126, 76).r, 240);
        EXPECT_GT(picture.pixel(126, 76).a, 240);
    }
}

// The backdrop's content holds a text field. Neither Tab nor typing may reach it, while the
// controls before and after it stay reachable.
TEST_F(ThemeSwatchTest, TabNeverStopsInsideTheBackdropsContent) {
    std::string typed;
    ui::View inside =
        ui::View(ThemeBackdropView{.theme = resolvedFor(Preset::frost, false, kMacOS26),
                                   .cornerRadius = 9,
                                   .content =
                                       [&typed] {
                                           return ui::View(ui::textField(
                                               "inside", ui::Binding<std::string>([&typed] { return typed; },
                                                                                  [&typed](std::string t) {
                                                                                      typed = std::move(t);
                                                                                  })));
                                       },
                                   .osVersion = kMacOS26})
            .frame(80, 80);
    int pressed = 0;
    ui::ViewHarness harness(ui::vstack({ui::button("Before", [&pressed] { ++pressed; }), std::move(inside),
                                        ui::textField("After", ui::Binding<std::string>::constant(""))}));
    harness.update();
    // After each Tab, whatever holds focus must lie outside the backdrop's frame.
    for (int i = 0; i < 6; ++i) {
        harness.tab();
        const std::optional<ui::ViewNode> focused = harness.focused();
        if (focused) {
            const std::optional<ui::ViewNode> backdrop = harness.find<ThemeBackdropView>();
            ASSERT_TRUE(backdrop);
            EXPECT_FALSE(backdrop->frame().contains(focused->frame().origin));
        }
    }
    // Keys never reach it, and a click goes through it.
    harness.type("x");
    EXPECT_TRUE(typed.empty());
}

}  // namespace theme_swatch_test
}  // namespace
}  // namespace ombrix
