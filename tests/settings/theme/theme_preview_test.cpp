// The theme preview: its sample cells until a panel model exists, its height and bottom fade, the mock
// chevron that hides the panel, the mock menu bar's text colour, its captions and its clock.
#include "settings/theme/theme_preview.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "panel/overflow_panel_view.h"
#include "panel/views/notification_dot_modifier.h"
#include "panel_model_fixture.h"
#include "runtime/string_catalog.h"
#include "settings/theme/theme_text.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace theme_preview_test {

using PanelTheme::Preset;
using ThemePreviewRules::MenuBarAppearance;

// The preview's width in points; the harness frames every preview at 400 × 320 from the top left.
constexpr double kWidth = 400;

const OSVersionFlags kMacOS26(OSVersion{26, 0, 0});

// A preset's resolved theme on macOS 26, chosen with nullopt as the second argument to choosing().
PanelTheme::Resolved resolvedFor(Preset preset) {
    PanelTheme::Input input(kMacOS26);
    input.theme = PanelTheme::choosing(preset, std::nullopt);
    return PanelTheme::resolve(input);
}

// An image of the given pixel size and scale, with every pixel one colour. The cell pictures, the
// chevron and the wallpaper are all built from it.
Image solid(int width, int height, Rgba8 colour, double scale = 1) {
    Image image = *Image::create(width, height, scale).image;
    image.fill(colour);
    return image;
}

// A desktop picture of one colour, the size the wallpaper reader makes.
ThemeWallpaper::Picture flatWallpaper(Rgba8 colour, std::optional<double> luminance = std::nullopt) {
    // 800 × 300 pixels at scale 1, with `luminance` carried as the picture's optional luminance.
    return ThemeWallpaper::Picture{solid(800, 300, colour), 1, Size{800, 300}, luminance};
}

// The preview with its panel's visibility held in view state, as the model holds it in the section.
struct Toggled {
    ThemePreview preview;
    ui::State<bool> shown{true};

    // Each body puts the current value of `shown` into a copy of the preview and hands it a toggle
    // that flips that state, so a chevron click is seen on the next update.
    ui::View body() const {
        ThemePreview current = preview;
        current.isPanelShown = shown.get();
        const ui::State<bool> state = shown;
        current.togglePanel = [state] { state.set(!state.get()); };
        return current;
    }
};

class ThemePreviewTest : public PanelModelTest {
protected:
    // Reduce motion is the environment flag the panel's fade checks. The harness is settled before
    // it is returned, so tests read laid-out frames.
    std::unique_ptr<ui::ViewHarness> harness(ui::View preview, bool reduceMotion = false) {
        ui::ViewHarness::Options options;
        options.size = Size{kWidth, 320};
        options.environment.accessibilityReduceMotion = reduceMotion;
        auto made = std::make_unique<ui::ViewHarness>(
            std::move(preview).frame(kWidth, 320, ui::Alignment::topLeading()), options);
        settle(*made);
        return made;
    }
    // Lets the preview measure its width and the chevron's frame.
    void settle(ui::ViewHarness& preview) {
        // Each round updates the views and then runs queued work. Three rounds give a value
        // measured in one round time to show in the next.
        for (int i = 0; i < 3; ++i) {
            preview.update();
            runUntilIdle();
        }
    }
    // A read-only panel model of `count` hidden apps in `rows` rows.
    std::shared_ptr<PanelViewModel> panelOf(int count, int rows) {
        // The grid is fixed at 5 columns, so `rows` rows hold up to 5 × rows apps. The model is
        // made read-only with the sample dot shown, then rebuilt and run idle before it is
        // returned.
        makeHiddenApps("App", count, [rows](LayoutChoice& layout) {
            layout.fixedGrid = GridShape{.columns = 5, .rows = rows};
        });
        model->setReadOnly(true);
        model->setShowsSampleDot(true);
        model->rebuild();
        runUntilIdle();
        return model;
    }
    static ThemePreview base() {
        return ThemePreview{
            .theme = resolvedFor(Preset::ombrix), .presetName = "Ombrix", .osVersion = kMacOS26};
    }
};

