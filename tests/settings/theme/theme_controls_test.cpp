// The Theme section's small controls: the stop slider, the focus ring, the checkerboard and the add tile.
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/haptic_feedback.h"
#include "settings/theme/theme_checkerboard.h"
#include "settings/theme/theme_plus_tile.h"
#include "settings/theme/theme_stop_slider.h"
#include "settings/theme/theme_tile_ring.h"
#include "support/test_runtime.h"
#include "ui/platform_environment.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace theme_controls_test {

struct RecordedTaps final : HapticFeedbackPerformer {
    void perform(HapticFeedbackPattern pattern, HapticPerformanceTime time) override {
        EXPECT_EQ(pattern, HapticFeedbackPattern::alignment);
        EXPECT_EQ(time, HapticPerformanceTime::now);
        ++count;
    }
    int count = 0;
};

class ThemeControlsTest : public testing::RuntimeTest {};

// caught() is the pure rule, and only while dragging does a value near a stop snap to it. The
// cases show stops at 0, 0.25, 0.5 and 1. They put the catch distance between 0.0149 and 0.0151:
// 0.2351 goes to 0.25, while 0.2349 stays. With dragging false, 0.51 stays 0.51.
TEST_F(ThemeControlsTest, ADraggedSliderCatchesAtAStopAndAKeyedOneNever) {
    struct Case {
        double proposed;
        bool dragging;
        double value;
    };
    const Case cases[] = {
        {0.51, true, 0.5},    {0.52, true, 0.52},     {0.51, false, 0.51},
        {0.125, true, 0.125}, {0.985, true, 1.0},     {0.015, true, 0.0},
        {0.2351, true, 0.25}, {0.2349, true, 0.2349}, {0.9, true, 0.9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThemeStopSlider::caught(c.proposed, c.dragging), c.value)
            << c.proposed << " " << c.dragging;
    }
}

// A step taps once when it crosses a stop or lands on one. 0.1 → 0.9 crosses several stops yet
// taps once, 0.25 → 0.3 starts on a stop and taps none, and 0.3 → 0.25 lands on one and taps. The
// proposed value reaches `set` exactly once, unchanged.
TEST_F(ThemeControlsTest, ASliderTapsWhenAStepPassesAStop) {
    struct Case {
        double from;
        double to;
        int taps;
    };
    for (const Case& c : {Case{0.1, 0.3, 1}, Case{0.25, 0.3, 0}, Case{0.1, 0.9, 1}, Case{0.3, 0.25, 1}}) {
        // A fresh performer for each case keeps one case's taps out of the next count.
        auto taps = std::make_shared<RecordedTaps>();
        std::vector<double> set;
        const ThemeStopSlider slider{.value = c.from, .set = [&](double v) { set.push_back(v); }};
        slider.propose(c.to, taps);
        EXPECT_EQ(taps->count, c.taps) << c.from << " → " << c.to;
        EXPECT_EQ(set, std::vector<double>{c.to});
    }
}

TEST_F(ThemeControlsTest, AChangeFromOutsideStartsTheComparisonAgain) {
    auto taps = std::make_shared<RecordedTaps>();
    ThemeStopSlider slider{.value = 0.1, .set = [](double) {}};
    slider.propose(0.3, taps);
    ASSERT_EQ(taps->count, 1);
    // Its own value coming back keeps the comparison.
    slider.value = 0.3;
    slider.valueChanged(0.3);
    EXPECT_EQ(slider.lastSet.get(), 0.3);
    // Another control sets 0.6: 0.6 → 0.7 passes no stop, where 0.3 → 0.7 would.
    slider.value = 0.6;
    slider.valueChanged(0.6);
    slider.propose(0.7, taps);
    EXPECT_EQ(taps->count, 1);
}

TEST_F(ThemeControlsTest, DraggingTheSliderReportsItsEditingAndTaps) {
    auto taps = std::make_shared<RecordedTaps>();
    std::vector<bool> editing;
    std::vector<double> set;
    ui::ViewHarness::Options options;
    options.size = Size{216, 24};
    // The dragged slider finds its performer in the environment under the haptics key, rather than
    // as the argument that propose() takes.
    options.environment.set(ui::hapticsKey, std::shared_ptr<HapticFeedbackPerformer>(taps));
    ui::ViewHarness harness(ThemeStopSlider{.value = 0,
                                            .set = [&](double v) { set.push_back(v); },
                                            .onEditingChanged = [&](bool e) { editing.push_back(e); }},
                            options);
    // The drag covers 200 points in 8 moves of 25 points. Editing is reported true on the press
    // and false on release, and the last value set is 1.
    harness.drag(Point{8, 12}, Point{208, 12}, 8);
    EXPECT_EQ(editing, (std::vector<bool>{true, false}));
    ASSERT_FALSE(set.empty());
    EXPECT_EQ(set.back(), 1.0);
    // Each step of 0.125 reaches a stop every second step.
    EXPECT_EQ(taps->count, 4);
}

