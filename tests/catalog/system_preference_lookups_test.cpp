/*
 * Tests three free functions against a built simulated world: one reads a unit's visibility
 * preference as text, one finds the lowest pid running a bundle, and one lists the pids of the
 * processes that own a system unit on each macOS major.
 */
#include <gtest/gtest.h>

#include "catalog/system_preference_lookups.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace system_preference_lookups_test {

using testing::AppBuilder;
using testing::WorldBuilder;

class SystemPreferenceLookupsTest : public testing::WorldTest {};

TEST_F(SystemPreferenceLookupsTest, ValuesReadAsTheirTextAndAnUnsetKeyAsMissing) {
    struct Case {
        const char* name;
        std::optional<PropertyListValue> stored;
        const char* expected;
    };
    // Each stored value reads as text: integers and reals by their digits, true as "1", a string
    // as itself, and an unset key as kMissingPreferenceValue.
    const Case cases[] = {
        {"a number", PropertyListValue(int64_t{2}), "2"},
        {"switched off", PropertyListValue(int64_t{8}), "8"},
        {"a string", PropertyListValue("18"), "18"},
        {"a Boolean", PropertyListValue(true), "1"},
        {"a real", PropertyListValue(2.5), "2.5"},
        {"unset", std::nullopt, kMissingPreferenceValue},
    };
    auto world = build();
    std::shared_ptr<PreferencesDomains> domains = world->platform().preferencesDomains;
    const SystemItemUnits::VisibilityDefault visibility{"com.apple.controlcenter", false,
                                                        "NSStatusItem Visible Sound"};
    for (const Case& c : cases) {
        // The same key is reused in every case; nullopt leaves it unset.
        world->setDomainValue(visibility.domain, visibility.key, c.stored);
        EXPECT_EQ(systemPreferenceValue(*domains, visibility), c.expected) << c.name;
    }
}

TEST_F(SystemPreferenceLookupsTest, TheCurrentHostFlagChoosesWhichValueIsRead) {
    // The current-host flag given to domainValue must match the one in the lookup: true finds 8
    // and false finds 2.
    auto world = build(WorldBuilder()
                           .domainValue("com.apple.controlcenter", "Sound", int64_t{8}, true)
                           .domainValue("com.apple.controlcenter", "Sound", int64_t{2}, false));
    std::shared_ptr<PreferencesDomains> domains = world->platform().preferencesDomains;
    EXPECT_EQ(systemPreferenceValue(*domains, {"com.apple.controlcenter", true, "Sound"}), "8");
    EXPECT_EQ(systemPreferenceValue(*domains, {"com.apple.controlcenter", false, "Sound"}), "2");
}

TEST_F(SystemPreferenceLookupsTest, TheLowestRunningPIDIsAskedOfThePlatformAndZeroWhenNoneRuns) {
    // Two processes share a bundle identifier, and the smaller pid is returned whichever was added
    // first.
    auto world = build(WorldBuilder()
                           .app(AppBuilder("com.example.twin", "Twin").pid(900))
                           .app(AppBuilder("com.example.twin", "Twin").pid(700)));
    std::shared_ptr<Workspace> workspace = world->platform().workspace;
    EXPECT_EQ(lowestRunningPID(*workspace, "com.example.twin"), 700);
    EXPECT_EQ(lowestRunningPID(*workspace, "com.example.absent"), 0);

    // Once 700 quits, the remaining 900 is returned.
    world->quit(700);
    runUntilIdle();
    EXPECT_EQ(lowestRunningPID(*workspace, "com.example.twin"), 900);
}

TEST_F(SystemPreferenceLookupsTest, OwnerPIDsFollowTheUnitsOwnerOnEachMajor) {
    struct Case {
        int major;
        const char* unitID;
        std::vector<std::string> owners;  // bundle identifiers whose pids are expected, in order
    };
    // Owners are expected in list order: the version's own owner comes first and Control Center
    // follows where shown. A unit with no 27 owner keeps its 26 list.
    const Case cases[] = {
        {15, "system:sound", {"com.apple.controlcenter"}},
        {15, "system:siri", {"com.apple.systemuiserver"}},
        {26, "system:sound", {"com.apple.controlcenter"}},
        {26, "system:siri", {"com.apple.systemuiserver", "com.apple.controlcenter"}},
        {27, "system:sound", {"com.apple.MenuBarAgent", "com.apple.controlcenter"}},
        // No macOS 27 owner: the owner below 27 stands.
        {27, "system:siri", {"com.apple.systemuiserver", "com.apple.controlcenter"}},
    };
    for (const Case& c : cases) {
        auto world = build(WorldBuilder().version(c.major));
        std::vector<pid_t> expected;
        for (const std::string& owner : c.owners) {
            // value_or(-1) turns a missing owner into a mismatch instead of a crash.
            expected.push_back(world->pidOf(owner).value_or(-1));
        }
        EXPECT_EQ(
            systemItemOwnerPIDs(*world->platform().workspace, c.unitID, OSVersionFlags(world->version())),
            expected)
            << c.major << " " << c.unitID;
    }
}

TEST_F(SystemPreferenceLookupsTest, AnUnknownUnitGivesNothingAndAnOwnerNotRunningGivesZero) {
    auto world = build(WorldBuilder().version(27));
    std::shared_ptr<Workspace> workspace = world->platform().workspace;
    const OSVersionFlags flags(world->version());
    EXPECT_TRUE(systemItemOwnerPIDs(*workspace, "system:nonesuch", flags).empty());
    // On 27 Spotlight's item belongs to "com.apple.campo", which this Mac does not run.
    EXPECT_EQ(systemItemOwnerPIDs(*workspace, "system:spotlight", flags),
              (std::vector<pid_t>{0, *world->pidOf("com.apple.controlcenter")}));
}

}  // namespace system_preference_lookups_test
}  // namespace
}  // namespace ombrix