TEST_F(ThemePreviewTest, WithoutAPanelModelEightSampleCellsShowWithThePicturesFirst) {
    ThemePreview preview = base();
    for (Rgba8 colour : {Rgba8{255, 0, 0, 255}, Rgba8{0, 255, 0, 255}, Rgba8{0, 0, 255, 255}}) {
        preview.pictures.push_back({solid(18, 18, colour), false});
    }
    auto shown = harness(preview);
    const std::optional<ui::ViewNode> whole = shown->find(ThemeText::previewLabel("Ombrix"));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->frame().height(), ThemePreview::kMinimumHeight);  // 80 + 46 raised to 140
    EXPECT_TRUE(shown->findText(localized("theme.preview.sample")));

    const std::optional<ui::ViewNode> cells = shown->find<PreviewCells>();
    ASSERT_TRUE(cells);
    // Without a chevron the panel hangs from the bar's right end, 8 points in.
    EXPECT_EQ(cells->frame(), Rect(kWidth - 8 - 148, 30, 148, 80));

    // slotOf returns the sample-plan slot whose frame, moved to the cells' origin, contains a
    // node's centre, or -1 for none. The checks below compare slot indices rather than frames.
    const PanelGridPlan plan = PreviewCells::samplePlan();
    const auto slotOf = [&](const Rect& frame) {
        for (int64_t i = 0; i < plan.count; ++i) {
            const Rect slot = plan.slotFrame(i).offsetBy(cells->frame().minX(), cells->frame().minY());
            if (slot.contains(Point{frame.midX(), frame.midY()})) {
                return i;
            }
        }
        return int64_t{-1};
    };
    std::vector<int64_t> pictured;
    for (const ui::ViewNode& image : cells->findAllKind("Image")) {
        pictured.push_back(slotOf(image.frame()));
    }
    // The three pictures fill slots 0, 1 and 2, in the order they were given.
    EXPECT_EQ(pictured, (std::vector<int64_t>{0, 1, 2}));

    // The fifth cell, a placeholder here, is dimmed and badged; only the first has the dot.
    std::vector<int64_t> badged;
    for (const ui::ViewNode& symbol : cells->findAllKind("Symbol")) {
        if (symbol.property("symbol") == "exclamationmark.circle.fill") {
            badged.push_back(slotOf(symbol.frame()));
        }
    }
    EXPECT_EQ(badged, (std::vector<int64_t>{PreviewCells::kCollateralCell}));
    std::vector<int64_t> dimmed;
    for (const ui::ViewNode& faded : cells->findAllKind("Opacity")) {
        dimmed.push_back(slotOf(faded.frame()));
    }
    EXPECT_EQ(dimmed, (std::vector<int64_t>{PreviewCells::kCollateralCell}));
    std::vector<int64_t> dotted;
    // Only dot modifiers that are shown count, and each must be 6 points across.
    for (const ui::ViewNode& dot : cells->findAll<NotificationDotModifier>()) {
        if (dot.value<NotificationDotModifier>()->isShown) {
            dotted.push_back(slotOf(dot.frame()));
            EXPECT_EQ(dot.value<NotificationDotModifier>()->diameter, 6);
        }
    }
    EXPECT_EQ(dotted, (std::vector<int64_t>{PreviewCells::kDotCell}));
}

TEST_F(ThemePreviewTest, ThePreviewIsThePanelsHeightPlus46Within140And300) {
    struct Case {
        double panel;
        double preview;
    };
    // The height is the panel plus 46, clamped to 140…300. So 80 and 94 both give 140, 95 gives
    // 141, 200 gives 246, 254 reaches 300 and 400 stays at 300.
    for (const Case& c :
         {Case{80, 140}, Case{94, 140}, Case{95, 141}, Case{200, 246}, Case{254, 300}, Case{400, 300}}) {
        EXPECT_EQ(ThemePreview::height(c.panel), c.preview) << c.panel;
    }
}

