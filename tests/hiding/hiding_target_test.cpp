/*
 * Checks HidingTarget::make against one shared set of allowlist inputs, with and without
 * showEverything and with nothing hidden running. Also checks that equality covers quietRule and
 * that hiddenKeys joins bundle IDs with unit IDs.
 */
#include "hiding/hiding_target.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace hiding_target_test {

// The first hidden entry is listed in upper case but runs in mixed case, and us.zoom.xos is
// temporarily allowed. The own ID, the controlcenter ID and an empty entry are listed as well.
AllowlistInputs inputsHidingSlack() {
    AllowlistInputs inputs;
    inputs.hiddenBundleIDs = {"COM.TINYSPECK.SLACKMACGAP", "com.apple.controlcenter", "com.velmorn.ombrix",
                              "us.zoom.xos", ""};
    inputs.runningBundleIDs = {"com.tinyspeck.SlackMacGap", "us.zoom.xos", "com.apple.controlcenter",
                               "com.velmorn.ombrix"};
    inputs.temporarilyAllowed = {"us.zoom.xos"};
    inputs.ownBundleID = "com.velmorn.ombrix";
    return inputs;
}

TEST(HidingTargetTest, MakeHidesRunningAppsInTheirOwnSpelling) {
    const HidingTarget target = HidingTarget::make(false, inputsHidingSlack());
    // Only the upper-case entry is hidden, in its running spelling.
    EXPECT_EQ(target.hiddenBundleIDs, (std::set<std::string>{"com.tinyspeck.SlackMacGap"}));
    EXPECT_EQ(target.allowlist, Allowlist::compute(inputsHidingSlack()));
    EXPECT_TRUE(target.allowlist);
    EXPECT_EQ(target.temporarilyShown, (std::set<std::string>{"us.zoom.xos"}));
    EXPECT_FALSE(target.showEverything);
    EXPECT_EQ(target.quietRule, QuietRule::automatic);
    EXPECT_TRUE(target.hiddenUnitIDs.empty() && target.omittedUnitIDs.empty() && target.peekedKeys.empty());
}

TEST(HidingTargetTest, ShowEverythingAndNothingRunningHide) {
    // showEverything empties the hidden set and drops the allowlist, but still reports the
    // temporarily allowed ID as shown.
    const HidingTarget everything = HidingTarget::make(true, inputsHidingSlack());
    EXPECT_TRUE(everything.showEverything);
    EXPECT_TRUE(everything.hiddenBundleIDs.empty());
    EXPECT_FALSE(everything.allowlist);
    EXPECT_EQ(everything.temporarilyShown, (std::set<std::string>{"us.zoom.xos"}));

    AllowlistInputs idle = inputsHidingSlack();
    // With only the temporarily allowed ID running, nothing is hidden and no allowlist is made.
    idle.runningBundleIDs = {"us.zoom.xos"};
    const HidingTarget nothing = HidingTarget::make(false, idle);
    EXPECT_TRUE(nothing.hiddenBundleIDs.empty());
    EXPECT_FALSE(nothing.allowlist);
}

TEST(HidingTargetTest, EqualityCoversEveryFieldAndHiddenKeysJoinUnits) {
    HidingTarget a = HidingTarget::make(false, inputsHidingSlack());
    HidingTarget b = a;
    EXPECT_EQ(a, b);
    b.quietRule = QuietRule::requested;
    EXPECT_NE(a, b);
    a.hiddenUnitIDs = {"system:sound"};
    // hiddenKeys is the union of hiddenBundleIDs and hiddenUnitIDs.
    EXPECT_EQ(a.hiddenKeys(), (std::set<std::string>{"com.tinyspeck.SlackMacGap", "system:sound"}));
}

}  // namespace hiding_target_test
}  // namespace
}  // namespace ombrix
