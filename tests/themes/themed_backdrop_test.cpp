// The themed backdrop: which fills show for a theme, how its view draws them, the work it spares, the
// cross-fade, and the material it sets or draws.
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "sim/sim_world.h"
#include "support/world_builder.h"
#include "themes/freeform_field.h"
#include "themes/panel_theme_resolved.h"
#include "themes/themed_backdrop.h"
#include "ui/button.h"
#include "ui/hosting_view.h"
#include "ui/primitives.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace themed_backdrop_test {

using PanelTheme::Content;
using PanelTheme::GlassStyle;
using testing::WorldBuilder;

// Each fill is one channel at full strength, so a pixel's strongest channel shows which fill
// reached it.
const RGBAColor kFillRed = PanelTheme::rgb8(255, 0, 0);
const RGBAColor kFillBlue = PanelTheme::rgb8(0, 0, 255);
const RGBAColor kFillGreen = PanelTheme::rgb8(0, 255, 0);

// Red sits near the top left and blue near the bottom right, as fractions of the width and height,
// so a drawn Blend runs from red at one corner to blue at the opposite one.
std::vector<FreeformPoint> twoPointBlend() {
    return {{kFillRed, 0.1, 0.1}, {kFillBlue, 0.9, 0.9}};
}

// How far apart two pixels are, summed over the colour channels.
int channelDistance(const Rgba8& a, const Rgba8& b) {
    // Alpha is left out, so (10, 20, 30, 255) and (12, 18, 30, 0) are 4 apart.
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Each test builds its own simulated world through window(), so one test's windows and settings
// never reach another.
class ThemedBackdropTest : public testing::WorldTest {
protected:
    // Only the major number varies; minor and patch are always 0, so macOS(26) stands for 26.0.0.
    static OSVersionFlags macOS(int major) { return OSVersionFlags(OSVersion{major, 0, 0}); }
    // Each call replaces world with a new one at the given major version, so a window from an
    // earlier call belongs to a discarded world; the window is borderless, 100 x 100 points, at
    // (200, 200).
    std::shared_ptr<Window> window(int major) {
        world = build(WorldBuilder().version(major, 0));
        return world->platform().windows->makeWindow(Rect(200, 200, 100, 100), WindowStyleMask::borderless);
    }
    // Looks the window up on the simulated screen by window number and gives nullopt when the
    // screen has no entry for it, as for a window never ordered front.
    std::optional<SimWindowView> shown(const Window& w) const {
        for (const SimWindowView& view : world->screen().windows) {
            if (view.number == w.windowNumber()) {
                return view;
            }
        }
        return std::nullopt;
    }
    // The backdrop's view alone, drawn at 1 point per pixel.
    static Image drawn(ThemedBackdrop& backdrop, Size size = {100, 100}) {
        // The content is a clear colour, so every visible pixel comes from the backdrop's own
        // fills.
        ui::ViewHarness harness(backdrop.behind(ui::color(ui::ShapeStyle(render::Color::clear()))),
                                {.size = size, .scale = 1});
        return harness.render();
    }

    // Null until window() first runs, so a test must call window() before it reads world.
    std::shared_ptr<SimWorld> world;
};

TEST_F(ThemedBackdropTest, FillsFollowTheGlassAndTheBlend) {
    struct Case {
        const char* name;
        GlassStyle glass;
        bool hasBlend;
        double strength;
        std::optional<RGBAColor> frost;
        Content content;
        // Whether the solid fill, the frost layer, the Blend's field and the tint overlay are each
        // expected to show.
        bool solid, frostShown, field, overlay;
        // The field's expected base colour, checked only in cases where the field shows.
        std::optional<RGBAColor> base;
    };
    // Strength 0 hides the field on frosted glass but not on solid glass, where the field still
    // shows over its base colour.
    const Case cases[] = {
        {"solid, no Blend", GlassStyle::solid, false, 0.5, std::nullopt, Content::aqua, true, false, false,
         false, std::nullopt},
        {"solid Blend, light", GlassStyle::solid, true, 0.5, std::nullopt, Content::aqua, false, false, true,
         false, PanelTheme::kBaseColour.aqua},
        {"solid Blend at 0, dark", GlassStyle::solid, true, 0, std::nullopt, Content::darkAqua, false, false,
         true, false, PanelTheme::kBaseColour.darkAqua},
        {"frosted Blend", GlassStyle::regular, true, 0.5, kFillGreen, Content::aqua, false, true, true, false,
         std::nullopt},
        {"frosted Blend at 0", GlassStyle::regular, true, 0, kFillGreen, Content::aqua, false, true, false,
         false, std::nullopt},
        {"frosted tint", GlassStyle::regular, false, 0.5, std::nullopt, Content::aqua, false, false, false,
         true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new world and window, so no state carries over from the case before.
        ThemedBackdrop backdrop(window(26), world->platform().appearance, macOS(26),
                                {.blendsWithinWindow = false, .masksSolidFill = false, .cornerRadius = 16});
        PanelTheme::Resolved theme;
        theme.glass = c.glass;
        theme.content = c.content;
        theme.strength = c.strength;
        // Every case sets a solid fill and tint stops, so which layers show depends only on the
        // glass style, the Blend, the strength and the frost layer.
        theme.solidFill = {kFillRed};
        theme.tintStops = {kFillRed, kFillBlue};
        theme.frostLayer = c.frost;
        if (c.hasBlend) {
            theme.freeform = twoPointBlend();
        }
        // The second argument is false, the non-animated path.
        backdrop.apply(theme, false);
        EXPECT_EQ(!backdrop.solid().isHidden, c.solid);
        EXPECT_EQ(!backdrop.frost().isHidden, c.frostShown);
        EXPECT_EQ(!backdrop.isFieldHidden(), c.field);
        EXPECT_EQ(!backdrop.overlay().isHidden, c.overlay);
        if (c.field) {
            ASSERT_TRUE(backdrop.field());
            EXPECT_EQ(backdrop.field()->base, c.base);
            // The baked picture is square, kSide pixels on a side whatever the view's size.
            EXPECT_EQ(backdrop.fieldPicture().width(), FreeformField::kSide);
        }
    }
}

TEST_F(ThemedBackdropTest, TheViewDrawsEachFillInsideTheRoundedCorners) {
    // Builds the world; the backdrops below get no window and no appearance, so only their views
    // are drawn.
    window(26);
    // One colour fills evenly; several run from the top edge to the bottom.
    ThemedBackdrop solid(nullptr, nullptr, macOS(26),
                         {.blendsWithinWindow = false, .masksSolidFill = true, .cornerRadius = 16});
    PanelTheme::Resolved theme;
    theme.glass = GlassStyle::solid;
    theme.solidFill = {kFillGreen};
    solid.apply(theme, false);
    Image picture = drawn(solid);
    // With one colour, a row near the top and a row near the bottom come out identical.
    EXPECT_EQ(picture.pixel(50, 5), picture.pixel(50, 95));
    // Pixel (0, 0) lies outside a 16-point corner arc, so a masked fill leaves it transparent.
    EXPECT_EQ(picture.pixel(0, 0).a, 0) << "a masked fill keeps to the rounded corners";

    theme.solidFill = {kFillRed, kFillBlue};
    solid.apply(theme, false);
    picture = drawn(solid);
    // Two fills: row 1 is nearly pure red and row 98 nearly pure blue, and the middle row holds
    // about equal parts of each.
    EXPECT_GT(picture.pixel(50, 1).r, 240);
    EXPECT_GT(picture.pixel(50, 98).b, 240);
    EXPECT_NEAR(picture.pixel(50, 50).r, picture.pixel(50, 50).b, 8) << "evenly spread";

    // The panel's solid fill is built unmasked: square corners.
    ThemedBackdrop unmasked(nullptr, nullptr, macOS(26),
                            {.blendsWithinWindow = false, .masksSolidFill = false, .cornerRadius = 16});
    unmasked.apply(theme, false);
    // Without the mask the corner pixel is painted, so the fill's corners are square.
    EXPECT_GT(drawn(unmasked).pixel(0, 0).a, 200);

    // A Blend is baked at 64 x 64 and stretched smoothly over any size, inside the corners.
    ThemedBackdrop field(nullptr, nullptr, macOS(26),
                         {.blendsWithinWindow = false, .masksSolidFill = true, .cornerRadius = 16});
    theme.freeform = twoPointBlend();
    // Strength 1 gives the Blend's colours at full, so the pixels near each point come out close
    // to that point's colour.
    theme.strength = 1;
    field.apply(theme, false);
    // At 300 x 200, pixel (30, 20) is 10% across both axes, where the red point sits, and pixel
    // (270, 180) is 90% across, where the blue point sits.
    picture = drawn(field, {300, 200});
    EXPECT_GT(picture.pixel(30, 20).r, 200);
    EXPECT_LT(picture.pixel(30, 20).b, 80);
    EXPECT_GT(picture.pixel(270, 180).b, 200);
    EXPECT_LT(picture.pixel(270, 180).r, 80);
    EXPECT_EQ(picture.pixel(0, 0).a, 0);
    EXPECT_EQ(picture.pixel(150, 100).a, 255) << "on solid glass the Blend is opaque";
    // Smooth filtering: neighbouring points differ little, not in 64 steps.
    EXPECT_LT(channelDistance(picture.pixel(150, 100), picture.pixel(151, 100)), 12);
}

TEST_F(ThemedBackdropTest, ABackdropInsideOtherViewsDrawsTheMaterialsLookWithItsTint) {
    window(26);
    // A new backdrop per theme, so each reading of the middle pixel comes from a first apply.
    auto middle = [](const PanelTheme::Resolved& theme) {
        ThemedBackdrop backdrop(nullptr, nullptr, macOS(26),
                                {.blendsWithinWindow = true, .masksSolidFill = true, .cornerRadius = 16});
        backdrop.apply(theme, false);
        return drawn(backdrop).pixel(50, 50);
    };
    PanelTheme::Resolved regular;
    PanelTheme::Resolved dark;
    dark.content = Content::darkAqua;
    PanelTheme::Resolved clear;
    clear.glass = GlassStyle::clear;
    // The light content reads at least 100 higher in red than the dark content.
    EXPECT_GT(middle(regular).r, middle(dark).r + 100);
    EXPECT_LT(middle(clear).a, middle(regular).a) << "clear glass lets more through";
    clear.glassTint = kFillRed;
    // A red tint on clear glass makes the middle pixel exactly opaque red.
    EXPECT_EQ(middle(clear), (Rgba8{255, 0, 0, 255}));
}

// redraws() and bakes() count the work done, so each step below checks whether an apply did any.
TEST_F(ThemedBackdropTest, AnEqualThemeOrBlendDoesNoWorkAndAReturningBlendIsBakedAgain) {
    ThemedBackdrop backdrop(window(26), world->platform().appearance, macOS(26),
                            {.blendsWithinWindow = false, .masksSolidFill = false, .cornerRadius = 16});
    PanelTheme::Resolved theme;
    theme.glass = GlassStyle::solid;
    theme.strength = 0.8;
    theme.freeform = twoPointBlend();
    backdrop.apply(theme, false);
    // An equal theme applied a second time leaves both counts where they were.
    backdrop.apply(theme, false);
    EXPECT_EQ(backdrop.redraws(), 1);
    EXPECT_EQ(backdrop.bakes(), 1);

    // Another text opacity redraws nothing the view shows and bakes nothing.
    theme.secondaryTextOpacity = 0.7;
    backdrop.apply(theme, false);
    EXPECT_EQ(backdrop.bakes(), 1);
    EXPECT_EQ(backdrop.redraws(), 1);
    // A moved point bakes and redraws; any exact change of the Blend's inputs bakes again, though the
    // picture may come out the same.
    theme.freeform->front().x = 0.3;
    backdrop.apply(theme, false);
    EXPECT_EQ(backdrop.bakes(), 2);
    EXPECT_EQ(backdrop.redraws(), 2);
    // A change of 0.0000001 still bakes, because the Blend's inputs are compared exactly.
    theme.freeform->front().x = 0.3000001;
    backdrop.apply(theme, false);
    EXPECT_EQ(backdrop.bakes(), 3);

    // Hidden, then shown with the same points: baked again.
    PanelTheme::Resolved plain = theme;
    // Without a Blend the field is hidden; when the same points come back, the test expects a
    // fourth bake rather than reuse of the earlier picture.
    plain.freeform.reset();
    backdrop.apply(plain, false);
    backdrop.apply(theme, false);
    EXPECT_EQ(backdrop.bakes(), 4);
}

TEST_F(ThemedBackdropTest, AContentFlipInAShownWindowFadesEverythingInsideForAFifthOfASecond) {
    struct Case {
        const char* name;
        bool firstApply;
        bool shown;
        bool reduceMotion;
        bool fades;
    };
    // Only a flip in a shown window with reduce motion off fades; the other three cases each drop
    // one of those conditions.
    const Case cases[] = {
        {"shown, flipped", false, true, false, true},
        {"first apply", true, true, false, false},
        {"hidden window", false, false, false, false},
        {"reduce motion", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world and window per case, so fade counts and screen state start fresh.
        std::shared_ptr<Window> w = window(26);
        ThemedBackdrop backdrop(w, world->platform().appearance, macOS(26),
                                {.blendsWithinWindow = false, .masksSolidFill = false, .cornerRadius = 16});
        // Hosting puts the backdrop's view in the window, so the screen shows what it draws.
        ui::HostingView host(backdrop.behind(ui::color(ui::ShapeStyle(render::Color::clear()))), w);
        PanelTheme::Resolved light;
        PanelTheme::Resolved dark;
        dark.content = Content::darkAqua;
        // In the first-apply case the dark theme is the first ever applied, so there is no earlier
        // look to fade from.
        if (!c.firstApply) {
            backdrop.apply(light, false);
        }
        if (c.shown) {
            w->orderFront();
        }
        AccessibilityDisplayOptions options;
        options.reduceMotion = c.reduceMotion;
        world->setAccessibilityDisplayOptions(options);
        // Lets the window ordering and the accessibility options settle before the flip.
        runUntilIdle();
        backdrop.apply(dark, false);
        EXPECT_EQ(backdrop.crossFades(), c.fades ? 1 : 0);
        // A window never ordered front has no screen entry to inspect.
        if (!c.shown) {
            continue;
        }
        std::optional<SimWindowView> now = shown(*w);
        ASSERT_TRUE(now);
        EXPECT_EQ(now->crossFade.has_value(), c.fades);
        if (c.fades) {
            // The fade is named "labels", lasts 0.2 s and covers the window's whole 100 x 100
            // bounds.
            EXPECT_EQ(*now->crossFade, (WindowCrossFade{"labels", seconds(0.2), Rect(0, 0, 100, 100)}));
            advance(seconds(0.1));
            // Halfway through, after 0.1 of the 0.2 s, the opacity reads 0.5.
            EXPECT_NEAR(shown(*w)->crossFadeOpacity, 0.5, 0.01);
            advance(seconds(0.1));
            // Once the full 0.2 s has passed, the screen entry no longer has a fade.
            EXPECT_FALSE(shown(*w)->crossFade);
        }
    }
}

TEST_F(ThemedBackdropTest, NotAnimatedTheThemeIsOnScreenWhenApplyReturns) {
    std::shared_ptr<Window> w = window(26);
    ThemedBackdrop backdrop(w, world->platform().appearance, macOS(26),
                            {.blendsWithinWindow = false, .masksSolidFill = false, .cornerRadius = 16});
    ui::HostingView host(backdrop.behind(ui::color(ui::ShapeStyle(render::Color::clear()))), w);
    w->orderFront();
    runUntilIdle();
    PanelTheme::Resolved green;
    green.glass = GlassStyle::solid;
    green.solidFill = {kFillGreen};
    backdrop.apply(green, false);
    // No run of the loop between the apply and this check: a non-animated apply is on screen by
    // the time it returns.
    ASSERT_TRUE(shown(*w)->picture);
    EXPECT_EQ(shown(*w)->picture->pixel(100, 100), (Rgba8{0, 255, 0, 255}));

    // Animated, the window shows it at its next display pass.
    green.solidFill = {kFillRed};
    backdrop.apply(green, true);
    // Animated, the screen still shows the old green until the loop runs.
    EXPECT_EQ(shown(*w)->picture->pixel(100, 100), (Rgba8{0, 255, 0, 255}));
    runUntilIdle();
    EXPECT_EQ(shown(*w)->picture->pixel(100, 100), (Rgba8{255, 0, 0, 255}));
}

TEST_F(ThemedBackdropTest, TheMaterialFollowsTheVersionTheGlassStyleAndTheRadius) {
    std::shared_ptr<Window> glassWindow = window(26);
    ThemedBackdrop glass(glassWindow, world->platform().appearance, macOS(26),
                         {.blendsWithinWindow = false, .masksSolidFill = false, .cornerRadius = 16});
    // The constructor alone sets the material, before any apply.
    ASSERT_TRUE(glassWindow->material());
    EXPECT_EQ(glassWindow->material()->kind, WindowMaterial::Kind::glass);
    EXPECT_EQ(glassWindow->material()->cornerRadius, 16);
    PanelTheme::Resolved clear;
    clear.glass = GlassStyle::clear;
    clear.glassTint = PanelTheme::rgb8(10, 20, 30);
    glass.apply(clear, false);
    EXPECT_EQ(glassWindow->material()->glassStyle, WindowMaterial::GlassStyle::clear);
    // Each 0–255 channel is divided by 255 and alpha is 1, so 10 becomes about 0.039.
    EXPECT_EQ(glassWindow->material()->glassTint,
              (WindowMaterial::Tint{10 / 255.0, 20 / 255.0, 30 / 255.0, 1}));
    PanelTheme::Resolved solid;
    solid.glass = GlassStyle::solid;
    glass.apply(solid, false);
    // Solid glass sets the material's style to regular and drops the tint.
    EXPECT_EQ(glassWindow->material()->glassStyle, WindowMaterial::GlassStyle::regular);
    EXPECT_FALSE(glassWindow->material()->glassTint);
    // A new radius re-rounds the material and the fills; the same one does nothing.
    glass.setCornerRadius(12);
    EXPECT_EQ(glassWindow->material()->cornerRadius, 12);
    EXPECT_EQ(glass.view()->cornerRadius(), 12);

    // Below 26: the popover material, which a theme leaves alone.
    std::shared_ptr<Window> effectWindow = window(15);
    ThemedBackdrop effect(effectWindow, world->platform().appearance, macOS(15),
                          {.blendsWithinWindow = false, .masksSolidFill = false, .cornerRadius = 16});
    const std::optional<WindowMaterial> before = effectWindow->material();
    ASSERT_TRUE(before);
    EXPECT_EQ(before->kind, WindowMaterial::Kind::visualEffect);
    EXPECT_EQ(before->visualEffectMaterial, WindowMaterial::kPopoverMaterial);
    EXPECT_TRUE(before->blendsBehindWindow);
    effect.apply(clear, false);
    // Applying a theme leaves this material equal to what the constructor set.
    EXPECT_EQ(effectWindow->material(), before);
}

TEST_F(ThemedBackdropTest, NotHitTestableEveryPressPassesThroughTheContentToo) {
    window(26);
    // Runs once with hit testing on and once with it off.
    for (bool hitTestable : {true, false}) {
        SCOPED_TRACE(hitTestable);
        ThemedBackdrop backdrop(nullptr, nullptr, macOS(26),
                                {.blendsWithinWindow = true, .masksSolidFill = true, .cornerRadius = 16});
        backdrop.setHitTestable(hitTestable);
        int presses = 0;
        ui::ViewHarness harness(backdrop.behind(ui::button("Press", [&] { ++presses; })),
                                {.size = {100, 100}, .scale = 1});
        // Clicks the button by its label.
        harness.click("Press");
        EXPECT_EQ(presses, hitTestable ? 1 : 0);
        // The fills themselves never take a press (the button lies at the top left).
        EXPECT_FALSE(harness.graph().hitTest(Point{90, 90}));
    }
}

}  // namespace themed_backdrop_test
}  // namespace
}  // namespace ombrix
