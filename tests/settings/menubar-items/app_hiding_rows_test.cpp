/*
 * Checks two static helpers of AppHidingRows: ownerKeys, which lower-cases an input's id and then
 * its bundle identifier when one is set, keeping a duplicate or an empty key, and macOSOwnerIDs, a
 * set of exactly twelve lower-cased process identifiers matched case-sensitively.
 */
#include <gtest/gtest.h>

#include "settings/menubar-items/app_hiding_rows.h"

namespace ombrix {
namespace {

TEST(AppHidingRowsTest, OwnerKeysAreTheIdThenTheBundleIdentifierLowerCased) {
    AppHidingRows::Input input;
    input.id = "Com.Example.Mixed";
    input.bundleID = "Com.Example.Mixed";
    // Nothing is removed when both are the same.
    EXPECT_EQ(AppHidingRows::ownerKeys(input),
              (std::vector<std::string>{"com.example.mixed", "com.example.mixed"}));
    // An empty but present bundle identifier still yields a second key, "", so the second key
    // depends on the optional being set, not on its text.
    input.bundleID = "";
    EXPECT_EQ(AppHidingRows::ownerKeys(input), (std::vector<std::string>{"com.example.mixed", ""}));
    input.id = "path:/Apps/Tool";
    // With the optional reset only the id's key remains.
    input.bundleID.reset();
    EXPECT_EQ(AppHidingRows::ownerKeys(input), (std::vector<std::string>{"path:/apps/tool"}));
}

TEST(AppHidingRowsTest, TheMacOSOwnersAreTwelveLowerCasedProcesses) {
    const std::set<std::string>& ids = AppHidingRows::macOSOwnerIDs();
    EXPECT_EQ(ids.size(), 12u);
    for (const char* id : {"com.apple.controlcenter", "com.apple.menubaragent", "com.apple.loginwindow",
                           "com.apple.wifi.wifiagent", "com.apple.textinputmenuagent"}) {
        EXPECT_TRUE(ids.contains(id)) << id;
    }
    EXPECT_FALSE(ids.contains("com.apple.MenuBarAgent"));  // looked up lower-cased only
    EXPECT_FALSE(ids.contains("com.apple.campo"));
}

}  // namespace
}  // namespace ombrix