TEST_F(ThemePreviewTest, APanelRunningPastTheBottomFadesOverTheLast28Points) {
    ThemePreview preview = base();
    // 40 apps in 8 rows of 5 make a tall panel. The assertion checks that its bottom, starting 30
    // points down, passes the preview's height, so the fade is reached.
    preview.panel = panelOf(40, 8);
    const Size size = preview.panel->preferredSize();
    ASSERT_GT(size.height + 30, ThemePreview::height(size.height));
    auto shown = harness(preview);
    const Image withPanel = shown->render();
    // A second preview with the panel hidden gives the picture behind the panel to compare
    // against.
    preview.isPanelShown = false;
    auto hidden = harness(preview);
    const Image without = hidden->render();

    const std::optional<ui::ViewNode> panel = shown->find<OverflowPanelView>();
    ASSERT_TRUE(panel);
    const double scale = withPanel.scale();
    // A pixel column 12 points inside the panel's left edge, at the render's scale.
    const int x = static_cast<int>((panel->frame().minX() + 12) * scale);
    const auto at = [&](const Image& picture, double y) {
        return picture.pixel(x, static_cast<int>(y * scale));
    };
    // The bottom is taken as kMaximumHeight. Forty points up lies above the 28-point fade, where
    // the panel must change the picture. Half a point up lies in the fade's last row, where each
    // channel must come within 8 of the hidden render.
    const double bottom = ThemePreview::kMaximumHeight;
    // Above the fade the panel covers the picture; in its last row only the picture shows.
    EXPECT_NE(at(withPanel, bottom - 40), at(without, bottom - 40));
    const Rgba8 last = at(withPanel, bottom - 0.5);
    const Rgba8 behind = at(without, bottom - 0.5);
    EXPECT_NEAR(last.r, behind.r, 8);
    EXPECT_NEAR(last.g, behind.g, 8);
    EXPECT_NEAR(last.b, behind.b, 8);
}

TEST_F(ThemePreviewTest, TheChevronHidesThePanelAndTheWallpaperStays) {
    // Runs with and without reduce motion: the panel must hide either way, and only its fade
    // differs.
    for (bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion);
        ThemePreview preview = base();
        // A 26-pixel chevron at scale 2 gives the panel something to hang under.
        preview.chevron = ChevronPicture{solid(26, 26, Rgba8{0, 0, 0, 255}, 2), true};
        preview.wallpaper = flatWallpaper(Rgba8{40, 120, 60, 255});
        auto shown = harness(Toggled{preview}, reduceMotion);
        const std::optional<ui::ViewNode> chevron = shown->find(localized("theme.preview.hidePanel"));
        ASSERT_TRUE(chevron);
        const std::optional<ui::ViewNode> cells = shown->find<PreviewCells>();
        ASSERT_TRUE(cells);
        // The panel hangs centred under the chevron, kept 8 points inside the right edge.
        const Point expected =
            ThemePreviewRules::panelOrigin(chevron->frame(), Size{148, 80}, Size{kWidth, 140});
        EXPECT_EQ(cells->frame().origin, expected);
        EXPECT_TRUE(shown->accessibility().find(ThemeText::wallpaperPreviewLabel("Ombrix")));

        ASSERT_TRUE(shown->click(localized("theme.preview.hidePanel")));
        shown->update();
        EXPECT_TRUE(shown->find(localized("theme.preview.showPanel")));
        EXPECT_TRUE(shown->accessibility().find(localized("theme.preview.hidden.a11y")));
        std::vector<ui::AnimationRecord> fades;
        // Opacity animations on the leaving cells or on any view above them count as the panel's
        // fade.
        if (const std::optional<ui::ViewNode> leaving = shown->find<PreviewCells>()) {
            for (std::optional<ui::ViewNode> node = leaving; node; node = node->parent()) {
                for (const ui::AnimationRecord& record : node->animations()) {
                    if (record.property == "opacity") {
                        fades.push_back(record);
                    }
                }
            }
        }
        if (reduceMotion) {
            EXPECT_TRUE(fades.empty());
        } else {
            // With motion allowed there is exactly one fade: ease-out over kPanelFade.
            ASSERT_EQ(fades.size(), 1u);
            EXPECT_EQ(fades[0].animation.curve(), ui::Animation::Curve::easeOut);
            EXPECT_DOUBLE_EQ(fades[0].animation.duration(), ThemePreview::kPanelFade);
        }
        // A second of clock time ends the fade, after which the cells are gone from the tree.
        advance(seconds(1));
        settle(*shown);
        EXPECT_FALSE(shown->find<PreviewCells>());
        // Where the panel was, only the desktop picture shows.
        const Image picture = shown->render();
        // expected + (74, 40) is the centre of the 148 × 80 panel, which must now show the
        // wallpaper's colour exactly.
        const Rgba8 centre = picture.pixel(static_cast<int>((expected.x + 74) * picture.scale()),
                                           static_cast<int>((expected.y + 40) * picture.scale()));
        EXPECT_EQ(centre, (Rgba8{40, 120, 60, 255}));
    }
}