TEST_F(ThemeControlsTest, TheRingsInnerEdgeStaysTwoPointsOutsideTheTile) {
    // A 24-point tile centred in 60 points ends at 42; the ring starts 2 points out, at 44 (pixel 88 at
    // two pixels a point).
    struct Case {
        ui::ColorSchemeContrast contrast;
        int lastRingPixel;
    };
    // Row 60 in pixels is the tile's middle at 2× scale. The ring's alpha must rise from under 40
    // at pixel 87 to over 200 at 88, then fall back after the last ring pixel. That pixel is 91 in
    // standard contrast (a 2-point ring, 44 to 46) and 93 with increased contrast (3 points, to
    // 47).
    for (const Case& c :
         {Case{ui::ColorSchemeContrast::standard, 91}, Case{ui::ColorSchemeContrast::increased, 93}}) {
        ui::ViewHarness::Options options;
        options.size = Size{60, 60};
        options.scale = 2;
        options.environment.colorSchemeContrast = c.contrast;
        ui::ViewHarness harness(ThemeTileRing{.side = 24}, options);
        const Image picture = harness.render();
        EXPECT_LT(picture.pixel(87, 60).a, 40);
        EXPECT_GT(picture.pixel(88, 60).a, 200);
        EXPECT_GT(picture.pixel(c.lastRingPixel, 60).a, 200);
        EXPECT_LT(picture.pixel(c.lastRingPixel + 1, 60).a, 40);
    }
    // A 24-point tile is expected to have a corner radius of exactly 4.875.
    EXPECT_EQ(themeTileCornerRadius(24), 4.875);
}

TEST_F(ThemeControlsTest, ACheckerboardStartsDarkAndCutsItsLastColumn) {
    ui::ViewHarness::Options options;
    options.size = Size{10, 10};
    options.scale = 1;
    const Image picture = ui::ViewHarness(ThemeCheckerboard{}, options).render();
    const uint8_t dark = 184;   // 0.72 of 255
    const uint8_t light = 235;  // 0.92
    struct Case {
        int x;
        int y;
        uint8_t grey;
    };
    // At one pixel a point, the cases fit 4-point squares starting dark at the origin. Columns 0–3
    // are dark, 4–7 light, and 8–9 a dark square cut to two by the 10-point edge. Rows alternate
    // the same way, so (5,5) is dark and (1,5) light. The tolerance of 2 allows for rounding of
    // the greys.
    for (const Case& c : {Case{0, 0, dark}, Case{4, 0, light}, Case{8, 0, dark}, Case{9, 9, dark},
                          Case{5, 5, dark}, Case{1, 5, light}}) {
        EXPECT_NEAR(picture.pixel(c.x, c.y).r, c.grey, 2) << c.x << "," << c.y;
    }
}

TEST_F(ThemeControlsTest, TheBlendAddTileIsStrongerWhenFocusedOrHovered) {
    struct Case {
        bool focused;
        bool hovered;
        const char* opacity;
        bool ring;
    };
    // Focus raises the opacity from 0.45 to 0.7 and adds the tile ring, while hover raises the
    // opacity alone. The opacity is compared as the Opacity node's text property.
    for (const Case& c : {Case{false, false, "0.45", false}, Case{true, false, "0.7", true},
                          Case{false, true, "0.7", false}}) {
        ui::ViewHarness::Options options;
        options.size = Size{40, 40};
        ui::ViewHarness harness(
            ThemePlusTile{.side = 22, .style = ThemePlusTile::Style::blend, .isFocused = c.focused}, options);
        if (c.hovered) {
            harness.hover(Point{20, 20});
        }
        // The update lays out the state the tile starts in, or the one the hover gave it, before
        // the tree is searched.
        harness.update();
        const std::optional<ui::ViewNode> faded = harness.findKind("Opacity");
        ASSERT_TRUE(faded);
        EXPECT_EQ(faded->property("opacity"), c.opacity);
        const std::optional<ui::ViewNode> ring = harness.find<ThemeTileRing>();
        EXPECT_EQ(ring.has_value(), c.ring);
    }
}

}  // namespace theme_controls_test
}  // namespace
}  // namespace ombrix
