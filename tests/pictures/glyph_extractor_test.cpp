#include <gtest/gtest.h>

#include "pictures/glyph_extractor.h"

namespace ombrix {
namespace {

TEST(GlyphExtractorTest, BarToneIsStoredByItsRawText) {
    using GlyphExtractor::BarTone;
    for (const BarTone tone : {BarTone::dark, BarTone::light}) {
        EXPECT_EQ(GlyphExtractor::parseBarTone(GlyphExtractor::rawValue(tone)), tone);
    }
    EXPECT_EQ(GlyphExtractor::rawValue(BarTone::dark), "dark");
    EXPECT_EQ(GlyphExtractor::parseBarTone("Dark"), std::nullopt);
}

}  // namespace
}  // namespace ombrix
