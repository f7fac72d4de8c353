#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/panel_ordering.h"

namespace ombrix {
namespace {

using Order = std::vector<std::string>;

TEST(PanelOrderingTest, ReplacingCampoEntries) {
    struct Case {
        Order order;
        Order replacements;
        Order expected;
    };
    const std::vector<Case> cases = {
        {{"a", "COM.APPLE.CAMPO", "b"}, {"x", "y"}, {"a", "b", "x", "y"}},
        {{"a", "com.apple.campo", "b"}, {}, {"a", "com.apple.campo", "b"}},
        // Repeats are left for the memory's merge.
        {{"x", "com.apple.campo", "com.apple.Campo"}, {"x"}, {"x", "x"}},
        {{}, {"x"}, {"x"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelOrdering::replacingCampoEntries(c.order, c.replacements), c.expected);
    }
}

}  // namespace
}  // namespace ombrix
