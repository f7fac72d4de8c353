/*
 * Checks makeChevronCountImage, which turns a chevron badge into a pill picture 16 points high and
 * sized to its count label. A fixed-advance text measurer keeps the label widths predictable. Only
 * the count kinds give a picture; none, dot and app-icon badges give no value. The tests read
 * pixels from the result to check the pill's fill and the label's colour against an optional tint.
 * In the template form the pill is black and its digits are left transparent. A last test calls
 * drawChevronCountPill directly without a canvas.
 */
#include <gtest/gtest.h>

#include <functional>

#include "panel/chevron/chevron_count_image.h"
#include "render/fixed_advance_text_measurer.h"

namespace ombrix {
namespace {
namespace chevron_count_image_test {

// Each digit 4.8 pt wide at 8 pt: "99" is 9.6 wide, "99+" 14.4.
const render::FixedAdvanceTextMeasurer kMeasurer;

// Each case expects a width only when a picture should exist, and every picture is 16 high. Labels
// up to "99", and the negative count, give 16: for "99", 9.6 + 5.8 rounds to 15, yet 16 is
// expected, so the pill is never narrower than its height. Counts from 100 up, including 5000, are
// drawn as "99+" and give 20.
TEST(ChevronCountImageTest, SizeFollowsTheLabel) {
    struct Case {
        ChevronBadge badge;
        std::optional<double> width;
        bool isTemplate = false;
    };
    const Case cases[] = {
        {ChevronBadge::none(), std::nullopt},
        {ChevronBadge::dot(), std::nullopt},
        {ChevronBadge::appIcon("com.example"), std::nullopt},
        {ChevronBadge::ofCount(-4), 16},
        {ChevronBadge::ofCount(99), 16},
        {ChevronBadge::ofTemplateCount(7), 16, true},
        // round(14.4 + 5.8) = 20 for "99+".
        {ChevronBadge::ofCount(100), 20},
        {ChevronBadge::ofTemplateCount(5000), 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.badge.count);
        std::optional<ChevronPicture> picture = makeChevronCountImage(c.badge, std::nullopt, kMeasurer);
        // The optional width also says whether a picture is expected, so the kinds without a count
        // are checked to return nothing.
        ASSERT_EQ(picture.has_value(), c.width.has_value());
        if (picture) {
            EXPECT_DOUBLE_EQ(picture->image.pointWidth(), *c.width);
            EXPECT_DOUBLE_EQ(picture->image.pointHeight(), 16);
            // Only the badges made by ofTemplateCount come back flagged as template pictures.
            EXPECT_EQ(picture->isTemplate, c.isTemplate);
        }
    }
}

TEST(ChevronCountImageTest, PillColours) {
    // The pill is filled with the tint (system red without one) or black for the template form.
    std::optional<ChevronPicture> red =
        makeChevronCountImage(ChevronBadge::ofCount(1), std::nullopt, kMeasurer);
    ASSERT_TRUE(red);
    // Samples row 1 at the horizontal middle, along the pill's straight top edge and away from the
    // label in the middle band.
    const Rgba8 edge = red->image.pixel(red->image.width() / 2, 1);
    EXPECT_EQ(edge.r, 255);
    // System red is checked loosely, as full red with little green, rather than as an exact value.
    EXPECT_LT(edge.g, 80);

    const RGBAColor blue{0, 0, 1, 1};
    std::optional<ChevronPicture> tinted = makeChevronCountImage(ChevronBadge::ofCount(1), blue, kMeasurer);
    ASSERT_TRUE(tinted);
    // A pure blue tint comes back as exact opaque blue, so the tint's colour reaches the fill
    // unchanged.
    EXPECT_EQ(tinted->image.pixel(tinted->image.width() / 2, 1), (Rgba8{0, 0, 255, 255}));
}

TEST(ChevronCountImageTest, LabelColourFollowsTheTint) {
    // Looks for the label's colour in the pill's middle band, away from its rounded ends.
    struct Case {
        const char* name;
        ChevronBadge badge;
        std::optional<RGBAColor> tint;
        std::function<bool(Rgba8)> isLabel;
    };
    // The white and yellow tints expect black digits, and the dark and missing tints expect white
    // ones, so the label contrasts with its fill.
    auto white = [](Rgba8 p) { return p.a == 255 && p.r > 200 && p.g > 200 && p.b > 200; };
    auto black = [](Rgba8 p) { return p.a == 255 && p.r < 60 && p.g < 60 && p.b < 60; };
    // Template digits count as found when the pixel is nearly transparent, meaning they are cut
    // out of the pill.
    auto clear = [](Rgba8 p) { return p.a < 60; };
    const Case cases[] = {
        {"dark tint: white digits", ChevronBadge::ofCount(8), RGBAColor{0.1, 0.1, 0.5, 1}, white},
        {"yellow: black digits", ChevronBadge::ofCount(8), RGBAColor{1, 1, 0, 1}, black},
        {"white: black digits", ChevronBadge::ofCount(8), RGBAColor{1, 1, 1, 1}, black},
        {"no tint: white digits", ChevronBadge::ofCount(8), std::nullopt, white},
        {"template: digits cut out", ChevronBadge::ofTemplateCount(8), std::nullopt, clear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ChevronPicture> picture = makeChevronCountImage(c.badge, c.tint, kMeasurer);
        ASSERT_TRUE(picture);
        const Image& image = picture->image;
        bool found = false;
        // Scans the middle half in both directions and stops at the first pixel the case's
        // predicate accepts.
        for (int y = image.height() / 4; y < image.height() * 3 / 4 && !found; ++y) {
            for (int x = image.width() / 4; x < image.width() * 3 / 4 && !found; ++x) {
                found = c.isLabel(image.pixel(x, y));
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST(ChevronCountImageTest, DrawingWithoutACanvasDrawsNothing) {
    // With no canvas the call returns false rather than drawing.
    EXPECT_FALSE(drawChevronCountPill(nullptr, Rect(0, 0, 16, 16), ChevronBadge::Kind::count, std::nullopt,
                                      "1", kMeasurer));
}

}  // namespace chevron_count_image_test
}  // namespace
}  // namespace ombrix
