/*
 * Checks that each tier's raw value equals its log text and parses back to that tier, while a
 * partial text such as "direct" or an empty string parses to no value.
 */
#include <gtest/gtest.h>

#include "hiding/peek_tier.h"

namespace ombrix {
namespace {
namespace peek_tier_test {

TEST(PeekTierTest, RawAndLogTextsRoundTrip) {
    const struct {
        PeekTier tier;
        std::string_view raw;
    } cases[] = {
        {PeekTier::narrowing, "narrowing"},
        {PeekTier::direct, "direct move"},
        {PeekTier::collapse, "brief collapse"},
        {PeekTier::alreadyShown, "already beside the chevron"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rawValue(c.tier), c.raw);
        EXPECT_EQ(logText(c.tier), c.raw);
        EXPECT_EQ(parsePeekTier(c.raw), c.tier) << c.raw;
    }
    EXPECT_EQ(parsePeekTier("direct"), std::nullopt);
    EXPECT_EQ(parsePeekTier(""), std::nullopt);
}

}  // namespace peek_tier_test
}  // namespace
}  // namespace ombrix
