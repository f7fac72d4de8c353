/*
 * Tests the pixels that Canvas draws: point-to-pixel scaling, transforms, clips, blend modes,
 * gradients, strokes, shadows, transparency layers, blur, reset and copying pixels out. The
 * helpers at the top build blank or filled images and find the bounding box of inked pixels, and
 * most tests compare exact pixels against those. Each canvas here is built either over an Image or
 * from a size and scale, and it hands back its pixels through image(). The text tests draw with
 * the system's fonts and check against the Qt text measurer; three of them call initialize first,
 * and one of those draws text on another thread.
 */
#include "render/canvas.h"

#include <cmath>
#include <limits>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "render/qt_text_measurer.h"
#include "render/render_setup.h"

namespace ombrix::render {
namespace {
namespace canvas_test {

Image blank(int width, int height, double scale = 1) {
    // If creation fails, the EXPECT marks the test as failed and a default Image comes back, so
    // the test goes on against the empty image.
    ImageResult made = Image::create(width, height, scale);
    EXPECT_TRUE(made.ok()) << made.error;
    return made.ok() ? *made.image : Image();
}

Image filled(int width, int height, Rgba8 colour, double scale = 1) {
    Image image = blank(width, height, scale);
    image.fill(colour);
    return image;
}

// The smallest pixel rectangle holding every pixel whose alpha is above zero.
PixelRect inkedPixels(const Image& image) {
    // minX starts at the width and maxX at -1, so the first inked pixel moves both. If no pixel
    // has alpha, maxX stays at -1 and an empty rect comes back. If (3,2) is the only inked pixel,
    // the result is {3,2,1,1}.
    int minX = image.width();
    int minY = image.height();
    int maxX = -1;
    int maxY = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y).a > 0) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
        }
    }
    return maxX < 0 ? PixelRect{} : PixelRect{minX, minY, maxX - minX + 1, maxY - minY + 1};
}

int countDifferentPixels(const Image& a, const Image& b) {
    // The loop runs over a's size, and callers pass two images of the same size.
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return count;
}

ImageStyle styled(double opacity, std::optional<Color> tint, bool smooth) {
    ImageStyle style;
    style.opacity = opacity;
    style.templateTint = tint;
    style.smooth = smooth;
    return style;
}

constexpr Rgba8 kOpaqueRed{255, 0, 0, 255};
constexpr Rgba8 kOpaqueGreen{0, 255, 0, 255};

TEST(CanvasTest, RectInPointsOnA2xCanvasCoversTheRightPixels) {
    // 40 by 30 pixels at scale 2 is 20 by 15 points.
    Canvas canvas(blank(40, 30, 2));
    EXPECT_EQ(canvas.size(), (Size{20, 15}));
    canvas.fillRect(Rect{2, 3, 4, 5}, Color{1, 0, 0, 1});
    const Image image = canvas.image();
    EXPECT_DOUBLE_EQ(image.scale(), 2);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Rect {2,3,4,5} in points, doubled, covers pixels x 4 to 11 and y 6 to 15.
            const bool inside = x >= 4 && x < 12 && y >= 6 && y < 16;
            EXPECT_EQ(image.pixel(x, y), inside ? kOpaqueRed : Rgba8{}) << x << "," << y;
        }
    }
}

TEST(CanvasTest, TranslateAndScaleMoveUserSpace) {
    Canvas canvas(blank(20, 20));
    canvas.save();
    canvas.translate(10, 5);
    canvas.scale(2, 3);
    // After the translate and the scale, {0,0,2,1} maps to x 10 to 13 and y 5 to 7.
    canvas.fillRect(Rect{0, 0, 2, 1}, Color{1, 0, 0, 1});
    canvas.restore();
    // This fill comes after restore, so it draws in untransformed space at pixel (0,0).
    canvas.fillRect(Rect{0, 0, 1, 1}, Color{0, 1, 0, 1});
    const Image image = canvas.image();
    // The crop from (1,1) leaves out the green pixel and moves the red block to {9,4,4,3}.
    EXPECT_EQ(inkedPixels(image.cropped(PixelRect{1, 1, 19, 19})), (PixelRect{9, 4, 4, 3}));
    EXPECT_EQ(image.pixel(0, 0), kOpaqueGreen);
}

TEST(CanvasTest, ClippingKeepsPixelsOutsideUnchanged) {
    // Opaque, so that untouched pixels come back exactly (see the rounding note in canvas.h).
    const Image background = filled(24, 24, Rgba8{10, 20, 30, 255});
    struct Case {
        const char* name;
        void (*clip)(Canvas&);
        PixelRect allowed;  // no pixel outside this may change; (12, 12) inside it must
    };
    // In the nested case, {0,0,14,24} and {10,10,14,14} intersect as x 10 to 14 and y 10 to 24,
    // which is {10,10,4,14}.
    const Case cases[] = {
        {"rect",
         [](Canvas& c) {
             c.clipToRect(Rect{4, 6, 10, 8});
         },
         {4, 6, 10, 8}},
        {"rounded rect",
         [](Canvas& c) {
             c.clipToRoundedRect(Rect{4, 4, 16, 16}, 8);
         },
         {4, 4, 16, 16}},
        {"nested clips intersect",
         [](Canvas& c) {
             c.clipToRect(Rect{0, 0, 14, 24});
             c.clipToRect(Rect{10, 10, 14, 14});
         },
         {10, 10, 4, 14}},
    };
    for (const Case& c : cases) {
        // Each case starts a new canvas over the same background, so one case's clip cannot leak
        // into the next.
        Canvas canvas(background);
        canvas.save();
        c.clip(canvas);
        canvas.fillRect(Rect{0, 0, 24, 24}, Color{1, 0, 0, 1});
        canvas.restore();
        const Image image = canvas.image();
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                const bool allowed = x >= c.allowed.x && x < c.allowed.x + c.allowed.width &&
                                     y >= c.allowed.y && y < c.allowed.y + c.allowed.height;
                if (!allowed) {
                    EXPECT_EQ(image.pixel(x, y), background.pixel(x, y)) << c.name << " at " << x << "," << y;
                }
            }
        }
        // (12,12) lies inside the allowed rect of every case, so each clip must let that pixel
        // through.
        EXPECT_EQ(image.pixel(12, 12), kOpaqueRed) << c.name;
    }

    // A rounded clip leaves its corners alone; restoring lifts the clip.
    Canvas canvas(background);
    canvas.save();
    // A radius of 12 on a 24-point square makes a circle, so pixel (0,0) lies outside it.
    canvas.clipToRoundedRect(Rect{0, 0, 24, 24}, 12);
    canvas.fillRect(Rect{0, 0, 24, 24}, Color{1, 0, 0, 1});
    EXPECT_EQ(canvas.image().pixel(0, 0), background.pixel(0, 0));
    canvas.restore();
    canvas.restore();  // unbalanced: ignored
    canvas.fillRect(Rect{0, 0, 1, 1}, Color{1, 0, 0, 1});
    EXPECT_EQ(canvas.image().pixel(0, 0), kOpaqueRed);
}

