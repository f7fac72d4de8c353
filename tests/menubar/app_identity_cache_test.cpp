/*
 * Tests AppIdentityCache, which builds an AppIdentity for a pid from the workspace, the process
 * list, bundles and the file system, and keeps it while the process lives. The first test covers
 * invalid pids, hits, pruning and a process that quits. CountingBundles wraps the world's bundle
 * service to count bundle opens, showing that a hit with the same bundle path, with or without a
 * trailing slash, opens nothing, while another path rebuilds the entry.
 */
#include "menubar/app_identity_cache.h"

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/bundle.h"
#include "world_test.h"

namespace ombrix {
namespace {
namespace app_identity_cache_test {

using testing::AppBuilder;
using testing::WorldBuilder;

class AppIdentityCacheTest : public WorldTest {};

// Counts the bundles opened through it.
class CountingBundles final : public Bundles {
public:
    explicit CountingBundles(std::shared_ptr<Bundles> bundles) : bundles_(std::move(bundles)) {}
    BundleInfo mainBundle() const override { return bundles_->mainBundle(); }
    BundleLookup bundle(const std::string& path) const override {
        // opened is mutable because bundle() is const; only bundle() calls are counted, not
        // mainBundle().
        ++opened;
        return bundles_->bundle(path);
    }

    mutable int opened = 0;

private:
    std::shared_ptr<Bundles> bundles_;
};

TEST_F(AppIdentityCacheTest, KeepsIdentitiesOfLivingProcesses) {
    build(WorldBuilder().app(AppBuilder("com.example.a", "A")).app(AppBuilder("com.example.b", "B")));
    AppIdentityCache cache(platform.workspace, platform.processes, platform.bundles, platform.fileSystem);
    pid_t a = *world->pidOf("A");
    pid_t b = *world->pidOf("B");
    std::optional<std::string> pathA = "/Applications/A.app";

    // Zero, negative and unknown pids give no identity and add no entry.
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
    // With no bundle path given, B's identity is still found from the process alone.
    ASSERT_TRUE(cache.identity(b, std::nullopt));
    EXPECT_EQ(cache.count(), 2u);

    // prune keeps only the listed pids, so B's entry is dropped.
    cache.prune({a});
    EXPECT_EQ(cache.count(), 1u);

    // After A quits and the world drains, asking for A gives nothing and A's entry is gone, so the
    // count returns to zero.
    ASSERT_TRUE(world->quit(a));
    runUntilIdle();
    EXPECT_FALSE(cache.identity(a, pathA).has_value());
    EXPECT_EQ(cache.count(), 0u);
}

TEST_F(AppIdentityCacheTest, AHitOpensNoBundle) {
    build(WorldBuilder().app(AppBuilder("com.example.a", "A")));
    auto bundles = std::make_shared<CountingBundles>(platform.bundles);
    AppIdentityCache cache(platform.workspace, platform.processes, bundles, platform.fileSystem);
    const pid_t a = *world->pidOf("A");

    ASSERT_TRUE(cache.identity(a, "/Applications/A.app"));
    // The miss opens at least one bundle; the hits that follow must leave this count unchanged.
    const int openedOnTheMiss = bundles->opened;
    EXPECT_GT(openedOnTheMiss, 0);
    EXPECT_TRUE(cache.identity(a, "/Applications/A.app"));
    // A caller's URL path that ends in "/" names the same bundle.
    EXPECT_TRUE(cache.identity(a, "/Applications/A.app/"));
    EXPECT_EQ(bundles->opened, openedOnTheMiss);

    // Another path is a miss: the identity is built again.
    EXPECT_TRUE(cache.identity(a, "/elsewhere/A.app"));
    EXPECT_GT(bundles->opened, openedOnTheMiss);
}

}  // namespace app_identity_cache_test
}  // namespace
}  // namespace ombrix
