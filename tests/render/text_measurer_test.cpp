#include <gtest/gtest.h>

#include "render/fixed_advance_text_measurer.h"
#include "render/qt_text_measurer.h"
#include "render/system_font.h"

namespace ombrix::render {
namespace {
namespace text_measurer_test {

TEST(FixedAdvanceTextMeasurerTest, AdvancesAFixedFractionPerGrapheme) {
    const FixedAdvanceTextMeasurer measurer;  // 0.6 advance, 0.8 ascent, 0.2 descent
    struct Case {
        const char* name;
        std::string text;
        double expectedWidth;  // at 10 points
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"ASCII", "abc", 18},
        {"e with a combining accent is one character", "e\xCC\x81", 6},
        {"precomposed accent", "\xC3\xA9", 6},
        {"a flag is one character", "\xF0\x9F\x87\xB9\xF0\x9F\x87\xB7", 6},
        {"spaces count", " a ", 18},
        {"invalid UTF-8 does not throw the count off by more than its bytes",
         "a\xFF"
         "b",
         18},
    };
    for (const Case& c : cases) {
        const TextMetrics metrics = measurer.measure(c.text, Font{10});
        EXPECT_DOUBLE_EQ(metrics.width, c.expectedWidth) << c.name;
        EXPECT_DOUBLE_EQ(metrics.ascent, 8) << c.name;
        EXPECT_DOUBLE_EQ(metrics.descent, 2) << c.name;
    }
    // Weight does not matter; the size scales everything; the answer never changes.
    EXPECT_EQ(measurer.measure("Wi-Fi", 20, FontWeight::bold),
              measurer.measure("Wi-Fi", 20, FontWeight::regular));
    EXPECT_DOUBLE_EQ(measurer.measure("Wi-Fi", 20, FontWeight::regular).width, 60);
    EXPECT_EQ(measurer.measure("Wi-Fi", Font{20}), measurer.measure("Wi-Fi", Font{20}));
}

TEST(FixedAdvanceTextMeasurerTest, InkBoundsSkipSurroundingWhiteSpace) {
    const FixedAdvanceTextMeasurer measurer(0.5, 1, 0);
    EXPECT_EQ(measurer.measure("  ab ", Font{10}).inkBounds, (Rect{10, -10, 10, 10}));
    EXPECT_TRUE(measurer.measure("   ", Font{10}).inkBounds.isEmpty());
    // Nonsense fractions and sizes count as zero rather than giving negative room.
    const FixedAdvanceTextMeasurer odd(-1, std::numeric_limits<double>::quiet_NaN(), 0.2);
    EXPECT_EQ(odd.measure("abc", Font{10}).width, 0);
    EXPECT_EQ(measurer.measure("abc", Font{-4}).width, 0);
}

// Views are laid out for the Mac's widths; without the font that stands in for the Mac's, texts wrap or
// cut far from the cause, so this names what is missing.
TEST(QtTextMeasurerTest, DrawsInTheSystemFont) {
    EXPECT_EQ(drawnFontFamily(), kSystemFontFamily)
        << "the font \"" << kSystemFontFamily
        << "\" is missing: install the Debian package fonts-inter (scripts/install-deps.sh)";
}

TEST(QtTextMeasurerTest, MeasuresRealGlyphs) {
    const QtTextMeasurer& measurer = QtTextMeasurer::shared();
    const TextMetrics narrow = measurer.measure("iii", Font{13});
    const TextMetrics wide = measurer.measure("WWW", Font{13});
    EXPECT_GT(narrow.width, 0);
    EXPECT_GT(wide.width, narrow.width);
    EXPECT_GT(narrow.ascent, 0);
    EXPECT_GT(narrow.descent, 0);
    // Twice the size takes about twice the room (unhinted glyphs scale linearly).
    EXPECT_NEAR(measurer.measure("WWW", Font{26}).width, 2 * wide.width, 0.5);
    EXPECT_GE(measurer.measure("Hello", Font{13, FontWeight::bold}).width,
              measurer.measure("Hello", Font{13, FontWeight::regular}).width);
    EXPECT_EQ(measurer.measure("", Font{13}).width, 0);
    EXPECT_EQ(measurer.measure("abc", Font{0}), TextMetrics{});
}

}  // namespace text_measurer_test
}  // namespace
}  // namespace ombrix::render
