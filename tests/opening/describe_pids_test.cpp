/*
 * Checks that describePIDs joins PIDs in ascending order with commas, gives "the app" when its
 * flag is set, and gives empty text for none.
 */
#include <gtest/gtest.h>

#include "opening/describe_pids.h"

namespace ombrix {
namespace {
namespace describe_pids_test {

TEST(DescribePIDsTest, ListsPIDsInAscendingOrderOrNamesTheApp) {
    EXPECT_EQ(describePIDs({812, 97}, false), "97,812");
    EXPECT_EQ(describePIDs({812, 97}, true), "the app");
    EXPECT_EQ(describePIDs({}, false), "");
}

}  // namespace describe_pids_test
}  // namespace
}  // namespace ombrix
