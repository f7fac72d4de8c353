/*
 * Checks keyListText and systemItemSuffix, which turn key sets into short English lists for texts
 * and logs.
 */
#include "hiding/hiding_texts.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace hiding_texts_test {

TEST(HidingTextsTest, KeyListAndSystemItemSuffix) {
    // An empty set prints as "nothing"; keys come out sorted and system: keys are folded into a
    // count.
    EXPECT_EQ(keyListText({}), "nothing");
    EXPECT_EQ(keyListText({"com.app", "system:sound"}), "com.app, a system item");
    EXPECT_EQ(keyListText({"system:sound", "system:wifi"}), "2 system items");
    EXPECT_EQ(keyListText({"com.b", "com.a"}), "com.a, com.b");
    EXPECT_EQ(systemItemSuffix({}), "");
    EXPECT_EQ(systemItemSuffix({"system:sound"}), " and 1 system item");
    EXPECT_EQ(systemItemSuffix({"system:sound", "system:wifi", "system:focus"}), " and 3 system items");
}

}  // namespace hiding_texts_test
}  // namespace
}  // namespace ombrix
