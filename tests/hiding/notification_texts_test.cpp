/*
 * Checks the text naming the apps shown for a notification. An empty set reads "nothing" either
 * way, and a non-empty set left unnamed gives one fixed phrase. Otherwise the names are sorted in
 * plain string order and joined by commas.
 */
#include <gtest/gtest.h>

#include "hiding/notification_texts.h"

namespace ombrix {
namespace {
namespace notification_texts_test {

TEST(NotificationTextsTest, DescribesTheHiddenAppsUnlessTheyMustStayUnnamed) {
    const struct {
        std::set<std::string> bundleIDs;
        bool leftUnnamed;
        std::string text;
    } cases[] = {
        {{}, false, "nothing"},
        {{}, true, "nothing"},
        {{"b.app", "a.app"}, false, "a.app, b.app"},
        {{"com.b", "Com.a"}, false, "Com.a, com.b"},  // string order: capitals first
        {{"a.app"}, true, "apps left unnamed for a notification"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describeAppsShownForNotification(c.bundleIDs, c.leftUnnamed), c.text);
    }
}

}  // namespace notification_texts_test
}  // namespace
}  // namespace ombrix
