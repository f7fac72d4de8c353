/*
 * Tests FreeformField, which turns a list of coloured points into colours: radialColor weighs
 * every point by distance and alpha, linearColor ramps between points projected on an axis, pixels
 * samples the cell centres of a square into premultiplied RGBA bytes over an optional base colour
 * and a strength, and image wraps such bytes as a straight-alpha Image. Most checks are tables of
 * cases run through one loop, with expectColour allowing 1e-9 per channel and naming the case that
 * failed.
 */
#include "themes/freeform_field.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace freeform_field_test {

using PanelTheme::BlendSpread;

constexpr RGBAColor kRed{1, 0, 0, 1};
constexpr RGBAColor kBlue{0, 0, 1, 1};

// The colour a Blend has at one place.
struct PlaceCase {
    // Used in the failure message to identify the case.
    const char* name;
    std::vector<FreeformPoint> points;
    double x, y;
    RGBAColor expected;
};

// Compares channel by channel within 1e-9, since the blended values come from divisions and are
// not exact.
void expectColour(const RGBAColor& actual, const RGBAColor& expected, const char* name) {
    EXPECT_NEAR(actual.red, expected.red, 1e-9) << name;
    EXPECT_NEAR(actual.green, expected.green, 1e-9) << name;
    EXPECT_NEAR(actual.blue, expected.blue, 1e-9) << name;
    EXPECT_NEAR(actual.alpha, expected.alpha, 1e-9) << name;
}

TEST(FreeformFieldTest, RadialColourWeighsPointsByDistanceAndAlpha) {
    const RGBAColor halfGreen{0, 1, 0, 0.5};
    const std::vector<FreeformPoint> redAndBlue{{kRed, 0.5, 0.5}, {kBlue, 1, 0.5}};
    // On the red point its weight is 400 against about 3.96 for blue half a square away.
    const double red = 400;
    // The weights are 1 / (d² + 0.0025): at distance 0 red gets 1 / 0.0025 = 400, and blue at
    // distance 0.5 gets 1 / 0.2525.
    const double blue = 1 / (0.25 + 0.0025);
    // With no points, or only points of alpha 0, the result is transparent black; in the last case
    // both points lie 0.25 away and weigh the same, so red is the only colour and the alpha is the
    // mean, 0.5.
    const PlaceCase cases[] = {
        {"no points", {}, 0.3, 0.3, {0, 0, 0, 0}},
        {"one point, anywhere", {{halfGreen, 0.1, 0.9}}, 0.8, 0.2, halfGreen},
        {"all alphas 0", {{{1, 0, 0, 0}, 0.2, 0.2}, {{0, 1, 0, 0}, 0.8, 0.8}}, 0.5, 0.5, {0, 0, 0, 0}},
        {"on a point", redAndBlue, 0.5, 0.5, {red / (red + blue), 0, blue / (red + blue), 1}},
        {"a clear point lends no colour but thins the alpha",
         {{kRed, 0.25, 0.5}, {{0, 0, 1, 0}, 0.75, 0.5}},
         0.5,
         0.5,
         {1, 0, 0, 0.5}},
    };
    for (const PlaceCase& c : cases) {
        expectColour(FreeformField::radialColor(c.points, c.x, c.y), c.expected, c.name);
    }
}

TEST(FreeformFieldTest, LinearColourRampsAlongTheAxisAndHoldsItsEnds) {
    const RGBAColor clearBlue{0, 0, 1, 0};
    const RGBAColor green{0, 1, 0, 1};
    const RGBAColor yellow{1, 1, 0, 1};
    // Two points share the position 0.5 on the axis from (0, 0) to (1, 0): a hard edge there.
    const std::vector<FreeformPoint> edge{{kRed, 0, 0}, {kBlue, 1, 0}, {green, 0.5, 0}, {yellow, 0.5, 0.2}};
    // Along the axis from (0, 0) to (1, 0), 0.25 lies halfway from red to green, giving (0.5, 0.5,
    // 0), and 0.75 halfway from yellow to blue, giving (0.5, 0.5, 0.5); with all points at one
    // place, alphas 1, 0.5 and 0 weigh red 2/3 and blue 1/3, and the alpha is (1 + 0.5 + 0) / 3.
    const PlaceCase cases[] = {
        {"one point", {{green, 0.2, 0.2}}, 0.9, 0.9, green},
        {"midway", {{kRed, 0, 0.5}, {kBlue, 1, 0.5}}, 0.5, 0.1, {0.5, 0, 0.5, 1}},
        {"before the first stop", {{kRed, 0.25, 0.5}, {kBlue, 0.75, 0.5}}, 0.1, 0.5, kRed},
        {"beyond the last stop", {{kRed, 0.25, 0.5}, {kBlue, 0.75, 0.5}}, 0.9, 0.5, kBlue},
        {"opaque red to clear blue", {{kRed, 0, 0}, {clearBlue, 1, 0}}, 0.5, 0, {1, 0, 0, 0.5}},
        {"the edge itself takes the earlier stop", edge, 0.5, 0.3, green},
        {"before the edge mixes toward the earlier stop", edge, 0.25, 0, {0.5, 0.5, 0, 1}},
        {"after the edge mixes away from the later stop", edge, 0.75, 0, {0.5, 0.5, 0.5, 1}},
        {"points at one place: alpha-weighted mean at the mean alpha",
         {{kRed, 0.4, 0.4}, {{0, 0, 1, 0.5}, 0.4, 0.4}, {{0, 1, 0, 0}, 0.4, 0.4}},
         0.9,
         0.1,
         {2.0 / 3, 0, 1.0 / 3, 0.5}},
    };
    for (const PlaceCase& c : cases) {
        expectColour(FreeformField::linearColor(c.points, c.x, c.y), c.expected, c.name);
    }
    // With both alphas 0 no colour weighs anything, and the first colour is returned.
    expectColour(FreeformField::mix({1, 0, 0, 0}, {0, 0, 1, 0}, 0.5), {1, 0, 0, 0}, "two clear colours");
}

