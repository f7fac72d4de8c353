/*
 * Tests what the simulated bundle lookup returns for apps set up in different states: a missing or
 * unreadable information list, a path under the Data volume, a helper nested in another bundle,
 * and a translocated app. SimBundlesTest builds one world in SetUp and keeps its platform for each
 * test. SimMainBundleTest builds its own world to check the main bundle, the system version and a
 * path with no app.
 */
#include <gtest/gtest.h>

#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_bundles_test {

using testing::AppBuilder;
using testing::WorldBuilder;

class SimMainBundleTest : public testing::WorldTest {};

class SimBundlesTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        // NoInfo and BadInfo set the state of the information list. Moved runs from a translocated
        // copy. Helper sits inside Good.app and is not running.
        world = WorldBuilder()
                    .app(AppBuilder("com.example.good", "Good").signedBy("com.example.good", "TEAM111"))
                    .app(AppBuilder("com.example.broken", "Broken")
                             .signedBy("com.example.broken", "TEAM111", false))
                    .app(AppBuilder("com.example.bare", "Bare").unsigned_())
                    .app(AppBuilder("com.example.noinfo", "NoInfo").infoList(SimInfoListState::missing))
                    .app(AppBuilder("com.example.bad", "BadInfo").infoList(SimInfoListState::unreadable))
                    .app(AppBuilder("com.example.moved", "Moved").translocated())
                    .app(AppBuilder("com.example.helper", "Helper")
                             .path("/Applications/Good.app/Contents/Library/LoginItems/Helper.app")
                             .notRunning())
                    .build(runtime().home());
        platform = world->platform();
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
};

TEST_F(SimBundlesTest, InformationListsMayBeMissingOrUnreadable) {
    EXPECT_EQ(std::get<BundleError>(platform.bundles->bundle("/Applications/NoInfo.app")),
              BundleError::missingInfo);
    EXPECT_EQ(std::get<BundleError>(platform.bundles->bundle("/Applications/BadInfo.app")),
              BundleError::unreadableInfo);
    // The /System/Volumes/Data prefix leads to the same app as /Applications/Good.app.
    auto firmlinked = platform.bundles->bundle("/System/Volumes/Data/Applications/Good.app");
    ASSERT_TRUE(std::holds_alternative<BundleInfo>(firmlinked));
    EXPECT_EQ(std::get<BundleInfo>(firmlinked).identifier(), "com.example.good");
    // A helper inside another app's bundle opens although it does not run.
    auto helper = platform.bundles->bundle("/Applications/Good.app/Contents/Library/LoginItems/Helper.app");
    ASSERT_TRUE(std::holds_alternative<BundleInfo>(helper));
    EXPECT_EQ(std::get<BundleInfo>(helper).name(), "Helper");
}

TEST_F(SimBundlesTest, ATranslocatedAppRunsFromItsTemporaryCopy) {
    // The running app's bundle path lies under an /AppTranslocation/ directory, and that path
    // itself opens as a bundle.
    auto moved = platform.workspace->runningApplication(*world->pidOf("Moved"));
    ASSERT_TRUE(moved);
    EXPECT_NE(moved->bundlePath()->find("/AppTranslocation/"), std::string::npos);
    EXPECT_TRUE(std::holds_alternative<BundleInfo>(platform.bundles->bundle(*moved->bundlePath())));
}

TEST_F(SimMainBundleTest, BundlesAndVersion) {
    auto world = build(WorldBuilder().version(15, 6).app(AppBuilder("com.example.a", "A").notRunning()));
    Platform platform = world->platform();
    // version(15, 6) gives a patch number of 0.
    EXPECT_EQ(platform.operatingSystem->operatingSystemVersion(), (OSVersion{15, 6, 0}));
    BundleInfo main = platform.bundles->mainBundle();
    EXPECT_EQ(main.identifier(), "com.velmorn.ombrix");
    EXPECT_TRUE(main.shortVersion().has_value());
    // An app that is not running still opens as a bundle at its path.
    auto a = platform.bundles->bundle("/Applications/A.app");
    ASSERT_TRUE(std::holds_alternative<BundleInfo>(a));
    EXPECT_EQ(std::get<BundleInfo>(a).identifier(), "com.example.a");
    // A path with no app gives notFound, unlike the missingInfo of an app whose list is absent.
    EXPECT_EQ(std::get<BundleError>(platform.bundles->bundle("/Applications/None.app")),
              BundleError::notFound);
}

}  // namespace sim_bundles_test
}  // namespace
}  // namespace ombrix
