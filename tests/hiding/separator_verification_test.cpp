/*
 * Checks SeparatorVerification::summary. A default value reads "verified". Otherwise the summary
 * gives the sizes of the still-shown and not-shown lists and adds "chevron hidden" only when the
 * flag is true, even when both lists are empty.
 */
#include "hiding/separator_verification.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace separator_verification_test {

TEST(SeparatorVerificationTest, Summary) {
    const struct {
        SeparatorVerification verification;
        std::string text;
    } cases[] = {
        {{}, "verified"},
        {{{"com.a", "com.b"}, {}, true}, "still shown 2 items, not shown 0 items, chevron hidden"},
        {{{}, {"com.a"}, false}, "still shown 0 items, not shown 1 items"},
        {{{}, {}, true}, "still shown 0 items, not shown 0 items, chevron hidden"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.verification.summary(), c.text);
    }
}

}  // namespace separator_verification_test
}  // namespace
}  // namespace ombrix