// Bytes are row-major with four per pixel, so pixel (column, row) starts at (row × side + column)
// × 4; a copy of those four bytes is returned.
std::vector<uint8_t> pixelAt(const std::vector<uint8_t>& bytes, int side, int column, int row) {
    const auto offset = static_cast<std::size_t>((row * side + column) * 4);
    return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
            bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4)};
}

TEST(FreeformFieldTest, PixelsArePremultipliedSamplesOfCellCentres) {
    const RGBAColor base{0.2, 0.4, 0.6, 0.1};
    const std::vector<FreeformPoint> halfRed{{{1, 0, 0, 0.5}, 0.5, 0.5}};
    struct Case {
        const char* name;
        std::vector<FreeformPoint> points;
        std::optional<RGBAColor> base;
        double strength;
        std::vector<uint8_t> everyPixel;
    };
    // The base shows at full byte alpha with its 0.1 ignored, e.g. 0.2 × 255 = 51; half-opaque red
    // over it gives red 0.5 + 0.5 × 0.2 = 0.6 → 153, green 0.5 × 0.4 → 51 and blue 0.5 × 0.6 = 0.3
    // → 76.5 → 77.
    const Case cases[] = {
        {"empty", {}, std::nullopt, 1, {0, 0, 0, 0}},
        {"empty over a base", {}, base, 1, {51, 102, 153, 255}},
        {"strength 0", halfRed, std::nullopt, 0, {0, 0, 0, 0}},
        {"strength 0 over a base", halfRed, base, 0, {51, 102, 153, 255}},
        // Coverage 0.5: 127.5 rounds to 128.
        {"one translucent point", halfRed, std::nullopt, 1, {128, 0, 0, 128}},
        {"one translucent point over a base", halfRed, base, 1, {153, 51, 77, 255}},
        // Colours outside a byte's range are held at its ends.
        {"out of range", {{{2, -1, 0.5, 1}, 0.5, 0.5}}, std::nullopt, 3, {255, 0, 255, 255}},
    };
    // With at most one point the radial colour is the same everywhere, so every pixel of the 4 × 4
    // grid must equal the case's single expected value.
    constexpr int kSide = 4;
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes =
            FreeformField::pixels(c.points, BlendSpread::radial, kSide, c.base, c.strength);
        ASSERT_EQ(bytes.size(), 4u * kSide * kSide) << c.name;
        for (int i = 0; i < kSide * kSide; ++i) {
            EXPECT_EQ(pixelAt(bytes, kSide, i % kSide, i / kSide), c.everyPixel) << c.name << " pixel " << i;
        }
    }

    // A red-to-blue ramp from the left edge to the right: the first column samples x = 0.5 / 2, the
    // last 1 - 0.5 / 2, never the edges themselves.
    const std::vector<uint8_t> ramp =
        FreeformField::pixels({{kRed, 0, 0.5}, {kBlue, 1, 0.5}}, BlendSpread::linear, 2, std::nullopt, 1);
    // At x = 0.25 red is 0.75 × 255 = 191.25 → 191 and blue 0.25 × 255 = 63.75 → 64; the second
    // column mirrors this.
    EXPECT_EQ(pixelAt(ramp, 2, 0, 0), (std::vector<uint8_t>{191, 0, 64, 255}));
    EXPECT_EQ(pixelAt(ramp, 2, 1, 1), (std::vector<uint8_t>{64, 0, 191, 255}));
}

TEST(FreeformFieldTest, AnImageKeepsTheBitmapsSizeWithStraightAlpha) {
    const std::vector<uint8_t> bytes = FreeformField::pixels(
        {{{1, 0, 0, 0.5}, 0.5, 0.5}}, BlendSpread::radial, FreeformField::kSide, std::nullopt, 1);
    const std::optional<Image> image = FreeformField::image(bytes, FreeformField::kSide);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), FreeformField::kSide);
    // The premultiplied bytes 128, 0, 0, 128 come back with red restored to 255.
    EXPECT_EQ(image->pixel(3, 5), (Rgba8{255, 0, 0, 128}));
    // A side that does not match the byte count gives no image.
    EXPECT_FALSE(FreeformField::image(bytes, FreeformField::kSide + 1));
}

}  // namespace freeform_field_test
}  // namespace
}  // namespace ombrix
