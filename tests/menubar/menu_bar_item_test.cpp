/*
 * Checks that two items with the same key but different drawn frames are unequal values and both
 * stay in an unordered set, while their keys hash and compare as one.
 */
#include "menubar/menu_bar_item.h"

#include <unordered_set>

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace menu_bar_item_test {

TEST(MenuBarItemTest, ValuesDifferButIdentityIsTheKey) {
    MenuBarItem a;
    a.id = MenuBarItemKey{"com.example.app", "idx:0"};
    a.owner.name = "App";
    a.appFrame = Rect(100, 0, 30, 24);
    MenuBarItem b = a;
    b.drawnFrame = Rect(100, 0, 30, 24);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id, b.id);
    std::unordered_set<MenuBarItem> set{a, b, a};
    EXPECT_EQ(set.size(), 2u);
    std::unordered_set<MenuBarItemKey> keys{a.id, b.id};
    EXPECT_EQ(keys.size(), 1u);
}

}  // namespace menu_bar_item_test
}  // namespace
}  // namespace ombrix
