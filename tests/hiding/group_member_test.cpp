/*
 * Checks how a GroupMember is built from an AppIdentity, how expandedBundleIDs turns grouping keys
 * into the bundle IDs of their members, and that each GroupMember field takes part in its hash.
 * The first two tests are table-driven, and each case name is streamed into failure messages so
 * the failing row can be found.
 */
#include "hiding/group_member.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/hash_checks.h"

namespace ombrix {
namespace {
namespace group_member_test {

// As the cases show, an agent nested inside Tool.app groups under com.tool rather than its own
// com.tool.agent. An identity with no bundle ID groups as "path:" plus its path. With no path
// either, it falls back to "path:" plus its name, as in "path:tool".
TEST(GroupMemberTest, GroupsUnderTheEnclosingAppOrPath) {
    struct Case {
        std::string name;
        AppIdentity identity;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"agent inside an app",
         {"com.tool.agent", "Agent", "/Applications/Tool.app/Contents/Agent.app", "com.tool", "Tool",
          "/Applications/Tool.app", InstallLocation::applications},
         "com.tool"},
        {"plain app",
         {"com.tool", "Tool", "/Applications/Tool.app", {}, {}, {}, InstallLocation::applications},
         "com.tool"},
        {"no bundle identifier",
         {{}, "Tool", "/opt/Tool.app", {}, {}, {}, InstallLocation::outside},
         "path:/opt/Tool.app"},
        {"no bundle identifier nor path",
         {{}, "tool", {}, {}, {}, {}, InstallLocation::unknown},
         "path:tool"},
    };
    for (const Case& c : cases) {
        const GroupMember member(c.identity);
        EXPECT_EQ(member.groupingID, c.expected) << c.name;
        EXPECT_EQ(member.bundleID, c.identity.bundleID) << c.name;
        EXPECT_EQ(member.parentBundleID, c.identity.parentBundleID) << c.name;
    }
}

// Keys are matched against each member's groupingID and replaced or joined by the bundle IDs of
// the matching members. Keys with the system: prefix and the empty key produce nothing. A
// bundle-style key with no members stays as written.
TEST(GroupMemberTest, ExpandsOwnerKeysThroughTheirMembers) {
    const std::vector<GroupMember> members{
        {"com.tool", "com.tool", std::nullopt},
        {"com.tool", "com.tool.agent", "com.tool"},
        {"path:/opt/Thing.app", std::nullopt, std::nullopt},
        {"path:/opt/Helper.app", "com.helper", std::nullopt},
        {"com.other", "com.other", std::nullopt},
    };
    // COM.TOOL matches the com.tool group regardless of case, so the result holds the key as given
    // plus com.tool and com.tool.agent.
    EXPECT_EQ(expandedBundleIDs({"COM.TOOL"}, members),
              (std::set<std::string>{"COM.TOOL", "com.tool", "com.tool.agent"}));
    // Path keys are not kept themselves: Thing.app has no bundle ID and adds nothing, while
    // Helper.app adds com.helper.
    EXPECT_EQ(expandedBundleIDs({"path:/opt/Helper.app", "path:/opt/Thing.app"}, members),
              (std::set<std::string>{"com.helper"}));
    EXPECT_TRUE(expandedBundleIDs({"system:sound", "system:wifi"}, members).empty());
    EXPECT_EQ(expandedBundleIDs({"system:sound", "com.unknown", ""}, members),
              (std::set<std::string>{"com.unknown"}));
}

// Each lambda changes exactly one field of the base member, one mutation per field name, so every
// field must affect the result.
TEST(GroupMemberTest, HashesFieldByField) {
    testing::expectEveryFieldTakesPart<GroupMember>(
        {"com.tool", "com.tool.agent", "com.tool"},
        {
            {"groupingID", [](GroupMember& m) { m.groupingID = "com.other"; }},
            {"bundleID", [](GroupMember& m) { m.bundleID.reset(); }},
            {"parentBundleID", [](GroupMember& m) { m.parentBundleID = "com.other"; }},
        });
}

}  // namespace group_member_test
}  // namespace
}  // namespace ombrix
