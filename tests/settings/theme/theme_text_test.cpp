// The Theme section's shared texts.
#include "settings/theme/theme_text.h"

#include <gtest/gtest.h>

#include "runtime/unicode.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace theme_text_test {

class ThemeTextTest : public testing::RuntimeTest {};

// Each case is a well's index and the number of wells: one well is the tint, two are top and
// bottom, and three add a middle. A count of zero still gives "Tint".
TEST_F(ThemeTextTest, WellLabelsNameTheirPlace) {
    struct Case {
        std::size_t index;
        std::size_t count;
        const char* label;
    };
    for (const Case& c : {Case{0, 1, "Tint"}, Case{0, 2, "Top colour"}, Case{1, 2, "Bottom colour"},
                          Case{1, 3, "Middle colour"}, Case{2, 3, "Bottom colour"}, Case{0, 0, "Tint"}}) {
        EXPECT_EQ(ThemeText::wellLabel(c.index, c.count), c.label) << c.index << " of " << c.count;
    }
}

TEST_F(ThemeTextTest, PercentsHaveNoFraction) {
    struct Case {
        double value;
        const char* text;
    };
    // Percents are whole numbers with no fraction digits, so 0.994 shows as "99%".
    for (const Case& c : {Case{0.62, "62%"}, Case{0, "0%"}, Case{1, "100%"}, Case{0.994, "99%"}}) {
        EXPECT_EQ(ThemeText::percent(c.value), c.text);
    }
}

TEST_F(ThemeTextTest, WarningsAndTheirRoom) {
    EXPECT_EQ(ThemeText::warningText(PanelTheme::StrengthWarning::none), std::nullopt);
    // The light-strength warning is the longest warning text. Its 83 characters are counted with
    // unicode::characterCount, not as bytes.
    EXPECT_EQ(ThemeText::longestWarningText(), *ThemeText::warningText(PanelTheme::StrengthWarning::light));
    EXPECT_EQ(unicode::characterCount(ThemeText::longestWarningText()), 83u);
    EXPECT_EQ(ThemeText::warningLabel("Too dark."), "Warning, Too dark.");
    EXPECT_EQ(ThemeText::warningValue("62%"), "62%, may be hard to read");
    // The longest clear-tint caption is the one used over a light wallpaper.
    EXPECT_EQ(ThemeText::longestClearTintCaption(),
              ThemeText::clearTintCaption(ThemeSettingsModel::ClearTintCaption::overLight));
    // The colour name comes first, then the horizontal offset, then the vertical one.
    EXPECT_EQ(ThemeText::pointValue("purple", "20%", "80%"), "purple, 20% from the left, 80% from the top");
    EXPECT_EQ(ThemeText::pointLabel(2, 3), "Colour 2 of 3");
}

}  // namespace theme_text_test
}  // namespace
}  // namespace ombrix
