// Pictures: what views draw, pixel by pixel, and what a re-render repaints.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "box_symbol_source.h"
#include "runtime/observation.h"
#include "support/test_runtime.h"
#include "test_colors.h"
#include "ui/containers.h"
#include "ui/image_view.h"
#include "ui/primitives.h"
#include "ui/shape.h"
#include "ui/state.h"
#include "ui/view_harness.h"

namespace ombrix::ui {
namespace {
namespace drawing_test {

View pinned(View view) {
    return view.frame(FrameLimits{.maxWidth = kInfinity, .maxHeight = kInfinity}, Alignment::topLeading());
}

ViewHarness::Options at(Size size, double scale = 2) {
    ViewHarness::Options options;
    options.size = size;
    options.scale = scale;
    return options;
}

// Pixels (at scale 2) whose alpha is above zero, inside and outside a rectangle in points.
struct Coverage {
    int inside = 0;
    int outside = 0;
};

Coverage coverage(const Image& image, const Rect& points) {
    Coverage result;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y).a == 0) {
                continue;
            }
            const Point centre{(x + 0.5) / image.scale(), (y + 0.5) / image.scale()};
            (points.contains(centre) ? result.inside : result.outside) += 1;
        }
    }
    return result;
}

Rgba8 pixelAt(const Image& image, double x, double y) {
    return image.pixel(static_cast<int>(x * image.scale()), static_cast<int>(y * image.scale()));
}

class DrawingTest : public testing::RuntimeTest {};

