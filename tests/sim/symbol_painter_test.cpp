#include "sim/symbol_painter.h"

#include <gtest/gtest.h>

#include <string_view>

namespace ombrix {
namespace {
namespace symbol_painter_test {

TEST(SymbolPainterTest, EverySymbolDrawsInkAndUnknownNamesAPlaceholder) {
    for (std::string_view name : SymbolPainter::symbolNames()) {
        const Image mask = SymbolPainter::symbolMask(name, 16, 2);
        ASSERT_EQ(mask.width(), 32) << name;
        int ink = 0;
        for (int y = 0; y < mask.height(); ++y) {
            for (int x = 0; x < mask.width(); ++x) {
                ink += mask.pixel(x, y).a > 128 ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 12) << name;
        EXPECT_LT(ink, 32 * 32 * 3 / 4) << name;
    }
    EXPECT_FALSE(SymbolPainter::hasSymbol("no.such.symbol"));
    const Image placeholder = SymbolPainter::symbolMask("no.such.symbol", 16, 1);
    EXPECT_GT(placeholder.pixel(1, 8).a, 100);  // the placeholder's frame
    EXPECT_TRUE(SymbolPainter::symbolMask("wifi", 0, 1).isEmpty());
}

}  // namespace symbol_painter_test
}  // namespace
}  // namespace ombrix