TEST(CanvasTest, TemplateTintFillsTheAlphaMaskWithTheTint) {
    // Colours differ and must not show through; only alpha counts.
    Image source = blank(3, 1);
    source.setPixel(0, 0, Rgba8{255, 0, 0, 255});
    // A half-alpha pixel keeps its alpha of 128 while its blue is replaced by the tint.
    source.setPixel(1, 0, Rgba8{0, 0, 255, 128});
    source.setPixel(2, 0, Rgba8{255, 255, 255, 0});
    Canvas canvas(blank(3, 1));
    canvas.drawImage(source, Rect{0, 0, 3, 1}, styled(1, Color{0, 1, 0, 1}, false));
    const Image image = canvas.image();
    EXPECT_EQ(image.pixel(0, 0), kOpaqueGreen);
    EXPECT_EQ(image.pixel(1, 0), (Rgba8{0, 255, 0, 128}));
    EXPECT_EQ(image.pixel(2, 0), Rgba8{});

    // The tint's own alpha multiplies the mask.
    Canvas halfCanvas(blank(3, 1));
    // A tint at half alpha scales the mask: 255 becomes 128 and 128 becomes 64.
    halfCanvas.drawImage(source, Rect{0, 0, 3, 1}, styled(1, Color{0, 0, 0, 0.5}, false));
    EXPECT_EQ(halfCanvas.image().pixel(0, 0), (Rgba8{0, 0, 0, 128}));
    EXPECT_EQ(halfCanvas.image().pixel(1, 0), (Rgba8{0, 0, 0, 64}));
}

TEST(CanvasTest, ImagesDrawStretchedAndWithOpacity) {
    // A 2x2 checker stretched over 8x8 with nearest sampling keeps hard quadrants.
    Image checker = blank(2, 2);
    checker.setPixel(0, 0, kOpaqueRed);
    checker.setPixel(1, 1, kOpaqueRed);
    checker.setPixel(1, 0, kOpaqueGreen);
    checker.setPixel(0, 1, kOpaqueGreen);
    Canvas canvas(blank(8, 8));
    // Each source pixel covers a 4 by 4 block, so (1,2) falls in the top-left red block and (6,1)
    // in the top-right green one.
    canvas.drawImage(checker, Rect{0, 0, 8, 8}, styled(1, std::nullopt, false));
    Image image = canvas.image();
    EXPECT_EQ(image.pixel(1, 2), kOpaqueRed);
    EXPECT_EQ(image.pixel(6, 1), kOpaqueGreen);
    EXPECT_EQ(image.pixel(2, 6), kOpaqueGreen);
    EXPECT_EQ(image.pixel(7, 7), kOpaqueRed);

    Canvas faded(blank(2, 2));
    // The canvas opacity and the style opacity multiply: 255 × 0.5 × 0.5 is about 64.
    faded.setOpacity(0.5);
    faded.drawImage(filled(2, 2, Rgba8{255, 255, 255, 255}), Rect{0, 0, 2, 2},
                    styled(0.5, std::nullopt, true));
    const Rgba8 quarter = faded.image().pixel(1, 1);
    EXPECT_NEAR(quarter.a, 64, 1);
    // Red stays at 255 in the image that comes out, so only the alpha carries the fade.
    EXPECT_EQ(quarter.r, 255);
}

