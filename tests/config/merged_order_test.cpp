/*
 * Checks mergedOrder against a table of remembered and new orderings, one expectation per case.
 */
#include "config/merged_order.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace merged_order_test {

using Entries = std::vector<std::string>;

TEST(MergedOrderTest, MergesARememberedOrderWithANewOne) {
    struct Case {
        Entries oldOrder;
        Entries newOrder;
        Entries expected;
    };
    // First case: c and a take the new order, the old b and d follow, and the unseen e comes last;
    // new repeats drop while old repeats stay.
    const Case cases[] = {
        {{"a", "b", "c", "d"}, {"c", "a", "e"}, {"c", "a", "b", "d", "e"}},
        {{}, {"b", "a", "b"}, {"b", "a"}},
        {{"x", "y"}, {}, {"x", "y"}},
        {{"a", "b", "c"}, {"a", "b", "c"}, {"a", "b", "c"}},
        {{"a", "x", "a"}, {"b"}, {"a", "x", "a", "b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mergedOrder(c.oldOrder, c.newOrder), c.expected);
    }
}

}  // namespace merged_order_test
}  // namespace
}  // namespace ombrix
