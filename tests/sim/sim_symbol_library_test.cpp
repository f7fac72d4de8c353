/*
 * Checks the simulated symbol library: which symbol names exist on each release, the natural size
 * a symbol takes for a point size and weight, and the images drawn for a given box, scale and
 * tint. The inkedPixels helper counts pixels with nonzero alpha, and the tests use that count as
 * proof that something was drawn. Missing names and invalid sizes or scales must give no value at
 * all.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_symbol_library_test {

using testing::WorldBuilder;

class SimSymbolLibraryTest : public testing::WorldTest {};

// Counts every pixel with nonzero alpha. It walks pixel coordinates, so a scale-2 image is counted
// at twice the point size in each direction.
int inkedPixels(const Image& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixel(x, y).a != 0 ? 1 : 0;
        }
    }
    return count;
}

TEST_F(SimSymbolLibraryTest, AKnownNameDrawsInTheTintAtTheAskedSize) {
    auto symbols = build(WorldBuilder().version(15, 4))->platform().symbols;
    const SymbolTint tint{Rgba8{10, 132, 255, 255}};
    // A 13x13 pt box at scale 2 gives a 26x26 pixel image.
    const std::optional<Image> image = symbols->image("chevron.down", {}, Size{13, 13}, 2, tint);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width(), 26);
    EXPECT_EQ(image->height(), 26);
    EXPECT_EQ(image->scale(), 2);
    EXPECT_GT(inkedPixels(*image), 0);
    bool tinted = false;
    for (int y = 0; y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x) {
            // Only fully opaque pixels are compared with the tint, and partly transparent ones are
            // skipped. One opaque pixel that equals tint.primary is enough to pass.
            if (image->pixel(x, y).a == 255) {
                tinted = tinted || image->pixel(x, y) == tint.primary;
            }
        }
    }
    EXPECT_TRUE(tinted);
    // A box wider than tall keeps the symbol square, in the middle.
    const std::optional<Image> wide = symbols->image("wifi", {}, Size{30, 10}, 1, tint);
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->width(), 30);
    // In a 30x10 box at scale 1 the symbol is 10 px square and centred, spanning x 10 to 20.
    // Column 0 at row 5 therefore stays empty.
    EXPECT_EQ(wide->pixel(0, 5).a, 0);
    EXPECT_GT(inkedPixels(*wide), 0);
}

TEST_F(SimSymbolLibraryTest, AbsentNamesAndBadSizesGiveNothing) {
    struct Case {
        int major;
        const char* name;
        bool present;
    };
    const Case cases[] = {
        {15, "wifi", true},
        {15, "no.such.symbol", false},
        {15, "lightbulb.fill", false},  // a later release's symbol
        {26, "lightbulb.fill", true},
        {15, "photo", true},  // a curated symbol a person may pick
        {15, "trophy", true},
        {15, "face.smiling", true},
        // The onboarding pages' and the pop-up buttons' symbols.
        {15, "accessibility", true},
        {15, "rectangle.dashed.badge.record", true},
        {15, "hand.point.up.left", true},
        {15, "chevron.up.chevron.down", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(c.major));
        // Builds a new world for each case because the set of available symbols depends on the
        // release.
        auto symbols = build(WorldBuilder().version(c.major))->platform().symbols;
        EXPECT_EQ(symbols->hasSymbol(c.name), c.present);
        // hasSymbol, naturalSize and image must agree on whether a name exists.
        EXPECT_EQ(symbols->naturalSize(c.name, {}).has_value(), c.present);
        EXPECT_EQ(symbols->image(c.name, {}, Size{16, 16}, 1, {}).has_value(), c.present);
    }
    auto symbols = build()->platform().symbols;
    // A zero point size, a zero box width and a negative scale each yield no value rather than an
    // empty image.
    EXPECT_FALSE(symbols->naturalSize("wifi", {.pointSize = 0}).has_value());
    EXPECT_FALSE(symbols->image("wifi", {}, Size{0, 16}, 1, {}).has_value());
    EXPECT_FALSE(symbols->image("wifi", {}, Size{16, 16}, -1, {}).has_value());
}

TEST_F(SimSymbolLibraryTest, SomeSymbolsTakeABoxThatIsNotSquare) {
    auto symbols = build()->platform().symbols;
    // At 20 pt, rectangle.split.2x1 is 1.5 times as wide as it is tall, pin is narrower than it is
    // tall, and photo is square.
    EXPECT_EQ(*symbols->naturalSize("rectangle.split.2x1", {.pointSize = 20}), (Size{30, 20}));
    EXPECT_EQ(*symbols->naturalSize("pin", {.pointSize = 20}), (Size{15, 18}));
    EXPECT_EQ(*symbols->naturalSize("photo", {.pointSize = 20}), (Size{20, 20}));
}

TEST_F(SimSymbolLibraryTest, NaturalSizeScalesWithPointSizeAndGrowsWithWeight) {
    auto symbols = build()->platform().symbols;
    const Size small = *symbols->naturalSize("plus", {.pointSize = 10});
    const Size large = *symbols->naturalSize("plus", {.pointSize = 20});
    // Doubling the point size from 10 to 20 doubles both dimensions exactly.
    EXPECT_DOUBLE_EQ(large.width, 2 * small.width);
    EXPECT_DOUBLE_EQ(large.height, 2 * small.height);
    // Bold widens plus but leaves its height unchanged.
    const Size bold = *symbols->naturalSize("plus", {.pointSize = 10, .weight = SymbolWeight::bold});
    EXPECT_GT(bold.width, small.width);
    EXPECT_DOUBLE_EQ(bold.height, small.height);
}

}  // namespace sim_symbol_library_test
}  // namespace
}  // namespace ombrix