TEST(CanvasTest, ShapesFillWhereTheyShould) {
    Canvas canvas(blank(40, 20));
    // The circle is centred at (10,10) with radius 10, so the corner pixel (0,0) lies outside it.
    canvas.fillEllipse(Rect{0, 0, 20, 20}, Color{1, 0, 0, 1});
    canvas.fillRoundedRect(Rect{20, 0, 20, 20}, 10, Color{0, 1, 0, 1});
    const Image image = canvas.image();
    EXPECT_EQ(image.pixel(10, 10), kOpaqueRed);
    EXPECT_EQ(image.pixel(0, 0), Rgba8{});  // outside the circle
    EXPECT_EQ(image.pixel(1, 10).a, 255);   // on the circle's widest row
    EXPECT_EQ(image.pixel(30, 10), kOpaqueGreen);
    // With radius 10 on a 20-point square, the corner at (20,0) is rounded away.
    EXPECT_EQ(image.pixel(20, 0), Rgba8{});  // a rounded corner

    // A triangle path with a quadratic and a cubic edge; a stroke draws only near its outline.
    Path path;
    path.moveTo({2, 2}).lineTo({18, 2}).quadTo({18, 18}, {10, 18}).cubicTo({6, 18}, {2, 10}, {2, 2}).close();
    Canvas pathCanvas(blank(20, 20));
    pathCanvas.fillPath(path, Color{0, 0, 1, 1});
    EXPECT_EQ(pathCanvas.image().pixel(10, 8), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(pathCanvas.image().pixel(19, 19), Rgba8{});
    Canvas strokeCanvas(blank(20, 20));
    // A stroke two points wide is centred on the edge at x = 4, so it fully covers pixel column 4
    // and leaves the middle (10,10) empty.
    strokeCanvas.strokeRect(Rect{4, 4, 12, 12}, Color{0, 0, 0, 1}, 2);
    EXPECT_EQ(strokeCanvas.image().pixel(4, 10).a, 255);
    EXPECT_EQ(strokeCanvas.image().pixel(10, 10).a, 0);
}

TEST(CanvasTest, BlendModesCopyAndCutOut) {
    Canvas canvas(filled(10, 10, kOpaqueRed));
    // Copy replaces the pixel outright, so half-alpha blue lands as alpha 128 with no red left
    // under it.
    canvas.setBlendMode(BlendMode::copy);
    canvas.fillRect(Rect{0, 0, 5, 10}, Color{0, 0, 1, 0.5});
    // destinationOut with an opaque source clears the pixels it covers.
    canvas.setBlendMode(BlendMode::destinationOut);
    canvas.fillRect(Rect{5, 0, 5, 5}, Color{0, 0, 0, 1});
    const Image image = canvas.image();
    EXPECT_EQ(image.pixel(2, 2), (Rgba8{0, 0, 255, 128}));  // replaced, alpha included
    EXPECT_EQ(image.pixel(7, 2), Rgba8{});                  // cut out
    EXPECT_EQ(image.pixel(7, 7), kOpaqueRed);               // untouched
}

TEST(CanvasTest, GradientRunsFromStartToEnd) {
    Canvas canvas(blank(100, 1));
    canvas.fillRect(Rect{0, 0, 100, 1},
                    LinearGradient{{0, 0}, {100, 0}, {{1, Color{1, 1, 1, 1}}, {0, Color{0, 0, 0, 1}}}});
    const Image image = canvas.image();
    EXPECT_LT(image.pixel(0, 0).r, 10);
    EXPECT_GT(image.pixel(99, 0).r, 245);
    // Halfway along the ramp the red value comes out near 128, within 6.
    EXPECT_NEAR(image.pixel(50, 0).r, 128, 6);
}

TEST(CanvasTest, PixelsSurviveACanvasUnchangedWhenOpaqueOrClear) {
    Image source = blank(4, 1);
    // Only opaque and fully clear pixels are used, so the round trip through the canvas can be
    // compared exactly.
    source.setPixel(0, 0, Rgba8{12, 34, 56, 255});
    source.setPixel(1, 0, Rgba8{255, 255, 255, 255});
    Canvas canvas(source);
    EXPECT_EQ(canvas.image(), source);
}

TEST(CanvasTest, BadInputDrawsNothingAndNeverCrashes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Canvas canvas(blank(10, 10));
    // NaN, infinite and negative sizes, a NaN line width and bad font sizes must all draw nothing.
    canvas.fillRect(Rect{nan, 0, 5, 5}, Color{1, 0, 0, 1});
    canvas.fillRect(Rect{0, 0, inf, 5}, Color{1, 0, 0, 1});
    canvas.fillRect(Rect{0, 0, -5, 5}, Color{1, 0, 0, 1});
    canvas.strokeRect(Rect{0, 0, 5, 5}, Color{1, 0, 0, 1}, nan);
    canvas.fillPath(Path().moveTo({0, 0}).lineTo({nan, 5}).lineTo({5, 5}), Color{1, 0, 0, 1});
    canvas.drawText("x", Point{2, 8}, Font{nan}, Color{1, 0, 0, 1});
    canvas.drawText("x", Point{2, 8}, Font{-3}, Color{1, 0, 0, 1});
    canvas.drawImage(Image(), Rect{0, 0, 5, 5});
    // The NaN translate is ignored: the next fill still lands at pixel (0,0), and the ink bounds
    // show that nothing else was drawn.
    canvas.translate(nan, 0);
    canvas.fillRect(Rect{0, 0, 1, 1}, Color{nan, 2, -1, 1});  // components clamp to 0...1
    EXPECT_EQ(inkedPixels(canvas.image()), (PixelRect{0, 0, 1, 1}));
    // NaN clamps to 0, 2 to 1 and -1 to 0, which gives opaque green.
    EXPECT_EQ(canvas.image().pixel(0, 0), (Rgba8{0, 255, 0, 255}));

    // A canvas over an empty image takes draw calls without any effect and reports a zero size.
    Canvas empty{Image()};
    empty.fillRect(Rect{0, 0, 5, 5}, Color{1, 0, 0, 1});
    empty.drawText("text", Point{0, 10}, Font{}, Color{});
    EXPECT_TRUE(empty.image().isEmpty());
    EXPECT_EQ(empty.size(), Size{});

    // After the move, the moved-from canvas acts like one over an empty image, and the moved-to
    // canvas keeps the 10-pixel-wide image.
    Canvas moved = std::move(canvas);
    canvas.fillRect(Rect{0, 0, 5, 5},
                    Color{1, 0, 0, 1});  // NOLINT(bugprone-use-after-move): must be harmless
    EXPECT_TRUE(canvas.image().isEmpty());
    EXPECT_EQ(moved.image().width(), 10);
}

TEST(CanvasTest, ABlankCanvasOfASizeDrawsAsOneOverATransparentImage) {
    Canvas sized(40, 30, 2);
    Canvas over(blank(40, 30, 2));
    EXPECT_EQ(sized.size(), over.size());
    // A canvas built from a size has to start as transparent pixels that match a blank image, and
    // it must stay equal after the same half-alpha drawing.
    EXPECT_EQ(sized.image(), over.image());
    for (Canvas* canvas : {&sized, &over}) {
        canvas->fillEllipse(Rect{2, 3, 9, 7}, Color{0.2, 0.4, 0.6, 0.5});
    }
    EXPECT_EQ(sized.image(), over.image());
    // Sizes and scales an image refuses give the canvas over the empty image.
    struct Refused {
        int width;
        int height;
        double scale;
    };
    // These are a negative width, a zero scale, a zero width, and a width one past the image
    // limit.
    for (const Refused& size : {Refused{-1, 4, 1}, Refused{4, 4, 0}, Refused{0, 4, 2},
                                Refused{ImageLimits::kMaxDimension + 1, 1, 1}}) {
        Canvas refused(size.width, size.height, size.scale);
        refused.fillRect(Rect{0, 0, 2, 2}, Color{1, 0, 0, 1});
        EXPECT_TRUE(refused.image().isEmpty()) << size.width << " x " << size.height << " @" << size.scale;
    }
}

// Shapes with a shadow, a half-opaque layer and a blur behind: everything that paints in memory the
// canvas keeps besides its own pixels.
void paintScene(Canvas& canvas, double shift) {
    // Every later draw, shadow, layer and blur in the scene is offset by this translate.
    canvas.translate(shift, shift / 2);
    canvas.setShadow(Shadow{Color{0, 0, 0, 0.5}, 3, 1, 2});
    canvas.fillRoundedRect(Rect{4, 4, 18, 12}, 3, Color{0.9, 0.2, 0.1, 1});
    canvas.setShadow(std::nullopt);
    canvas.beginTransparencyLayer(std::nullopt, 0.5);
    canvas.fillEllipse(Rect{10, 8, 14, 14}, Color{0.1, 0.3, 0.9, 1});
    canvas.fillEllipse(Rect{16, 8, 14, 14}, Color{0.1, 0.8, 0.3, 1});
    canvas.endTransparencyLayer();
    canvas.blurBehind(Rect{2, 2, 26, 20}, 4, 6);
}

// A canvas is reset to a new size and fill, and it must then draw pixel for pixel like a fresh
// canvas while keeping its memory.
TEST(CanvasTest, AResetCanvasDrawsAsAFreshOneInTheMemoryItKept) {
    Canvas kept(60, 50, 2);
    paintScene(kept, 3);
    // Left mid-drawing: saved, clipped, inside a layer and a shadow set.
    kept.save();
    kept.clipToRect(Rect{0, 0, 5, 5});
    kept.beginTransparencyLayer();
    kept.setShadow(Shadow{Color{1, 0, 0, 1}, 2, 0, 0});
    const std::size_t memory = kept.memoryBytes();
    // The canvas holds at least its own pixel buffer: 60 × 50 pixels at kBytesPerPixel each.
    EXPECT_GE(memory, std::size_t{60} * 50 * Image::kBytesPerPixel);
    struct Case {
        int width;
        int height;
        double scale;
        std::optional<Color> fill;
    };
    // None of these sizes has more pixels than 60 × 50 = 3000 (for example, 20 × 70 is 1400), so
    // each reset fits in the memory already held, and memoryBytes must not change.
    const Case cases[] = {
        {60, 50, 2, std::nullopt},
        {36, 28, 2, std::nullopt},
        {20, 70, 1, std::nullopt},
        {44, 40, 2, Color::black()},
        {60, 50, 2, Color{0.2, 0.4, 0.6, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " @" << c.scale);
        EXPECT_TRUE(kept.reset(c.width, c.height, c.scale, c.fill));
        paintScene(kept, 1);
        Image background = blank(c.width, c.height, c.scale);
        if (c.fill) {
            // The fill is compared as 8-bit opaque colour; for example, 0.2, 0.4 and 0.6 round to
            // 51, 102 and 153.
            background.fill(Rgba8{static_cast<uint8_t>(std::lround(c.fill->r * 255)),
                                  static_cast<uint8_t>(std::lround(c.fill->g * 255)),
                                  static_cast<uint8_t>(std::lround(c.fill->b * 255)), 255});
        }
        Canvas fresh(background);
        paintScene(fresh, 1);
        EXPECT_EQ(kept.image(), fresh.image());
        EXPECT_EQ(kept.memoryBytes(), memory);
    }
    // A size the image refuses leaves the canvas over the empty image; the next reset draws again.
    EXPECT_FALSE(kept.reset(-1, 4, 2));
    kept.fillRect(Rect{0, 0, 2, 2}, Color{1, 0, 0, 1});
    EXPECT_TRUE(kept.image().isEmpty());
    // A reset that is accepted afterwards draws normally again, with only the 2 by 2 corner
    // filled.
    EXPECT_TRUE(kept.reset(4, 4, 1));
    kept.fillRect(Rect{0, 0, 2, 2}, Color{1, 0, 0, 1});
    EXPECT_EQ(kept.image().pixel(1, 1), kOpaqueRed);
    EXPECT_EQ(kept.image().pixel(3, 3), Rgba8{});
}

TEST(CanvasTest, PicturesKeepLonePixelsAmongTransparentRows) {
    // Rows left transparent are skipped on the way out; a row with one pixel drawn at its far end is not.
    Canvas canvas(9, 7, 1);
    canvas.fillRect(Rect{8, 2, 1, 1}, Color{1, 0, 0, 1});
    canvas.fillRect(Rect{3, 6, 1, 1}, Color{0, 1, 0, 0.5});
    const Image whole = canvas.image();
    // The ink runs from (3,2) to (8,6), which gives a 6 by 5 box.
    EXPECT_EQ(inkedPixels(whole), (PixelRect{3, 2, 6, 5}));
    EXPECT_EQ(whole.pixel(8, 2), kOpaqueRed);
    EXPECT_EQ(whole.pixel(3, 6).a, 128);
    // Cropping from (6,1) moves the lone red pixel at (8,2) to (2,1).
    const Image part = canvas.image(PixelRect{6, 1, 3, 3});
    EXPECT_EQ(inkedPixels(part), (PixelRect{2, 1, 1, 1}));
    EXPECT_EQ(part.pixel(2, 1), kOpaqueRed);
}

TEST(CanvasTest, CopyIntoWritesOnlyTheRegionAndNeverAnImageSharingItsPixels) {
    Canvas canvas(blank(8, 6));
    canvas.fillRect(Rect{0, 0, 8, 6}, Color{1, 0, 0, 1});
    Image target = filled(8, 6, kOpaqueGreen);
    // shown starts out sharing target's pixels, so copyInto has to give target pixels of its own
    // and leave shown green.
    const Image shown = target;
    // A region reaching past the canvas is clipped to it.
    EXPECT_TRUE(canvas.copyInto(PixelRect{5, 4, 10, 10}, target));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(target.pixel(x, y), x >= 5 && y >= 4 ? kOpaqueRed : kOpaqueGreen) << x << "," << y;
        }
    }
    EXPECT_EQ(shown, filled(8, 6, kOpaqueGreen));
    EXPECT_FALSE(target.sharesPixels());

    Image smaller = filled(4, 6, kOpaqueGreen);
    // A target of a different size is refused with false and left unchanged.
    EXPECT_FALSE(canvas.copyInto(PixelRect{0, 0, 1, 1}, smaller));
    EXPECT_EQ(smaller, filled(4, 6, kOpaqueGreen));
}

