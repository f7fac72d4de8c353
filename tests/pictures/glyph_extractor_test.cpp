// The glyph extractor's pixel arithmetic on small fixtures, and its refusals in their order.
#include "pictures/glyph_extractor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ombrix {
namespace {
namespace glyph_extractor_test {

using GlyphExtractor::BarTone;
using Px = std::array<uint8_t, 4>;  // premultiplied R, G, B, A

// Pixels here are premultiplied, so fully clear is all zeros.
constexpr Px kClear{0, 0, 0, 0};
constexpr Px kBlack{0, 0, 0, 255};
constexpr Px kWhite{255, 255, 255, 255};
constexpr Px kRed{255, 0, 0, 255};
// Mid grey sits between the black and white pixels the tone counts use; the statistics test
// expects it to look like a template yet give no bar tone.
constexpr Px kMidGrey{128, 128, 128, 255};

// Premultiplied, so the value given is already scaled by alpha: grey(5, 24) is a faint, nearly
// clear pixel.
Px grey(uint8_t v, uint8_t a = 255) {
    return Px{v, v, v, a};
}

// A bitmap from rows of pixels, top row first.
GlyphBitmap bitmapOf(const std::vector<std::vector<Px>>& rows) {
    // The width comes from the first row, so every row must be that long; no rows give a 0 × 0
    // bitmap. Pixels are appended row by row, four bytes each.
    GlyphBitmap b{rows.empty() ? 0 : static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), {}};
    for (const auto& row : rows) {
        for (const Px& p : row) {
            b.pixels.insert(b.pixels.end(), p.begin(), p.end());
        }
    }
    return b;
}

// One row of pixels: `count` of each colour, in order.
GlyphBitmap rowOf(const std::vector<std::pair<int, Px>>& runs) {
    std::vector<Px> row;
    for (const auto& [count, p] : runs) {
        // Each run adds `count` copies of its colour, so {{99, kBlack}, {1, kRed}} is a 100-pixel
        // row.
        row.insert(row.end(), static_cast<std::size_t>(count), p);
    }
    return bitmapOf({row});
}

// A `width` × `height` bitmap of `fill` with `paint` in the rectangle given.
GlyphBitmap canvasOf(int width, int height, Px fill, PixelRect box = {}, Px paint = kBlack) {
    // Rows are indexed [y][x]. The box is not clipped, so it must lie inside the canvas; the
    // default empty box leaves plain fill.
    std::vector<std::vector<Px>> rows(height, std::vector<Px>(width, fill));
    for (int y = box.y; y < box.y + box.height; ++y) {
        for (int x = box.x; x < box.x + box.width; ++x) {
            rows[y][x] = paint;
        }
    }
    return bitmapOf(rows);
}

Image imageOf(const GlyphBitmap& b) {
    // Uses makeImage's default scale and dereferences the result unchecked, so the bitmap must not
    // be empty.
    return *b.makeImage();
}

TEST(GlyphExtractorTest, BarToneIsStoredByItsRawText) {
    // Each tone survives a trip through its raw text.
    for (const BarTone tone : {BarTone::dark, BarTone::light}) {
        EXPECT_EQ(GlyphExtractor::parseBarTone(GlyphExtractor::rawValue(tone)), tone);
    }
    EXPECT_EQ(GlyphExtractor::rawValue(BarTone::dark), "dark");
    // Parsing matches case exactly: "Dark" is not "dark".
    EXPECT_EQ(GlyphExtractor::parseBarTone("Dark"), std::nullopt);
}

TEST(GlyphBitmapTest, DrawingAPicturePremultipliesAndMakingOneDividesTheAlphaOut) {
    const Image straight = *Image::fromPixels(2, 1, {255, 0, 0, 128, 200, 100, 50, 0}).image;
    // Red 255 at straight alpha 128 premultiplies to 128, and the alpha-0 pixel loses its colour
    // entirely.
    const GlyphBitmap bitmap = *GlyphBitmap::fromImage(straight);
    EXPECT_EQ(bitmap, bitmapOf({{Px{128, 0, 0, 128}, kClear}}));
    // Dividing the alpha back out of 128 at alpha 128 restores red 255; the clear pixel stays all
    // zero, and the image reports the scale that was passed in.
    const Image back = *bitmap.makeImage(2);
    EXPECT_EQ(back.pixel(0, 0), (Rgba8{255, 0, 0, 128}));
    EXPECT_EQ(back.pixel(1, 0), (Rgba8{0, 0, 0, 0}));
    EXPECT_EQ(back.scale(), 2);
    // An empty image gives no bitmap, and an empty bitmap gives no image.
    EXPECT_EQ(GlyphBitmap::fromImage(Image()), std::nullopt);
    EXPECT_EQ(GlyphBitmap{}.makeImage(), std::nullopt);
}

TEST(GlyphBitmapTest, CropsClipToTheBitmapAndBoundsCountOnlyAlphaAboveTheThreshold) {
    const GlyphBitmap b = bitmapOf({{grey(1), grey(2), grey(3)}, {grey(4), grey(5, 24), grey(6, 25)}});
    // Cropping {1, 1, 5, 5} on a 3 × 2 bitmap clips to x 1–2 and y 1, which leaves the two lower
    // right pixels. A crop starting at x = 3 lies wholly outside and gives an empty bitmap.
    EXPECT_EQ(b.cropped(PixelRect{1, 1, 5, 5}), bitmapOf({{grey(5, 24), grey(6, 25)}}));
    EXPECT_EQ(b.cropped(PixelRect{3, 0, 2, 2}), GlyphBitmap{});
    // bounds counts alpha strictly above its threshold: a canvas entirely at 24 has none, and only
    // the painted box rises above it.
    EXPECT_EQ(canvasOf(3, 3, grey(0, 24)).bounds(24), std::nullopt);
    EXPECT_EQ(canvasOf(5, 4, kClear, PixelRect{1, 2, 3, 1}).bounds(24), (PixelRect{1, 2, 3, 1}));
}

TEST(GlyphExtractorTest, BorderColourTakesTheUpperMedianWithCornersOncePerEdge) {
    struct Case {
        std::string name;
        GlyphBitmap bitmap;
        std::array<int, 4> border;
    };
    const std::vector<Case> cases = {
        // 12 samples, the four edge middles among them once each: 4 of 12 opaque, so the median is clear
        // (counting each corner once would make it 4 of 8, and opaque).
        {"edge middles of 3 × 3",
         bitmapOf({{kClear, kBlack, kClear}, {kBlack, kBlack, kBlack}, {kClear, kBlack, kClear}}),
         {0, 0, 0, 0}},
        // A one-column bitmap: six samples, three of each pixel; index 3 is the larger.
        {"one column of two", bitmapOf({{grey(10, 10)}, {grey(90, 90)}}), {90, 90, 90, 90}},
        {"channels apart",
         bitmapOf({{Px{1, 9, 5, 255}, Px{3, 7, 5, 255}}, {Px{5, 5, 5, 255}, Px{7, 3, 5, 255}}}),
         {5, 7, 5, 255}},
    };
    // In the 2 × 2 case every pixel lies on two edges, so each channel has eight samples and each
    // value appears twice; red 1, 1, 3, 3, 5, 5, 7, 7 has the upper median 5 and green gives 7, so
    // the medians are taken channel by channel rather than from one pixel.
    for (const Case& c : cases) {
        EXPECT_EQ(GlyphExtractor::borderColor(c.bitmap), c.border) << c.name;
    }
}

// The tolerance is inclusive: 124 − 100 = 24 passes and 125 fails. Alpha counts as a channel, so
// 255 against 230 fails too. An empty bitmap counts as uniform.
TEST(GlyphExtractorTest, UniformMeansEveryChannelWithin24OfTheBorder) {
    EXPECT_TRUE(GlyphExtractor::isUniform(GlyphBitmap{}));
    EXPECT_TRUE(GlyphExtractor::isUniform(canvasOf(3, 3, grey(100), PixelRect{1, 1, 1, 1}, grey(124))));
    EXPECT_FALSE(GlyphExtractor::isUniform(canvasOf(3, 3, grey(100), PixelRect{1, 1, 1, 1}, grey(125))));
    EXPECT_FALSE(GlyphExtractor::isUniform(canvasOf(3, 3, grey(100), PixelRect{1, 1, 1, 1}, grey(100, 230))));
}

TEST(GlyphExtractorTest, BackgroundRemovalKeepsWhatStandsOutOfTheInterpolatedBackdrop) {
    struct Case {
        std::string name;
        GlyphBitmap input;
        GlyphBitmap expected;
    };
    const std::vector<Case> cases = {
        // One column: the backdrop is the left strip's median. d = 25 under the scale 40 keeps 0.625 of
        // the pixel over its backdrop: 125 − 37.5 rounds away from zero to 88, 255 − 95.625 to 159.
        {"one pixel wide", bitmapOf({{grey(100)}, {grey(100)}, {grey(125)}, {grey(100)}, {grey(100)}}),
         bitmapOf({{kClear}, {kClear}, {grey(88, 159)}, {kClear}, {kClear}})},
        // A ramp from 50 (left strip's upper median) to 80: the backdrop at x = 1 is 57.5, rounded to 58.
        // The 90th percentile of the distances (30, 135) is 135, the strength scale: the glyph keeps all
        // of itself, the fainter pixel 88 keeps 88 − (1 − 30/135) × 58 = 42.9 and alpha 56.7.
        {"ramp with a glyph",
         bitmapOf({{grey(40), grey(50), grey(60), grey(70), grey(80)},
                   {grey(40), grey(88), grey(200), grey(70), grey(80)},
                   {grey(40), grey(50), grey(60), grey(70), grey(80)}}),
         bitmapOf({{kClear, kClear, kClear, kClear, kClear},
                   {kClear, grey(43, 57), grey(200), kClear, kClear},
                   {kClear, kClear, kClear, kClear, kClear}})},
        // Every pixel within 24 of its local backdrop, though not of the border's median colour.
        {"ramp alone",
         bitmapOf({{grey(20), grey(40), grey(60), grey(80), grey(100)},
                   {grey(20), grey(40), grey(60), grey(80), grey(100)}}),
         canvasOf(5, 2, kClear)},
    };
    // Outputs are compared exactly, so each rounding step in the expected pixels matters.
    for (const Case& c : cases) {
        EXPECT_EQ(GlyphExtractor::removingBackground(c.input), c.expected) << c.name;
    }
}

TEST(GlyphExtractorTest, GlassHazeIsClearedFromTheEdgesButNotNearTheGlyph) {
    // The haze pixel is faint at alpha 40; kWhite is the strong pixel whose neighbourhood keeps
    // haze.
    const Px haze = grey(30, 40);
    struct Case {
        std::string name;
        GlyphBitmap input;
        GlyphBitmap expected;
    };
    // In the first case the haze at (0, 0), (0, 1), (1, 1) and (8, 0) reaches the edge away from
    // the white pixel and is cleared, while (2, 1), (3, 0) and (3, 1) lie within two pixels of it
    // and stay.
    const std::vector<Case> cases = {
        // Haze at the left reaches the edge and goes; haze within two pixels of the strong pixel stays.
        {"haze left of a glyph",
         bitmapOf({{haze, kClear, kClear, haze, kClear, kClear, kClear, kClear, haze},
                   {haze, haze, haze, haze, kWhite, kClear, kClear, kClear, kClear},
                   {kClear, kClear, kClear, kClear, kClear, kClear, kClear, kClear, kClear}}),
         bitmapOf({{kClear, kClear, kClear, haze, kClear, kClear, kClear, kClear, kClear},
                   {kClear, kClear, haze, haze, kWhite, kClear, kClear, kClear, kClear},
                   {kClear, kClear, kClear, kClear, kClear, kClear, kClear, kClear, kClear}})},
        // Between two strong pixels, inside the core box and out of the seeds' reach: kept.
        {"haze between two glyph parts",
         bitmapOf({{kWhite, kClear, kClear, kClear, haze, kClear, kClear, kClear, kWhite}}),
         bitmapOf({{kWhite, kClear, kClear, kClear, haze, kClear, kClear, kClear, kWhite}})},
        {"no strong pixel", bitmapOf({{haze, grey(90, 95), haze}}), bitmapOf({{haze, grey(90, 95), haze}})},
    };
    // Without a strong pixel the input comes back unchanged.
    for (const Case& c : cases) {
        EXPECT_EQ(GlyphExtractor::removingGlassHaze(c.input), c.expected) << c.name;
    }
}

TEST(GlyphExtractorTest, PixelStatisticsCountTheirSharesExactly) {
    // Half-transparent red, premultiplied: visible but not opaque, which is the kind of pixel the
    // fringe cases use.
    const Px halfRed{128, 0, 0, 128};
    struct Case {
        std::string name;
        GlyphBitmap bitmap;
        bool fringe;
        bool looksTemplate;
        std::optional<BarTone> tone;
    };
    // The template cases set the limits: one coloured pixel in 100 still looks like a template and
    // two do not; three visible pixels are too few for a template or a tone and four are enough;
    // 90 of 100 dark passes and 89 fails.
    const std::vector<Case> cases = {
        {"one coloured pixel in 100", rowOf({{99, kBlack}, {1, kRed}}), false, true, BarTone::light},
        {"two coloured pixels in 100", rowOf({{98, kBlack}, {2, kRed}}), false, false, BarTone::light},
        {"three visible pixels", rowOf({{3, kBlack}, {5, kClear}}), false, false, std::nullopt},
        {"four visible white", rowOf({{4, kWhite}}), false, true, BarTone::dark},
        {"nine in ten dark", rowOf({{90, kBlack}, {10, kWhite}}), false, true, std::nullopt},
        {"fewer than nine in ten", rowOf({{89, kBlack}, {11, kWhite}}), false, false, std::nullopt},
        {"light not 1.25 × dark", rowOf({{1, kWhite}, {4, kBlack}}), false, false, std::nullopt},
        {"light with coloured", rowOf({{4, kWhite}, {1, kRed}}), false, false, BarTone::dark},
        {"one light in 20", rowOf({{19, kBlack}, {1, kWhite}}), false, true, BarTone::light},
        {"two light in 20", rowOf({{18, kBlack}, {2, kWhite}}), false, true, std::nullopt},
        {"mid grey", rowOf({{4, kMidGrey}}), false, true, std::nullopt},
        // Colour only in half-transparent pixels, one in 20 visible: the glass's fringe.
        {"fringe at 5 %", rowOf({{19, kWhite}, {1, halfRed}}), true, false, BarTone::dark},
        {"fringe under 5 %", rowOf({{20, kWhite}, {1, halfRed}}), false, false, BarTone::dark},
        {"one opaque coloured pixel", rowOf({{19, kWhite}, {1, halfRed}, {1, kRed}}), false, false,
         BarTone::dark},
        {"nothing visible", rowOf({{4, grey(50, 95)}}), false, false, std::nullopt},
    };
    // For tones, mostly black ink gives light and mostly white gives dark; one white in 20 still
    // gives light, two give none, and mid grey gives none. A fringe needs half-transparent colour
    // to be at least 1 in 20 visible pixels (1 in 21 is too few) and no opaque coloured pixel at
    // all.
    for (const Case& c : cases) {
        EXPECT_EQ(GlyphExtractor::hasColorFringe(c.bitmap), c.fringe) << c.name;
        EXPECT_EQ(GlyphExtractor::looksLikeTemplate(c.bitmap), c.looksTemplate) << c.name;
        EXPECT_EQ(GlyphExtractor::barTone(c.bitmap), c.tone) << c.name;
    }
    // Coverage is the share of pixels with alpha above 24: 3 of 4 here, and 0 for an empty bitmap.
    EXPECT_EQ(GlyphExtractor::coverage(rowOf({{3, grey(0, 25)}, {1, grey(0, 24)}})), 0.75);
    EXPECT_EQ(GlyphExtractor::coverage(GlyphBitmap{}), 0);
    // The template mask keeps alpha and zeroes the colour.
    EXPECT_EQ(GlyphExtractor::templateMask(rowOf({{1, Px{9, 8, 7, 200}}})), rowOf({{1, Px{0, 0, 0, 200}}}));
}

TEST(GlyphExtractorTest, ExtractionRefusesInItsOrderAndCutsWhatItAccepts) {
    const Rect tenByTen(0, 0, 10, 10);
    // A 4 × 4 black square at (3, 3) on a clear 10 × 10 tile, shared by the geometry cases.
    const Image blackSquare = imageOf(canvasOf(10, 10, kClear, PixelRect{3, 3, 4, 4}));
    struct Case {
        std::string name;
        Image image;
        bool underGlass;
        Rect itemFrame;
        Rect imageFrame;
        double scale;
        // none: refused
        std::optional<GlyphExtractor::Glyph> expected;
    };
    // Only the metadata is compared, so the expected image is left empty; the returned image is
    // checked against bounds instead.
    auto glyph = [](bool isTemplate, std::optional<BarTone> tone, int tileWidth, PixelRect bounds) {
        return GlyphExtractor::Glyph{Image(), isTemplate, tone, tileWidth, bounds};
    };
    // Offset frames: the item starts 1 pt right of the image, so at scale 2 the cut begins 2 px in
    // and is 16 px wide, which moves the box from x 5 to 3. Exactly half inside: an item at 5–15
    // over an image at 0–10 keeps 5 px, and the square's columns 5–6 become 0–1. An item 5.5 pt
    // outside is refused.
    const std::vector<Case> cases = {
        {"whole tile", blackSquare, false, tenByTen, tenByTen, 1, glyph(true, {}, 10, {3, 3, 4, 4})},
        {"offset frames at scale 2", imageOf(canvasOf(20, 20, kClear, PixelRect{5, 4, 8, 2})), false,
         Rect(101, 0, 8, 10), Rect(100, 0, 10, 10), 2, glyph(true, {}, 16, {3, 4, 8, 2})},
        {"exactly half inside", blackSquare, false, Rect(5, 0, 10, 10), tenByTen, 1,
         glyph(true, {}, 5, {0, 3, 2, 4})},
        {"more than half outside", blackSquare, false, Rect(5.5, 0, 10, 10), tenByTen, 1, std::nullopt},
        {"half outside vertically, more", blackSquare, false, Rect(0, -5.5, 10, 10), tenByTen, 1,
         std::nullopt},
        {"outside", blackSquare, false, Rect(20, 0, 10, 10), tenByTen, 1, std::nullopt},
        {"scale 0", blackSquare, false, tenByTen, tenByTen, 0, std::nullopt},
        {"null item frame", blackSquare, false, Rect::null(), tenByTen, 1, std::nullopt},
        {"item without width", blackSquare, false, Rect(0, 0, 0, 10), tenByTen, 1, std::nullopt},
        {"null image frame", blackSquare, false, tenByTen, Rect::null(), 1, std::nullopt},
        {"transparent", imageOf(canvasOf(10, 10, kClear)), false, tenByTen, tenByTen, 1, std::nullopt},
        {"evenly highlighted", imageOf(canvasOf(10, 10, grey(0, 60))), false, tenByTen, tenByTen, 1,
         std::nullopt},
        {"backdrop ramp only",
         imageOf(bitmapOf(std::vector<std::vector<Px>>(
             4, {grey(20), grey(40), grey(60), grey(80), grey(100), grey(120), grey(140), grey(160)}))),
         false, Rect(0, 0, 8, 4), Rect(0, 0, 8, 4), 1, std::nullopt},
        {"half covered", imageOf(canvasOf(10, 10, kClear, PixelRect{2, 0, 5, 10})), false, tenByTen, tenByTen,
         1, glyph(true, {}, 10, {2, 0, 5, 10})},
        {"more than half covered", imageOf(canvasOf(10, 10, kClear, PixelRect{2, 0, 6, 10})), false, tenByTen,
         tenByTen, 1, std::nullopt},
        {"3 × 3 at scale 1", imageOf(canvasOf(10, 10, kClear, PixelRect{3, 3, 3, 3})), false, tenByTen,
         tenByTen, 1, std::nullopt},
        {"4 × 1 at scale 1", imageOf(canvasOf(10, 10, kClear, PixelRect{3, 3, 4, 1})), false, tenByTen,
         tenByTen, 1, glyph(true, {}, 10, {3, 3, 4, 1})},
        {"7 × 7 at scale 2", imageOf(canvasOf(20, 20, kClear, PixelRect{3, 3, 7, 7})), false, tenByTen,
         tenByTen, 2, std::nullopt},
        {"1 × 8 at scale 2", imageOf(canvasOf(20, 20, kClear, PixelRect{3, 3, 1, 8})), false, tenByTen,
         tenByTen, 2, glyph(true, {}, 20, {3, 3, 1, 8})},
        {"dark glyph on a light bar", imageOf(canvasOf(10, 10, grey(230), PixelRect{3, 3, 4, 4})), true,
         tenByTen, tenByTen, 1, glyph(true, {}, 10, {3, 3, 4, 4})},
        {"light glyph on a dark bar", imageOf(canvasOf(10, 10, grey(30), PixelRect{3, 3, 4, 4}, kWhite)),
         true, tenByTen, tenByTen, 1, glyph(true, {}, 10, {3, 3, 4, 4})},
        {"coloured glyph", imageOf(canvasOf(10, 10, kClear, PixelRect{3, 3, 4, 4}, Px{255, 200, 0, 255})),
         true, tenByTen, tenByTen, 1, glyph(false, std::nullopt, 10, {3, 3, 4, 4})},
        {"white glyph with a red dot",
         imageOf(bitmapOf({{kClear, kClear, kClear, kClear, kClear, kClear},
                           {kClear, kWhite, kWhite, kWhite, kRed, kClear},
                           {kClear, kClear, kClear, kClear, kClear, kClear}})),
         false, Rect(0, 0, 6, 3), Rect(0, 0, 6, 3), 1, glyph(false, BarTone::dark, 6, {1, 1, 4, 1})},
        {"fringed under glass",
         imageOf(bitmapOf({{kClear, kClear, kClear, kClear, kClear, kClear},
                           {kClear, kWhite, kWhite, kWhite, Px{128, 0, 0, 128}, kClear},
                           {kClear, kClear, kClear, kClear, kClear, kClear}})),
         true, Rect(0, 0, 6, 3), Rect(0, 0, 6, 3), 1, std::nullopt},
        {"fringed, but not under glass",
         imageOf(bitmapOf({{kClear, kClear, kClear, kClear, kClear, kClear},
                           {kClear, kWhite, kWhite, kWhite, Px{128, 0, 0, 128}, kClear},
                           {kClear, kClear, kClear, kClear, kClear, kClear}})),
         false, Rect(0, 0, 6, 3), Rect(0, 0, 6, 3), 1, glyph(false, BarTone::dark, 6, {1, 1, 4, 1})},
        {"fringe beside an opaque coloured pixel",
         imageOf(bitmapOf({{kClear, kClear, kClear, kClear, kClear, kClear, kClear},
                           {kClear, kWhite, kWhite, kWhite, Px{128, 0, 0, 128}, kRed, kClear},
                           {kClear, kClear, kClear, kClear, kClear, kClear, kClear}})),
         true, Rect(0, 0, 7, 3), Rect(0, 0, 7, 3), 1, glyph(false, BarTone::dark, 7, {1, 1, 5, 1})},
    };
    // The cases accept a glyph covering half the tile's columns but not six of ten. They refuse 3
    // × 3 at scale 1 and 7 × 7 at scale 2 yet accept 4 × 1 and 1 × 8, so a longer side of 4 pt is
    // enough. Under glass a fringe is refused unless an opaque coloured pixel is also present.
    for (const Case& c : cases) {
        const auto got = GlyphExtractor::extract(c.image, c.underGlass, c.itemFrame, c.imageFrame, c.scale);
        // ASSERT ends the whole test on a mismatch, because the lines below dereference both
        // optionals.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (!got) {
            continue;
        }
        EXPECT_EQ(got->isTemplate, c.expected->isTemplate) << c.name;
        EXPECT_EQ(got->barTone, c.expected->barTone) << c.name;
        EXPECT_EQ(got->tileWidth, c.expected->tileWidth) << c.name;
        EXPECT_EQ(got->bounds, c.expected->bounds) << c.name;
        // The returned image is cut to the glyph's bounds, at the scale passed in.
        EXPECT_EQ(got->image.width(), c.expected->bounds.width) << c.name;
        EXPECT_EQ(got->image.height(), c.expected->bounds.height) << c.name;
        EXPECT_EQ(got->image.scale(), c.scale) << c.name;
    }
}

// White ink on an opaque grey-30 bar comes out as opaque black, because a template keeps alpha and
// drops colour. The bar is removed, so the cut is the 4 × 1 glyph and x runs over its four pixels.
TEST(GlyphExtractorTest, ATemplateGlyphKeepsOnlyItsShape) {
    // A white glyph on a dark opaque bar.
    const Image picture = imageOf(bitmapOf({{grey(30), grey(30), grey(30), grey(30), grey(30), grey(30)},
                                            {grey(30), kWhite, kWhite, kWhite, kWhite, grey(30)},
                                            {grey(30), grey(30), grey(30), grey(30), grey(30), grey(30)}}));
    const auto glyph = GlyphExtractor::extract(picture, true, Rect(0, 0, 6, 3), Rect(0, 0, 6, 3), 1);
    ASSERT_TRUE(glyph);
    EXPECT_TRUE(glyph->isTemplate);
    EXPECT_EQ(glyph->barTone, std::nullopt);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(glyph->image.pixel(x, 0), (Rgba8{0, 0, 0, 255})) << x;
    }
}

}  // namespace glyph_extractor_test
}  // namespace
}  // namespace ombrix