TEST_F(ThemePreviewTest, TheMenuBarTextContrastsWithWhatIsBehindIt) {
    struct Case {
        const char* name;
        bool picture;
        std::optional<MenuBarAppearance> appearance;
        std::optional<double> luminance;
        bool darkScheme;
        bool black;
    };
    // Without a picture only the window's scheme counts: a light window gets black even with a
    // dark appearance and 0.1 luminance. With a picture, a menu bar appearance decides first, then
    // the luminance (0.1 gives white, 0.5 black). The in-between case sits at L ≈ 0.179, the tie
    // point.
    const Case cases[] = {
        {"no picture, light window", false, MenuBarAppearance::dark, 0.1, false, true},
        {"no picture, dark window", false, std::nullopt, 0.9, true, false},
        {"a light menu bar", true, MenuBarAppearance::light, 0.1, true, true},
        {"a dark menu bar", true, MenuBarAppearance::dark, 0.9, false, false},
        {"a dark strip", true, std::nullopt, 0.1, false, false},
        {"a light strip", true, std::nullopt, 0.5, true, true},
        // 1.05 / L' = L' / 0.05 at L' = √0.0525: equal contrast gives white.
        {"a strip in between", true, std::nullopt, 0.229128784747792 - 0.05, false, false},
        {"no strip reading, dark window", true, std::nullopt, std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PreviewMenuBar::usesBlackText(c.picture, c.appearance, c.luminance, c.darkScheme), c.black)
            << c.name;
    }
}

TEST_F(ThemePreviewTest, TheCaptionSaysWhatThePanelStandsOn) {
    // One panel model, with 4 apps in one row, is made once and given only to the cases that have
    // a panel.
    const std::shared_ptr<PanelViewModel> panel = panelOf(4, 1);
    struct Case {
        const char* name;
        bool hasPanel;
        bool hasWallpaper;
        const char* caption;
        std::string label;
    };
    // Sample cells read theme.preview.sample. A panel over the wallpaper reads the wallpaper
    // caption and label, and a panel without one keeps the plain preview label with
    // theme.preview.caption.
    const Case cases[] = {
        {"sample cells", false, false, "theme.preview.sample", ThemeText::previewLabel("Ombrix")},
        {"over the wallpaper", true, true, "theme.preview.caption.wallpaper",
         ThemeText::wallpaperPreviewLabel("Ombrix")},
        {"over the painted landscape", true, false, "theme.preview.caption",
         ThemeText::previewLabel("Ombrix")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThemePreview preview = base();
        if (c.hasPanel) {
            preview.panel = panel;
        }
        if (c.hasWallpaper) {
            preview.wallpaper = flatWallpaper(Rgba8{10, 10, 10, 255});
        }
        auto shown = harness(preview);
        const std::optional<ui::ViewNode> caption = shown->findText(localized(c.caption));
        ASSERT_TRUE(caption);
        EXPECT_TRUE(shown->accessibility().find(c.label));
        // Exactly one of the real panel and the sample cells is shown.
        EXPECT_EQ(shown->find<OverflowPanelView>().has_value(), c.hasPanel);
        EXPECT_EQ(shown->find<PreviewCells>().has_value(), !c.hasPanel);
        // Over a picture the caption is white; otherwise it takes the secondary style.
        const ui::EnvironmentValues* environment = caption->environment();
        ASSERT_TRUE(environment);
        EXPECT_EQ(environment->foregroundStyle == ui::ShapeStyle::secondary(), !c.hasWallpaper);
    }
}

TEST_F(ThemePreviewTest, TheClockTurnsWithEachMinute) {
    auto shown = harness(base());
    const Clock& clock = Runtime::current().clock();
    // The clock text is compared by the first five characters of the local time of day.
    const auto now = [&] { return clock.date().timeOfDay(clock.localUtcOffset()).substr(0, 5); };
    const std::string before = now();
    EXPECT_TRUE(shown->findText(before));
    advance(std::chrono::minutes(1));
    settle(*shown);
    // Makes sure a minute of clock time really changed the text, so the two checks below mean
    // something.
    ASSERT_NE(now(), before);
    EXPECT_TRUE(shown->findText(now()));
    EXPECT_FALSE(shown->findText(before));
}

}  // namespace theme_preview_test
}  // namespace
}  // namespace ombrix