TEST(CanvasTest, CopyAreaWritesTheRegionFromTheTargetsCornerAndLeavesTheRestOfTheTarget) {
    Canvas canvas(blank(8, 6));
    canvas.fillRect(Rect{4, 3, 4, 3}, Color{1, 0, 0, 1});
    // One band reused for the canvas's rows, a band at a time; the last band reaches past the canvas.
    Image band = filled(8, 4, kOpaqueGreen);
    // Canvas rows 3 to 5 go to band rows 0 to 2. The region asks for four rows, but the canvas
    // ends after row 5, so band row 3 stays green.
    canvas.copyArea(PixelRect{0, 3, 8, 4}, band);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const Rgba8 expected = y >= 3 ? kOpaqueGreen : x >= 4 ? kOpaqueRed : Rgba8{0, 0, 0, 0};
            EXPECT_EQ(band.pixel(x, y), expected) << x << "," << y;
        }
    }
    // A region wider than the target keeps to the target.
    Image narrow = filled(2, 2, kOpaqueGreen);
    // The region starts at canvas pixel (3,3), so target (0,0) gets the clear pixel at (3,3) and
    // target (1,1) gets the red one at (4,4); the rest of the region does not fit and is dropped.
    canvas.copyArea(PixelRect{3, 3, 8, 8}, narrow);
    EXPECT_EQ(narrow.pixel(0, 0), (Rgba8{0, 0, 0, 0}));
    EXPECT_EQ(narrow.pixel(1, 1), kOpaqueRed);
}

