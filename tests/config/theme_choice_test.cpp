/*
 * Checks ThemeAdjustment::isNeutral over a table of adjustments. The four fields are, going by the
 * case names, strength, frost, glass style and tint. An adjustment is neutral when nothing is set,
 * when the style is "frosted", or when the numbers are zero (negative zero included). A "tinted"
 * style, a nonzero strength or a NaN tint makes it not neutral.
 */
#include "config/theme_choice.h"

#include <limits>
#include <optional>

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace theme_choice_test {

TEST(ThemeChoiceTest, AdjustmentNeutrality) {
    struct Case {
        const char* name;
        ThemeAdjustment adjustment;
        bool neutral;
    };
    const Case cases[] = {
        {"nothing set", {}, true},
        {"a frosted glass style", {std::nullopt, std::nullopt, "frosted", std::nullopt}, true},
        {"a tinted glass style", {std::nullopt, std::nullopt, "tinted", std::nullopt}, false},
        {"a negative zero strength", {-0.0, std::nullopt, std::nullopt, std::nullopt}, true},
        {"zero frost and tint", {std::nullopt, 0.0, std::nullopt, 0.0}, true},
        {"a strength", {0.1, std::nullopt, std::nullopt, std::nullopt}, false},
        {"a NaN tint",
         {std::nullopt, std::nullopt, std::nullopt, std::numeric_limits<double>::quiet_NaN()},
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.adjustment.isNeutral(), c.neutral) << c.name;
    }
}

}  // namespace theme_choice_test
}  // namespace
}  // namespace ombrix