TEST_F(DrawingTest, AnInsideBorderLeavesTheOutsideClean) {
    render::StrokeStyle style;
    style.lineWidth = 2;
    struct Case {
        const char* name;
        Shape shape;
        bool inside;
    };
    const Case cases[] = {
        {"rounded rectangle, continuous corners, inside",
         Shape::roundedRectangle(8, RoundedCornerStyle::continuous), true},
        {"capsule, inside", Shape::capsule(), true},
        {"rectangle, inside", Shape::rectangle(), true},
        {"rounded rectangle, centred stroke", Shape::roundedRectangle(8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const View border = c.inside ? c.shape.strokeBorder(kRed, style) : c.shape.stroke(kRed, style);
        ViewHarness harness(pinned(border.frame(36, 24).padding(4)), at({60, 40}));
        const Image picture = harness.render();
        const Coverage covered = coverage(picture, Rect(4, 4, 36, 24));
        EXPECT_GT(covered.inside, 100);
        EXPECT_EQ(covered.outside == 0, c.inside);
        // The middle of an edge is fully inked inside the frame.
        EXPECT_EQ(pixelAt(picture, 22, 4.5).a, 255);
    }

    // Dashes with butt caps leave gaps along the edge.
    render::StrokeStyle dashed = style;
    dashed.dash = {3, 2};
    ViewHarness harness(pinned(Shape::rectangle().strokeBorder(kRed, dashed).frame(40, 10)), at({40, 10}));
    const Image picture = harness.render();
    int gaps = 0;
    for (int x = 0; x < picture.width(); ++x) {
        gaps += picture.pixel(x, 1).a == 0 ? 1 : 0;
    }
    EXPECT_GT(gaps, 10);
}

TEST_F(DrawingTest, GroupOpacityFadesOverlappingChildrenEvenly) {
    const View overlapping = zstack(Alignment::topLeading(),
                                    {color(kRed).frame(30, 10), color(kBlue).frame(30, 10).offset(15, 0)});
    ViewHarness grouped(pinned(overlapping.opacity(0.5)), at({50, 10}));
    const Image picture = grouped.render();
    const Rgba8 alone = pixelAt(picture, 5, 5);
    const Rgba8 overlap = pixelAt(picture, 20, 5);
    EXPECT_NEAR(alone.a, 128, 1);
    EXPECT_EQ(overlap.a, alone.a);  // one layer: the overlap is no darker
    EXPECT_EQ(overlap.b, 255);      // and shows only the front child
}

TEST_F(DrawingTest, ContinuousCornersEaseIntoTheEdges) {
    auto alphaNearCorner = [](RoundedCornerStyle style) {
        ViewHarness harness(pinned(Shape::roundedRectangle(10, style).fill(kRed).frame(40, 40)),
                            at({40, 40}, 1));
        return harness.render().pixel(11, 0).a;
    };
    // Eleven points along the top edge a circular corner has ended; a continuous one is still easing in.
    EXPECT_EQ(alphaNearCorner(RoundedCornerStyle::circular), 255);
    EXPECT_LT(alphaNearCorner(RoundedCornerStyle::continuous), 255);

    // Top corners only.
    ViewHarness top(
        pinned(Shape::unevenRoundedRectangle({.topLeading = 10, .topTrailing = 10}).fill(kRed).frame(40, 40)),
        at({40, 40}, 1));
    const Image picture = top.render();
    EXPECT_EQ(picture.pixel(0, 0).a, 0);
    EXPECT_EQ(picture.pixel(0, 39).a, 255);
}

TEST_F(DrawingTest, ModifiersDrawInOrder) {
    struct Case {
        const char* name;
        View view;
        std::function<void(const Image&)> check;
    };
    const Case cases[] = {
        {"a background draws behind, an overlay in front",
         pinned(color(kRed)
                    .frame(20, 20)
                    .background(color(kBlue).padding(-5))
                    .overlay(color(kBlue).frame(4, 4))),
         [](const Image& p) {
             EXPECT_EQ(pixelAt(p, 22, 10), (Rgba8{0, 0, 255, 255}));  // background beyond the content
             EXPECT_EQ(pixelAt(p, 5, 5), (Rgba8{255, 0, 0, 255}));
             EXPECT_EQ(pixelAt(p, 10, 10), (Rgba8{0, 0, 255, 255}));  // overlay centred
         }},
        {"a clip shape keeps only what is inside it",
         pinned(color(kRed).frame(20, 20).clipShape(Shape::circle())),
         [](const Image& p) {
             EXPECT_EQ(pixelAt(p, 0.5, 0.5).a, 0);
             EXPECT_EQ(pixelAt(p, 10, 10).a, 255);
         }},
        {"a gradient mask fades the content out",
         pinned(color(kRed).frame(40, 10).mask(color(
             ShapeStyle::linearGradient(Gradient::evenly({render::Color::black(), render::Color::clear()}),
                                        UnitPoint::leading(), UnitPoint::trailing())))),
         [](const Image& p) {
             EXPECT_GT(pixelAt(p, 2, 5).a, 230);
             EXPECT_NEAR(pixelAt(p, 20, 5).a, 128, 12);
             EXPECT_LT(pixelAt(p, 38, 5).a, 25);
             EXPECT_EQ(pixelAt(p, 20, 5).r, 255);
         }},
        {"a shadow falls outside the frame",
         pinned(color(kRed).frame(20, 20).shadow(render::Color::black(), 4, 0, 3).padding(10)),
         [](const Image& p) {
             EXPECT_EQ(pixelAt(p, 20, 20), (Rgba8{255, 0, 0, 255}));
             EXPECT_GT(pixelAt(p, 20, 32).a, 0);  // below, where the shadow is moved
             EXPECT_EQ(pixelAt(p, 20, 32).r, 0);
             EXPECT_EQ(pixelAt(p, 0.5, 20).a, 0);  // out of its reach
         }},
        {"a radial gradient fills from its centre",
         pinned(color(ShapeStyle::radialGradient(Gradient::evenly({kRed, kBlue}), UnitPoint::center(), 0, 10))
                    .frame(20, 20)),
         [](const Image& p) {
             EXPECT_GT(pixelAt(p, 10, 10).r, 230);
             EXPECT_GT(pixelAt(p, 0.5, 0.5).b, 230);
         }},
        {"the primary colour follows the colour scheme",
         pinned(color(ShapeStyle::primary()).frame(10, 10).colorScheme(ColorScheme::dark)),
         [](const Image& p) {
             EXPECT_EQ(pixelAt(p, 5, 5), (Rgba8{255, 255, 255, 217}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHarness harness(c.view, at({50, 50}));
        c.check(harness.render());
    }
}

TEST_F(DrawingTest, TemplateImagesAndSymbolsTakeTheForegroundStyle) {
    Image picture = *Image::create(4, 4, 2).image;
    picture.fill(Rgba8{0, 255, 0, 255});
    const testing::BoxSymbolSource symbols;
    ViewHarness::Options options = at({60, 20});
    options.symbols = &symbols;
    const View row =
        pinned(hstack(VerticalAlignment::top, 0.0,
                      {image(picture).renderingMode(ImageRenderingMode::asTemplate),
                       image(picture).resizable().frame(4, 4), symbol("eye.slash").font(Font::system(10)),
                       symbol("eye.slash")
                           .font(Font::system(10))
                           .symbolRenderingMode(SymbolRenderingMode::hierarchical),
                       symbol("missing").font(Font::system(10)).id("missing")})
                   .foregroundStyle(kRed));
    ViewHarness harness(row, options);
    const Image drawn = harness.render();
    EXPECT_EQ(pixelAt(drawn, 1, 1), (Rgba8{255, 0, 0, 255}));  // template: the alpha in red
    EXPECT_EQ(pixelAt(drawn, 3, 1), (Rgba8{0, 255, 0, 255}));  // resizable original, stretched
    EXPECT_EQ(pixelAt(drawn, 7, 5), (Rgba8{255, 0, 0, 255}));  // monochrome: both layers red
    EXPECT_EQ(pixelAt(drawn, 13, 5), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(drawn, 23, 5), (Rgba8{255, 0, 0, 128}));  // hierarchical: the second layer at half
    // A symbol the library lacks keeps a square of the font size and draws nothing.
    EXPECT_EQ(harness.findId("missing")->frame().size, (Size{10, 10}));
    EXPECT_EQ(pixelAt(drawn, 31, 5).a, 0);
    EXPECT_EQ(*harness.findKind("Symbol")->property("pointSize"), "10");
}

// A cell of a grid: a rounded rectangle whose fill follows its state.
struct Cell {
    int index = 0;
    State<bool> selected{false};
    View body() const {
        return zstack({Shape::roundedRectangle(8, RoundedCornerStyle::continuous)
                           .fill(selected.get() ? ShapeStyle(kBlue) : ShapeStyle(kRed)),
                       Shape::circle().fill(render::Color::white()).frame(6, 6)})
            .frame(36, 36);
    }
};

TEST_F(DrawingTest, ARerenderRepaintsOnlyWhatChangedAndMatchesAFullPaint) {
    std::vector<View> cells;
    for (int i = 0; i < 12; ++i) {
        cells.push_back(Cell{i});
    }
    const View board =
        pinned(grid({{36, 4}, {36, 4}, {36, 4}, {36, 4}}, 4, cells).shadow(render::Color::black(), 2));
    ViewHarness harness(board, at({160, 120}));
    harness.render();
    const std::size_t before = harness.graph().statistics().primitivesDrawn;
    harness.findAll<Cell>()[5].value<Cell>()->selected.set(true);
    runUntilIdle();
    const Image repainted = harness.render();
    // A shadow around the grid makes its whole picture repaint, so the blur stays whole.
    EXPECT_EQ(pixelAt(repainted, 40 + 18, 40 + 4), (Rgba8{0, 0, 255, 255}));
    ViewHarness fresh(board, at({160, 120}));
    fresh.findAll<Cell>()[5].value<Cell>()->selected.set(true);
    runUntilIdle();
    EXPECT_EQ(repainted, fresh.render());
    EXPECT_GT(harness.graph().statistics().primitivesDrawn, before);

    const View plain = pinned(grid({{36, 4}, {36, 4}, {36, 4}, {36, 4}}, 4, cells));
    ViewHarness cellsOnly(plain, at({160, 120}));
    cellsOnly.render();
    const std::size_t drawnBefore = cellsOnly.graph().statistics().primitivesDrawn;
    cellsOnly.findAll<Cell>()[5].value<Cell>()->selected.set(true);
    runUntilIdle();
    const Image changed = cellsOnly.render();
    EXPECT_EQ(cellsOnly.graph().statistics().primitivesDrawn - drawnBefore, 2u);  // one cell's two shapes
    EXPECT_EQ(pixelAt(changed, 40 + 18, 40 + 4), (Rgba8{0, 0, 255, 255}));
    ViewHarness freshCells(plain, at({160, 120}));
    freshCells.findAll<Cell>()[5].value<Cell>()->selected.set(true);
    runUntilIdle();
    EXPECT_EQ(changed, freshCells.render());
}

// Redraws alternate between pictures: one still held is never written, and each redraw, whichever
// picture it reuses, matches a whole paint of the same state.
TEST_F(DrawingTest, RedrawsReusePicturesLetGoOfAndNeverWriteOneStillHeld) {
    std::vector<View> cells;
    for (int i = 0; i < 12; ++i) {
        cells.push_back(Cell{i});
    }
    const View board = pinned(grid({{36, 4}, {36, 4}, {36, 4}, {36, 4}}, 4, cells));
    ViewHarness harness(board, at({160, 120}));
    // The board with the given cells selected, painted whole by a graph of its own.
    const auto freshBoard = [&](const std::vector<int>& selected) {
        ViewHarness fresh(board, at({160, 120}));
        for (const int index : selected) {
            fresh.findAll<Cell>()[static_cast<std::size_t>(index)].value<Cell>()->selected.set(true);
        }
        runUntilIdle();
        return fresh.render();
    };
    // Each step selects a cell, then keeps the picture (as a window showing it does) or lets it go.
    struct Step {
        int cell;
        bool kept;
    };
    const Step steps[] = {{5, true}, {0, true}, {11, false}, {2, false}, {7, true}, {9, true}, {3, true}};
    std::vector<int> selected;
    std::optional<Image> held;
    std::vector<std::uint8_t> heldBytes;
    harness.render();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.cell);
        harness.findAll<Cell>()[static_cast<std::size_t>(step.cell)].value<Cell>()->selected.set(true);
        selected.push_back(step.cell);
        runUntilIdle();
        Image picture = harness.render();
        if (held) {
            EXPECT_TRUE(std::equal(heldBytes.begin(), heldBytes.end(), held->bytes().begin()));
        }
        EXPECT_EQ(picture, freshBoard(selected));
        held.reset();
        if (step.kept) {
            heldBytes.assign(picture.bytes().begin(), picture.bytes().end());
            held = std::move(picture);
        }
    }
}

// A window that shrinks and grows again is repainted in the canvas it had: its memory stays that of the
// largest picture, and each picture matches a fresh graph's at that size (nothing of an earlier, larger
// picture shows through where nothing is drawn now).
TEST_F(DrawingTest, AResizedGraphRepaintsInTheCanvasItKept) {
    std::vector<View> cells;
    for (int i = 0; i < 12; ++i) {
        cells.push_back(Cell{i});
    }
    // The shadow makes the canvas keep a layer and a blur besides its own pixels.
    const View board =
        pinned(grid({{36, 4}, {36, 4}, {36, 4}, {36, 4}}, 4, cells).shadow(render::Color::black(), 2));
    ViewHarness harness(board, at({170, 130}));
    // The last picture stays held while the next is drawn, as by a window showing it.
    Image shown = harness.render();
    const std::size_t kept = harness.graph().statistics().canvasBytes;
    EXPECT_GE(kept, std::size_t{340} * 260 * Image::kBytesPerPixel);
    // After the first two sizes, each as large as any later one, the pictures take turns in their
    // memory.
    std::set<const std::uint8_t*> pictureMemory{shown.bytes().data()};
    const Size sizes[] = {{130, 170}, {100, 80}, {170, 130}, {60, 140}, {170, 30}, {120, 100}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
        harness.graph().setSize(size);
        Image picture = harness.render();
        EXPECT_EQ(harness.graph().statistics().canvasBytes, kept);
        pictureMemory.insert(picture.bytes().data());
        ViewHarness fresh(board, at(size));
        EXPECT_EQ(picture, fresh.render());
        shown = std::move(picture);
    }
    EXPECT_EQ(pictureMemory.size(), 2u);
}

struct Counter {
    Observable<int>* count;
    View body() const {
        std::vector<View> cells;
        for (int i = 0; i < 4; ++i) {
            cells.push_back(Cell{i});
        }
        return pinned(vstack({grid({{36, 4}, {36, 4}}, 4, cells), text(std::to_string(count->get()))}));
    }
};

TEST_F(DrawingTest, AParentThatRerendersRepaintsOnlyChildrenWhosePictureChanged) {
    Observable<int> count{0};
    ViewHarness harness(Counter{&count}, at({120, 120}));
    harness.render();
    const std::size_t before = harness.graph().statistics().primitivesDrawn;
    count = 1;
    runUntilIdle();
    harness.render();
    // Every cell's body ran again, but only the text's picture changed.
    EXPECT_EQ(harness.graph().statistics().primitivesDrawn - before, 1u);
}

}  // namespace drawing_test
}  // namespace
}  // namespace ombrix::ui