TEST(CanvasTest, RadialGradientRampsBetweenItsCircles) {
    const std::vector<RadialGradient::Stop> stops{{0, Color{1, 0, 0, 1}}, {1, Color{0, 0, 1, 1}}};
    auto draw = [&stops](double start, double end) {
        Canvas canvas(blank(41, 41));
        // The centre is at 20.5 so that it falls on pixel (20,20)'s centre; pixel (30,20) then
        // lies 10 from it, halfway to the end radius of 20.
        canvas.fillRect(Rect{0, 0, 41, 41}, RadialGradient{{20.5, 20.5}, start, end, stops});
        return canvas.image();
    };
    const Image plain = draw(0, 20);
    EXPECT_GT(plain.pixel(20, 20).r, 240);                           // the centre is the first stop
    EXPECT_EQ(plain.pixel(0, 0), (Rgba8{0, 0, 255, 255}));           // beyond the end, the last stop
    EXPECT_NEAR(plain.pixel(30, 20).r, 128, 16);                     // half way out, half way along
    // With a start radius of 10, pixel (22,20) lies 2 from the centre, inside the start circle, so
    // it gets the first stop.
    EXPECT_EQ(draw(10, 20).pixel(22, 20), (Rgba8{255, 0, 0, 255}));  // inside the start circle
    // When the start and end radii are equal there is no ramp, and even the centre takes the last
    // stop.
    EXPECT_EQ(draw(20, 20).pixel(20, 20), (Rgba8{0, 0, 255, 255}));  // no ramp: the last stop
}

TEST(CanvasTest, DashesRepeatWithTheirCapsAndPhase) {
    // A 2-point line along row 4-5; the alpha of each column of row 5.
    auto columns = [](StrokeStyle style) {
        Canvas canvas(blank(24, 10));
        // A line width of 2 centred on y = 5 covers pixel rows 4 and 5.
        canvas.strokePath(Path().moveTo({0, 5}).lineTo({24, 5}), Color{0, 0, 0, 1}, style);
        std::vector<int> alpha;
        for (int x = 0; x < 24; ++x) {
            alpha.push_back(canvas.image().pixel(x, 5).a);
        }
        return alpha;
    };
    auto dashed = [](std::vector<double> dash, LineCap cap = LineCap::butt, double phase = 0) {
        StrokeStyle style;
        style.lineWidth = 2;
        style.cap = cap;
        style.dash = std::move(dash);
        style.dashPhase = phase;
        return style;
    };
    // {4,4} draws columns 0 to 3, skips 4 to 7 and draws again from 8.
    const std::vector<int> butt = columns(dashed({4, 4}));
    EXPECT_EQ(butt[0], 255);
    EXPECT_EQ(butt[3], 255);
    EXPECT_EQ(butt[4], 0);
    EXPECT_EQ(butt[7], 0);
    EXPECT_EQ(butt[8], 255);
    // A square cap reaches one point, half the line width, past each dash end, so it covers column
    // 4.
    EXPECT_EQ(columns(dashed({4, 4}, LineCap::square))[4], 255);  // the cap reaches a width's half on
    const int round = columns(dashed({4, 4}, LineCap::round))[4];
    EXPECT_GT(round, 0);
    EXPECT_LT(round, 255);
    // A phase of 2 starts halfway into the first dash: columns 0 and 1 are on, 2 to 5 off, and 6
    // on again.
    const std::vector<int> shifted = columns(dashed({4, 4}, LineCap::butt, 2));
    EXPECT_EQ(shifted[1], 255);
    EXPECT_EQ(shifted[2], 0);
    EXPECT_EQ(shifted[6], 255);
    const std::vector<int> odd = columns(dashed({3}));  // read as 3 on, 3 off
    EXPECT_EQ(odd[2], 255);
    EXPECT_EQ(odd[4], 0);
    EXPECT_EQ(odd[6], 255);
    // An empty pattern, one of all zeros, or one with a negative entry draws a solid line.
    for (const std::vector<double>& solid : {std::vector<double>{}, {0, 0}, {3, -1}}) {
        EXPECT_EQ(columns(dashed(solid))[4], 255) << solid.size();
    }
}

