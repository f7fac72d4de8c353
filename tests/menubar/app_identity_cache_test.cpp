#include "menubar/app_identity_cache.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "world_test.h"

namespace ombrix {
namespace {

using testing::AppBuilder;
using testing::WorldBuilder;

class AppIdentityCacheTest : public WorldTest {};

TEST_F(AppIdentityCacheTest, KeepsIdentitiesOfLivingProcesses) {
    build(WorldBuilder().app(AppBuilder("com.example.a", "A")).app(AppBuilder("com.example.b", "B")));
    AppIdentityCache cache(platform.workspace, platform.processes, platform.bundles, platform.fileSystem);
    pid_t a = *world->pidOf("A");
    pid_t b = *world->pidOf("B");
    std::optional<std::string> pathA = "/Applications/A.app";

    EXPECT_FALSE(cache.identity(0, std::nullopt).has_value());
    EXPECT_FALSE(cache.identity(-4, std::nullopt).has_value());
    EXPECT_FALSE(cache.identity(99999, std::nullopt).has_value());
    EXPECT_EQ(cache.count(), 0u);

    std::optional<AppIdentity> first = cache.identity(a, pathA);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bundleID, "com.example.a");
    EXPECT_EQ(cache.identity(a, pathA), first);
    // Another bundle path makes the entry stale: it is built again for the process.
    EXPECT_EQ(cache.identity(a, "/elsewhere/A.app"), first);
    ASSERT_TRUE(cache.identity(b, std::nullopt));
    EXPECT_EQ(cache.count(), 2u);

    cache.prune({a});
    EXPECT_EQ(cache.count(), 1u);

    ASSERT_TRUE(world->quit(a));
    runUntilIdle();
    EXPECT_FALSE(cache.identity(a, pathA).has_value());
    EXPECT_EQ(cache.count(), 0u);
}

}  // namespace
}  // namespace ombrix
