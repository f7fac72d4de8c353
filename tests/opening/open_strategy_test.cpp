/*
 * Checks that openStrategyOrder puts a learned strategy ahead of the default press, click, ask
 * order, and drops revealThenClick when clicks are not allowed. It also checks that every
 * strategy's raw string parses back to that strategy, and that parsing is case-sensitive.
 */
#include <gtest/gtest.h>

#include "opening/open_strategy.h"

namespace ombrix {
namespace {
namespace open_strategy_test {

using Order = std::vector<OpenStrategy>;
constexpr OpenStrategy press = OpenStrategy::pressHidden;
constexpr OpenStrategy click = OpenStrategy::revealThenClick;
constexpr OpenStrategy ask = OpenStrategy::revealForClick;

TEST(OpenStrategyTest, OrdersTheLearnedStrategyFirst) {
    struct Case {
        std::optional<OpenStrategy> learned;
        bool allowsClick;
        Order order;
    };
    // Without clicks, a learned revealThenClick falls back to the default order. A learned
    // revealForClick moves ahead of pressHidden, but with clicks allowed it still follows
    // revealThenClick.
    const Case cases[] = {
        {std::nullopt, true, {press, click, ask}},
        {press, true, {press, click, ask}},
        {click, true, {click, press, ask}},
        {ask, true, {click, ask, press}},
        {std::nullopt, false, {press, ask}},
        {press, false, {press, ask}},
        {click, false, {press, ask}},
        {ask, false, {ask, press}},
    };
    for (const Case& c : cases) {
        // Names each case by its learned strategy, or "none", so a failing row can be told apart.
        SCOPED_TRACE(std::string(c.learned ? rawValue(*c.learned) : "none") +
                     (c.allowsClick ? "" : ", no click"));
        EXPECT_EQ(openStrategyOrder(c.learned, c.allowsClick), c.order);
    }
}

TEST(OpenStrategyTest, RawValuesAreTheCaseNames) {
    for (const OpenStrategy strategy : kAllOpenStrategies) {
        EXPECT_EQ(parseOpenStrategy(rawValue(strategy)), strategy);
    }
    EXPECT_EQ(rawValue(OpenStrategy::revealThenClick), "revealThenClick");
    EXPECT_EQ(parseOpenStrategy("PressHidden"), std::nullopt);
}

}  // namespace open_strategy_test
}  // namespace
}  // namespace ombrix