TEST(CanvasTest, MiterLimitBevelsSharpCorners) {
    // A corner of about 48 degrees: its miter is 2.47 line widths long.
    auto tipAlpha = [](LineJoin join, double limit) {
        StrokeStyle style;
        style.lineWidth = 2;
        style.join = join;
        style.miterLimit = limit;
        Canvas canvas(blank(30, 20));
        // The tip pixels (21,9) and (21,10) lie past the vertex at (20,10), where only a miter
        // reaches.
        canvas.strokePath(Path().moveTo({2, 2}).lineTo({20, 10}).lineTo({2, 18}), Color{0, 0, 0, 1}, style);
        const Image image = canvas.image();
        return image.pixel(21, 9).a + image.pixel(21, 10).a;
    };
    EXPECT_GT(tipAlpha(LineJoin::miter, 10), 200);
    // A limit of 2.6 is above the 2.47 miter, so the tip stays; at 2.4 the corner is bevelled and
    // the tip is empty.
    EXPECT_GT(tipAlpha(LineJoin::miter, 2.6), 200);
    EXPECT_EQ(tipAlpha(LineJoin::miter, 2.4), 0);
    EXPECT_EQ(tipAlpha(LineJoin::bevel, 10), 0);
}

TEST(CanvasTest, ShadowsAreBlurredAndOffsetInPoints) {
    Canvas canvas(blank(40, 40));
    canvas.setShadow(Shadow{Color{0, 0, 0, 1}, 4, 0, 0});
    canvas.fillRect(Rect{10, 10, 20, 20}, Color{1, 0, 0, 1});
    const Image soft = canvas.image();
    EXPECT_EQ(soft.pixel(20, 20), kOpaqueRed);
    // Pixel (8,20) and its mirror (31,20) both sit 1.5 pixels outside the red square's sides, so
    // their shadows must match.
    EXPECT_GT(soft.pixel(8, 20).a, 20);  // two points out: in the blur
    EXPECT_LT(soft.pixel(8, 20).a, 255);
    EXPECT_EQ(soft.pixel(8, 20).r, 0);
    EXPECT_EQ(soft.pixel(1, 20).a, 0);                     // beyond three standard deviations
    EXPECT_EQ(soft.pixel(8, 20).a, soft.pixel(31, 20).a);  // symmetric

    // A hard shadow moved 5 points right, on a 2x canvas: 10 pixels.
    Canvas moved(blank(80, 80, 2));
    moved.setShadow(Shadow{Color{0, 0, 1, 1}, 0, 5, 0});
    moved.fillRect(Rect{10, 10, 20, 20}, Color{1, 0, 0, 1});
    moved.setShadow(std::nullopt);
    moved.fillRect(Rect{0, 0, 2, 2}, Color{0, 1, 0, 1});  // no shadow any more
    const Image hard = moved.image();
    EXPECT_EQ(hard.pixel(64, 40), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(hard.pixel(70, 40), Rgba8{});
    EXPECT_EQ(hard.pixel(15, 40), Rgba8{});
    EXPECT_EQ(hard.pixel(8, 1), Rgba8{});
}

TEST(CanvasTest, BlurBehindSmearsOnlyWhatLiesInsideItsShape) {
    // Black and white stripes two points wide, on a 2x canvas.
    Canvas canvas(filled(120, 80, Rgba8{255, 255, 255, 255}, 2));
    for (double x = 0; x < 60; x += 4) {
        canvas.fillRect(Rect{x, 0, 2, 40}, Color{0, 0, 0, 1});
    }
    const Image sharp = canvas.image();
    canvas.blurBehind(Rect{10, 10, 40, 20}, 4, 8);
    const Image blurred = canvas.image();
    int darkest = 255;
    int lightest = 0;
    // Pixel row 40 between x 30 and 90 lies well inside the blurred rect, which spans pixels 20 to
    // 99.
    for (int x = 30; x < 90; ++x) {
        darkest = std::min<int>(darkest, blurred.pixel(x, 40).r);
        lightest = std::max<int>(lightest, blurred.pixel(x, 40).r);
    }
    EXPECT_LT(lightest - darkest, 16);  // the stripes no longer show
    // Half black and half white average out near 128.
    EXPECT_NEAR(darkest, 128, 20);
    // Outside the rectangle and in its rounded corner nothing changes.
    for (auto [x, y] : {std::pair{10, 10}, std::pair{110, 70}, std::pair{21, 21}, std::pair{60, 62}}) {
        EXPECT_EQ(blurred.pixel(x, y), sharp.pixel(x, y)) << x << "," << y;
    }
}

TEST(CanvasTest, BlurBehindKeepsAPlainFillToItsEdgesAndIgnoresNoRadius) {
    // Radii of 0 and -3 must do nothing; 12 must not darken the edges by pulling in clear pixels
    // from outside the image.
    for (double radius : {0.0, -3.0, 12.0}) {
        const Image plain = filled(40, 30, Rgba8{40, 120, 200, 255});
        Canvas canvas(plain);
        canvas.blurBehind(Rect{0, 0, 40, 30}, 0, radius);
        const Image after = canvas.image();
        for (auto [x, y] : {std::pair{0, 0}, std::pair{39, 29}, std::pair{20, 15}}) {
            const Rgba8 p = after.pixel(x, y);
            EXPECT_NEAR(p.r, 40, 1) << radius;
            EXPECT_NEAR(p.g, 120, 1) << radius;
            EXPECT_NEAR(p.b, 200, 1) << radius;
            EXPECT_EQ(p.a, 255) << radius;
        }
    }
}

TEST(CanvasTest, TransparencyLayersFadeOverlapsAsOnePicture) {
    auto overlap = [](bool layered) {
        Canvas canvas(blank(30, 1));
        if (layered) {
            canvas.beginTransparencyLayer(std::nullopt, 0.5);
        } else {
            canvas.setOpacity(0.5);
        }
        canvas.fillRect(Rect{0, 0, 20, 1}, Color{1, 0, 0, 1});
        canvas.fillRect(Rect{10, 0, 20, 1}, Color{1, 0, 0, 1});
        // In the path without a layer this end has no matching begin and does nothing.
        canvas.endTransparencyLayer();
        return canvas.image();
    };
    const Image group = overlap(true);
    EXPECT_EQ(group.pixel(5, 0), group.pixel(15, 0));
    EXPECT_NEAR(group.pixel(15, 0).a, 128, 1);
    // Without a layer the two halves stack: 0.5 + 0.5 × 0.5 = 0.75, about 191.
    EXPECT_GT(overlap(false).pixel(15, 0).a, 180);  // without a layer the overlap is darker

    // The blend mode at the begin composites the layer; inside, drawing is plain.
    Canvas cut(filled(20, 1, kOpaqueRed));
    // destinationOut is set before the begin, so it applies only when the layer is composited. The
    // two overlapping rects inside draw normally, and their union, 0 to 8, cuts through the red.
    cut.setBlendMode(BlendMode::destinationOut);
    cut.beginTransparencyLayer();
    cut.fillRect(Rect{0, 0, 5, 1}, Color{0, 0, 0, 1});
    cut.fillRect(Rect{3, 0, 5, 1}, Color{0, 0, 0, 1});
    cut.endTransparencyLayer();
    EXPECT_EQ(cut.image().pixel(6, 0), Rgba8{});
    EXPECT_EQ(cut.image().pixel(9, 0), kOpaqueRed);

    // Bounds drop what lies outside; a restore never reaches past the layer's begin; stray ends do
    // nothing.
    Canvas bounded(blank(20, 1));
    bounded.endTransparencyLayer();
    bounded.save();
    // This opacity is set before the layer begins, so the restore inside the layer cannot undo it;
    // only the restore after the end does, which is why the last pixel is opaque.
    bounded.setOpacity(0.5);
    bounded.beginTransparencyLayer(Rect{0, 0, 10, 1});
    bounded.restore();
    bounded.fillRect(Rect{0, 0, 20, 1}, Color{0, 1, 0, 1});
    bounded.endTransparencyLayer();
    bounded.restore();
    bounded.fillRect(Rect{19, 0, 1, 1}, Color{0, 1, 0, 1});
    EXPECT_NEAR(bounded.image().pixel(5, 0).a, 128, 1);
    EXPECT_EQ(bounded.image().pixel(15, 0), Rgba8{});
    EXPECT_EQ(bounded.image().pixel(19, 0), kOpaqueGreen);

    // A layer casts one shadow for everything in it.
    Canvas shadowed(blank(40, 20));
    // The shadow is offset 4 points down and not blurred. The layer's combined shape covers rows 0
    // to 9, so its shadow fills row 12 under both halves.
    shadowed.setShadow(Shadow{Color{0, 0, 0, 1}, 0, 0, 4});
    shadowed.beginTransparencyLayer();
    shadowed.fillRect(Rect{0, 0, 20, 10}, Color{1, 0, 0, 1});
    shadowed.fillRect(Rect{20, 0, 20, 10}, Color{0, 1, 0, 1});
    shadowed.endTransparencyLayer();
    EXPECT_EQ(shadowed.image().pixel(10, 12), (Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(shadowed.image().pixel(30, 12), (Rgba8{0, 0, 0, 255}));
}

TEST(CanvasTest, SourceAtopDrawsOnlyOverWhatIsThere) {
    Canvas canvas(blank(10, 1));
    // sourceAtop keeps the existing alpha: red replaces green where green was drawn and draws
    // nothing where the canvas was clear.
    canvas.fillRect(Rect{0, 0, 5, 1}, Color{0, 1, 0, 1});
    canvas.setBlendMode(BlendMode::sourceAtop);
    canvas.fillRect(Rect{0, 0, 10, 1}, Color{1, 0, 0, 1});
    EXPECT_EQ(canvas.image().pixel(2, 0), kOpaqueRed);
    EXPECT_EQ(canvas.image().pixel(7, 0), Rgba8{});
}

// ---- Text (headless, on whatever fonts the machine has)

TEST(CanvasTextTest, TextDrawnHeadlessChangesPixelsAndDiffersByString) {
    // initialize comes from the render setup and has to succeed before text can be drawn headless.
    ASSERT_TRUE(initialize());
    const Font font{14, FontWeight::regular};
    auto draw = [&font](std::string_view text) {
        Canvas canvas(blank(120, 24));
        canvas.drawText(text, Point{2, 18}, font, Color{0, 0, 0, 1});
        return canvas.image();
    };
    const Image hello = draw("Hello");
    const Image world = draw("World");
    EXPECT_GT(countDifferentPixels(hello, blank(120, 24)), 20);
    EXPECT_GT(countDifferentPixels(hello, world), 20);
    // Drawing the same string twice must give identical pixels.
    EXPECT_EQ(hello, draw("Hello"));  // deterministic

    Canvas bold(blank(120, 24));
    bold.drawText("Hello", Point{2, 18}, Font{14, FontWeight::bold}, Color{0, 0, 0, 1});
    EXPECT_GT(countDifferentPixels(hello, bold.image()), 0);
}

TEST(CanvasTextTest, TextDrawsOnAnotherThreadOnceSetUp) {
    ASSERT_TRUE(initialize());
    Image drawn;
    // The canvas is built, drawn on and read out entirely on the worker thread, after initialize
    // has run on the test's own thread.
    std::thread worker([&drawn] {
        Canvas canvas(blank(60, 20));
        canvas.drawText("queue", Point{2, 15}, Font{12}, Color{0, 0, 0, 1});
        drawn = canvas.image();
    });
    worker.join();
    EXPECT_GT(countDifferentPixels(drawn, blank(60, 20)), 20);
}

TEST(CanvasTextTest, TextOnA2xCanvasLandsWhereTheMeasurerSays) {
    const Font font{12, FontWeight::semibold};
    const std::string text = "Menu 42";
    const TextMetrics metrics = QtTextMeasurer::shared().measure(text, font);
    ASSERT_GT(metrics.width, 0);
    ASSERT_FALSE(metrics.inkBounds.isEmpty());

    const Point baseline{5, 20};
    Canvas canvas(blank(200, 60, 2));
    canvas.drawText(text, baseline, font, Color{0, 0, 0, 1});
    const PixelRect ink = inkedPixels(canvas.image());
    // Ink in points, against the measured ink bounds; antialiasing may add a pixel on each side.
    constexpr double kTolerancePoints = 1.0;
    // Pixel edges are halved to get points, so that they can be compared with the measured ink
    // bounds placed at the baseline.
    EXPECT_NEAR(ink.x / 2.0, baseline.x + metrics.inkBounds.minX(), kTolerancePoints);
    EXPECT_NEAR((ink.x + ink.width) / 2.0, baseline.x + metrics.inkBounds.maxX(), kTolerancePoints);
    EXPECT_NEAR(ink.y / 2.0, baseline.y + metrics.inkBounds.minY(), kTolerancePoints);
    EXPECT_NEAR((ink.y + ink.height) / 2.0, baseline.y + metrics.inkBounds.maxY(), kTolerancePoints);
}

TEST(CanvasTextTest, TextInARectFollowsTheAlignment) {
    const Font font{10};
    auto inkFor = [&font](HorizontalAlignment h, VerticalAlignment v) {
        Canvas canvas(blank(100, 40));
        canvas.drawText("ab", Rect{10, 5, 80, 30}, font, Color{0, 0, 0, 1}, h, v);
        return inkedPixels(canvas.image());
    };
    // The rect spans x 10 to 90 and y 5 to 35, so leading, centred and trailing ink should sit
    // near x 10, 50 and 90.
    const PixelRect leading = inkFor(HorizontalAlignment::leading, VerticalAlignment::top);
    const PixelRect centred = inkFor(HorizontalAlignment::center, VerticalAlignment::center);
    const PixelRect trailing = inkFor(HorizontalAlignment::trailing, VerticalAlignment::bottom);
    EXPECT_NEAR(leading.x, 10, 2);
    EXPECT_NEAR(centred.x + centred.width / 2.0, 50, 2);
    EXPECT_NEAR(trailing.x + trailing.width, 90, 2);
    EXPECT_LT(leading.y, centred.y);
    EXPECT_LT(centred.y, trailing.y);
    EXPECT_LE(trailing.y + trailing.height, 35 + 1);
}

TEST(CanvasTextTest, DestinationOutCutsTextOutOfAFill) {
    // A count badge's template form: a black pill with the digits cut out.
    Canvas canvas(blank(32, 16));
    canvas.fillRoundedRect(Rect{0, 0, 32, 16}, 8, Color{0, 0, 0, 1});
    canvas.setBlendMode(BlendMode::destinationOut);
    // The text colour does not matter here, because destinationOut removes whatever the glyphs
    // cover.
    canvas.drawText("88", Rect{0, 0, 32, 16}, Font{12, FontWeight::bold}, Color{0, 0, 0, 1},
                    HorizontalAlignment::center, VerticalAlignment::center);
    const Image image = canvas.image();
    // Somewhere across the digits' strokes the pill is cut right through.
    int holes = 0;
    for (int y = 3; y < 13; ++y) {
        for (int x = 6; x < 26; ++x) {
            holes += image.pixel(x, y).a == 0 ? 1 : 0;
        }
    }
    EXPECT_GT(holes, 0);
    // Pixel (16,1) is at the top of the pill, above the digits, so it stays opaque.
    EXPECT_EQ(image.pixel(16, 1).a, 255);  // above the digits the pill stays
}

TEST(CanvasTextTest, MonospacedDigitsKeepEveryDigitOneWidth) {
    ASSERT_TRUE(initialize());
    const QtTextMeasurer& measurer = QtTextMeasurer::shared();
    Font mono{13};
    mono.monospacedDigits = true;
    // With monospaced digits on, "111" must measure as wide as "808", and at least as wide as
    // "111" without the option.
    const double ones = measurer.measure("111", mono).width;
    EXPECT_DOUBLE_EQ(ones, measurer.measure("808", mono).width);
    EXPECT_GE(ones, measurer.measure("111", Font{13}).width);
    EXPECT_GT(measurer.measure("a1b", mono).width, measurer.measure("1", mono).width);
    Canvas canvas(blank(60, 20));
    canvas.drawText("x 12", Point{2, 15}, mono, Color{0, 0, 0, 1});
    EXPECT_GT(countDifferentPixels(canvas.image(), blank(60, 20)), 10);
}

}  // namespace canvas_test
}  // namespace
}  // namespace ombrix::render
