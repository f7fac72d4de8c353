// The drag picture window on the simulated Mac: its size, how it floats, its badge, and its fades and
// flight back on the virtual clock, with and without Reduce Motion.
#include "app/drag_image_window.h"

#include <gtest/gtest.h>

#include "support/test_runtime.h"
#include "support/world_builder.h"
#include "ui/view_graph.h"

namespace ombrix {
namespace {
namespace drag_image_window_test {

class DragImageWindowTest : public testing::WorldTest {
protected:
    void SetUp() override {
        world = build(testing::WorldBuilder().display(1000, 800));
        platform = world->platform();
    }
    std::shared_ptr<DragImageWindow> make(Size picture, int64_t count,
                                          std::optional<GlyphExtractor::BarTone> tone = std::nullopt,
                                          Image image = Image()) {
        const OSVersionFlags macOS26(OSVersion{26, 0, 0});
        DragImageWindow::Services services{.osVersion = macOS26};
        services.windows = platform.windows;
        services.appearance = platform.appearance;
        services.hosting.windows = platform.windows;
        // The plate's theme as the panel resolves it for the Mac's appearance now.
        PanelTheme::Input input(macOS26);
        input.macAppearance = isDark(platform.appearance->effectiveAppearance())
                                  ? PanelTheme::Appearance::dark
                                  : PanelTheme::Appearance::light;
        return DragImageWindow::make(services,
                                     DragImageWindow::Picture{std::move(image), picture, !tone, tone}, count,
                                     PanelTheme::resolve(input));
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
};

TEST_F(DragImageWindowTest, SizesBadgesAndHowItFloats) {
    const struct {
        Size picture;
        int64_t count;
        Size window;
        Size backdrop;
    } cases[] = {
        {Size{22, 22}, 1, Size{56, 56}, Size{40, 40}},
        {Size{60, 16}, 3, Size{92, 56}, Size{76, 40}},
        {Size{10, 10}, 2, Size{56, 56}, Size{40, 40}},
    };
    for (const auto& c : cases) {
        auto picture = make(c.picture, c.count);
        EXPECT_EQ(picture->frame().size, c.window);
        EXPECT_EQ(picture->backdropFrame(), Rect(8, 8, c.backdrop.width, c.backdrop.height));
        EXPECT_EQ(picture->showsBadge(), c.count >= 2);
        const Window& window = *picture->window();
        EXPECT_EQ(window.level(), 26);
        EXPECT_EQ(window.collectionBehavior(), 329u);
        EXPECT_TRUE(window.ignoresMouseEvents());
        EXPECT_FALSE(window.canBecomeKey());
        EXPECT_FALSE(window.hidesOnDeactivate());
        EXPECT_EQ(window.styleMask(), WindowStyleMask::nonactivatingPanel);
        runUntilIdle();
        const std::optional<ui::ViewNode> badge =
            picture->content().graph().root().findText(std::to_string(c.count));
        EXPECT_EQ(badge.has_value(), c.count >= 2) << c.count;
        if (badge) {
            // Centred 3 points inside the backdrop's top-right corner, to the half-point pixel grid the
            // count's edges snap to.
            EXPECT_NEAR(badge->frame().center().x, 8 + c.backdrop.width - 3, 0.25) << c.count;
        }
    }
}

TEST_F(DragImageWindowTest, AColouredPictureFromADarkBarGetsItsBackingOnlyInALightAppearance) {
    Image clear = Image::create(22, 22).image.value();
    // The picture is transparent: its middle shows what lies behind it, the backing when it has one,
    // else the themed plate.
    const auto middle = [&](std::optional<GlyphExtractor::BarTone> tone) {
        auto picture = make(Size{22, 22}, 1, tone, clear);
        runUntilIdle();
        Image drawn = picture->content().graph().image();
        const double scale = drawn.scale();
        const Rgba8 p = drawn.pixel(static_cast<int>(28 * scale), static_cast<int>(28 * scale));
        return p.r + p.g + p.b;
    };
    const struct {
        AppearanceName appearance;
        std::optional<GlyphExtractor::BarTone> tone;
        int backing;  // 0: none; -1 a dark one; 1 a light one
    } cases[] = {
        {AppearanceName::aqua, GlyphExtractor::BarTone::dark, -1},
        {AppearanceName::aqua, GlyphExtractor::BarTone::light, 0},
        {AppearanceName::darkAqua, GlyphExtractor::BarTone::dark, 0},
        {AppearanceName::darkAqua, GlyphExtractor::BarTone::light, 1},
    };
    for (const auto& c : cases) {
        world->setEffectiveAppearance(c.appearance);
        runUntilIdle();
        SCOPED_TRACE(static_cast<int>(c.appearance));
        const int plate = middle(std::nullopt);
        const int shown = middle(c.tone);
        if (c.backing == 0) {
            EXPECT_NEAR(shown, plate, 6);
        } else {
            EXPECT_GT((shown - plate) * c.backing, 60);
        }
    }
}

TEST_F(DragImageWindowTest, ShowsCentredFadesInFliesBackAndFadesOut) {
    auto picture = make(Size{22, 22}, 1);
    // Origins are rounded half away from zero: 100.5 − 28 = 72.5 → 73.
    picture->show(Point{100.5, 200});
    EXPECT_EQ(picture->frame(), Rect(73, 172, 56, 56));
    EXPECT_TRUE(picture->window()->isVisible());
    EXPECT_EQ(picture->window()->alphaValue(), 0);
    // The display shows the fade frame by frame; it has ended a frame or two after its 0.1 s.
    advance(milliseconds(150));
    EXPECT_EQ(picture->window()->alphaValue(), 1);

    picture->setFrameOrigin(Point{400, 400});
    picture->flyBack(Point{100, 200});
    advance(milliseconds(190));
    EXPECT_TRUE(picture->window()->isVisible());
    advance(milliseconds(50));
    EXPECT_EQ(picture->frame().origin, (Point{72, 172}));
    EXPECT_FALSE(picture->window()->isVisible());

    // The fade keeps the window alive though nobody else holds it.
    auto fading = make(Size{22, 22}, 1);
    fading->show(Point{500, 500});
    advance(milliseconds(150));
    const std::weak_ptr<Window> window = fading->window();
    fading->dismiss();
    fading.reset();
    ASSERT_FALSE(window.expired());
    EXPECT_TRUE(window.lock()->isVisible());
    advance(milliseconds(200));
    EXPECT_TRUE(window.expired() || !window.lock()->isVisible());
}

TEST_F(DragImageWindowTest, UnderReduceMotionItShowsAtOnceAndAFlightBackFadesWhereItStands) {
    AccessibilityDisplayOptions options;
    options.reduceMotion = true;
    world->setAccessibilityDisplayOptions(options);
    auto picture = make(Size{22, 22}, 1);
    picture->show(Point{100, 200});
    EXPECT_EQ(picture->window()->alphaValue(), 1);
    picture->setFrameOrigin(Point{400, 400});
    picture->flyBack(Point{100, 200});
    advance(milliseconds(140));
    EXPECT_EQ(picture->frame().origin, (Point{400, 400})) << "no motion";
    EXPECT_TRUE(picture->window()->isVisible());
    advance(milliseconds(60));
    EXPECT_FALSE(picture->window()->isVisible());
    EXPECT_EQ(picture->window()->alphaValue(), 0);
}

}  // namespace drag_image_window_test
}  // namespace
}  // namespace ombrix
