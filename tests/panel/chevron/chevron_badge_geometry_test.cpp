/*
 * Tests the free helpers behind the chevron badge with literal inputs. They cover count labels and
 * pill widths, the light-colour check, where the dot sits on its glyph, and how segment widths map
 * to frames and x positions.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "panel/chevron/chevron_badge_geometry.h"

namespace ombrix {
namespace {
namespace chevron_badge_geometry_test {

TEST(ChevronBadgeGeometryTest, CountLabelAndPill) {
    EXPECT_EQ(chevronCountLabel(0), "0");
    EXPECT_EQ(chevronCountLabel(99), "99");
    EXPECT_EQ(chevronCountLabel(100), "99+");
    EXPECT_EQ(chevronCountLabel(-5), "0");
    // Text widths 10 and 14.3 both come out at 28 while 15 gives 29, and a 30-wide symbol wins
    // over a 10-wide text at 30.
    const struct {
        double symbol, text, width;
    } pills[] = {{0, 10, 28}, {0, 14.3, 28}, {0, 15, 29}, {30, 10, 30}};
    for (const auto& p : pills)
        EXPECT_EQ(chevronCountPillSize(p.symbol, p.text), p.width) << p.text;
}

TEST(ChevronBadgeGeometryTest, LightColours) {
    EXPECT_TRUE(isLightColour(1, 1, 1));
    EXPECT_TRUE(isLightColour(1, 1, 0));  // yellow
    EXPECT_FALSE(isLightColour(1, 0, 0));
    EXPECT_FALSE(isLightColour(0, 0, 0));
    EXPECT_FALSE(isLightColour(0.5, 0.5, 0.5));  // linear luminance 0.21
}

TEST(ChevronBadgeGeometryTest, DotPlacement) {
    const Rect bounds(0, 0, 30, 22);
    // The 6 pt dot is centred on a corner of the glyph: the top-right corner (17, 5) gives origin
    // (14, 2), and the bottom-right corner (17, 17) gives (14, 14).
    EXPECT_EQ(badgeDotRect(true, Rect(5, 5, 12, 12), bounds), Rect(14, 2, 6, 6));
    EXPECT_EQ(badgeDotRect(false, Rect(5, 5, 12, 12), bounds), Rect(14, 14, 6, 6));
    // A glyph at the right edge: the dot ends 0.5 pt inside the bounds; at the top likewise.
    EXPECT_EQ(badgeDotRect(true, Rect(18, 0, 12, 12), bounds), Rect(23.5, 0.5, 6, 6));
}

TEST(ChevronBadgeGeometryTest, Segments) {
    const auto frames = segmentFrames({10, 20}, 22);
    ASSERT_EQ(frames.size(), 2u);
    // Segments run right to left: the first, 10 wide, spans x 20 to 30 of the 30 pt total, and the
    // second fills 0 to 20.
    EXPECT_EQ(frames[0], Rect(20, 0, 10, 22));
    EXPECT_EQ(frames[1], Rect(0, 0, 20, 22));
    // x = 20 lands in the first segment and 19.9 in the second, while 30 is past the end, so each
    // range holds its left edge but not its right.
    EXPECT_EQ(segmentIndex({10, 20}, 20), 0u);
    EXPECT_EQ(segmentIndex({10, 20}, 19.9), 1u);
    EXPECT_EQ(segmentIndex({10, 20}, 30), std::nullopt);
    EXPECT_EQ(segmentIndex({}, 0), std::nullopt);
}

}  // namespace chevron_badge_geometry_test
}  // namespace
}  // namespace ombrix
