/*
 * Checks that each BarChange case round-trips through its lower-case name, and that parseBarChange
 * refuses unknown or differently cased text.
 */
#include "hiding/bar_change.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace bar_change_test {

TEST(BarChangeTest, RawTextsAreTheCaseNames) {
    for (const auto& [change, raw] :
         {std::pair{BarChange::session, "session"}, std::pair{BarChange::hiding, "hiding"},
          std::pair{BarChange::layout, "layout"}}) {
        EXPECT_EQ(rawValue(change), raw);
        EXPECT_EQ(parseBarChange(raw), change);
    }
    EXPECT_FALSE(parseBarChange("wake"));
    EXPECT_FALSE(parseBarChange("Session"));
}

}  // namespace bar_change_test
}  // namespace
}  // namespace ombrix
