#include "host/world_report.h"

#include <gtest/gtest.h>

#include <variant>

#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {

class WorldReportTest : public testing::RuntimeTest {};

TEST_F(WorldReportTest, ListsTheRestrictionsInForceAndTheOpenActivities) {
    auto world = testing::WorldBuilder().version(27, 0).build(runtime().home());
    EXPECT_EQ(WorldReport::make(*world, {}, {})["restriction"],
              (Json{{"liveAssertions", Json::array()}, {"openActivities", Json::array()}}));

    Platform platform = world->platform();
    auto configuration = std::get<std::shared_ptr<RestrictionConfiguration>>(
        platform.restrictionFramework->makeConfiguration({0, 2}, {"com.velmorn.ombrix"}));
    auto assertion =
        std::get<std::shared_ptr<RestrictionAssertion>>(platform.restrictionFramework->makeAssertion());
    ASSERT_EQ(assertion->activate(configuration, [](auto) {}), std::nullopt);
    ProcessActivityToken token = platform.processActivities->beginActivity(0xEFFFFF, "hiding");
    advance(std::chrono::seconds(1));

    const Json restriction = WorldReport::make(*world, {}, {})["restriction"];
    ASSERT_EQ(restriction["liveAssertions"].size(), 1u);
    EXPECT_EQ(restriction["liveAssertions"][0]["systemItems"], Json::array({0, 2}));
    EXPECT_EQ(restriction["liveAssertions"][0]["bundleIdentifiers"], Json::array({"com.velmorn.ombrix"}));
    EXPECT_EQ(restriction["openActivities"],
              Json::array({Json{{"token", token.id}, {"options", 0xEFFFFF}, {"reason", "hiding"}}}));
}

}  // namespace
}  // namespace ombrix
