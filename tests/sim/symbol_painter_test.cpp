/*
 * Tests SymbolPainter masks. Every named symbol drawn at size 16 and scale 2 must give a
 * 32-pixel-wide image with some ink but not too much. An unknown name must give a drawn
 * placeholder, and a zero size must give an empty image. Within each group of symbols that share
 * an initial, every two masks must differ.
 */
#include "sim/symbol_painter.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace ombrix {
namespace {
namespace symbol_painter_test {

TEST(SymbolPainterTest, EverySymbolDrawsInkAndUnknownNamesAPlaceholder) {
    for (std::string_view name : SymbolPainter::symbolNames()) {
        // The width here is size times scale: 16 × 2 = 32.
        const Image mask = SymbolPainter::symbolMask(name, 16, 2);
        ASSERT_EQ(mask.width(), 32) << name;
        int ink = 0;
        for (int y = 0; y < mask.height(); ++y) {
            for (int x = 0; x < mask.width(); ++x) {
                // A pixel counts as ink when its alpha is above 128.
                ink += mask.pixel(x, y).a > 128 ? 1 : 0;
            }
        }
        // The mask must have between 13 and 767 inked pixels out of 1024. The upper bound,
        // 32·32·3/4 = 768, rejects a mask that is mostly filled.
        EXPECT_GT(ink, 12) << name;
        EXPECT_LT(ink, 32 * 32 * 3 / 4) << name;
    }
    EXPECT_FALSE(SymbolPainter::hasSymbol("no.such.symbol"));
    // An unknown name still returns a mask, so a test can check that the placeholder's frame is
    // drawn.
    const Image placeholder = SymbolPainter::symbolMask("no.such.symbol", 16, 1);
    EXPECT_GT(placeholder.pixel(1, 8).a, 100);  // the placeholder's frame
    EXPECT_TRUE(SymbolPainter::symbolMask("wifi", 0, 1).isEmpty());
}

TEST(SymbolPainterTest, SymbolsOfDifferentThingsThatShareAnInitialDrawDifferentPictures) {
    // Symbols a person picks between, grouped by the letter they begin with: a stand-in made of that
    // letter would draw each group alike.
    const std::vector<std::vector<std::string_view>> groups = {
        {"phone", "person.2", "pawprint", "puzzlepiece", "paintpalette", "powerplug", "photo"},
        {"cart", "cross.case", "curlybraces", "checklist", "computermouse", "character.bubble",
         "chart.bar.xaxis", "chart.line.uptrend.xyaxis"},
        {"airplane", "apple.terminal", "antenna.radiowaves.left.and.right", "arrow.up.arrow.down",
         "arrow.trianglehead.branch"},
        {"banknote", "bed.double", "brain", "book"},
        {"gamecontroller", "graduationcap", "gauge.with.dots.needle.67percent"},
        {"hammer", "hand.raised", "house"},
        {"shippingbox", "server.rack", "square.and.pencil", "sparkles"},
        {"figure.walk", "film", "flag"},
        {"radio", "ruler"},
        {"trophy", "textformat", "trash"},
        {"ladybug", "leaf"},
        {"eyedropper", "envelope"},
    };
    for (const auto& group : groups) {
        for (std::size_t i = 0; i < group.size(); ++i) {
            for (std::size_t j = i + 1; j < group.size(); ++j) {
                // Only pairs within one group are compared, at size 16 and scale 1. A group of N
                // names gives N(N−1)/2 checks, which is 28 for the eight c-names.
                EXPECT_NE(SymbolPainter::symbolMask(group[i], 16, 1),
                          SymbolPainter::symbolMask(group[j], 16, 1))
                    << group[i] << " and " << group[j] << " look alike";
            }
        }
    }
}

}  // namespace symbol_painter_test
}  // namespace
}  // namespace ombrix
