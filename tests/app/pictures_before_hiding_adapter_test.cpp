// The hiding controller's pictures before hiding, through the capture coordinator, on the virtual clock.
#include "app/pictures_before_hiding_adapter.h"

#include <gtest/gtest.h>

#include "pictures/capture_coordinator.h"
#include "support/catalog/catalog_fixture.h"

namespace ombrix {
namespace {
namespace pictures_before_hiding_adapter_test {

using Keys = std::set<std::string>;
using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;

class PicturesBeforeHidingAdapterTest : public testing::CatalogTest {
public:
    // A capture job that takes five seconds and records the icons it was given.
    static Task<CaptureCoordinator::Report> slowJob(PicturesBeforeHidingAdapterTest* test,
                                                    CaptureCoordinator::Job job) {
        for (const CaptureCoordinator::Target& target : job.targets) {
            test->asked.push_back(target.key.description());
        }
        co_await sleepFor(seconds(5));
        co_return CaptureCoordinator::Report();
    }
    static Task<void> ask(PicturesBeforeHiding& pictures, bool* done) {
        // Named values: temporaries inside a `co_await` expression are not safe with every compiler.
        Keys owners{"com.example.a"};
        Keys keys{"com.example.a/k"};
        co_await pictures.captureBeforeHiding(std::move(owners), std::move(keys));
        *done = true;
    }
    void SetUp() override {
        build(WorldBuilder().version(27).app(
                  AppBuilder("com.example.a", "A").item(ItemBuilder().symbol("cloud"))),
              {27, 0});
        readings->readTime = Duration{0};
        const Platform platform = world->platform();
        CaptureCoordinator::Services services;
        services.catalog = catalog;
        services.cache = std::make_shared<ItemImageCache>(std::nullopt);
        services.screens = platform.screens;
        services.geometry =
            std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
        services.runJob = [this](CaptureCoordinator::Job job) { return slowJob(this, std::move(job)); };
        // An open is in progress: the automatic capture stays out of the way.
        services.isOpenerBusy = [] { return true; };
        services.ownPID = world->ownPID();
        coordinator = CaptureCoordinator::make(std::move(services), OSVersionFlags(world->version()));
        coordinator->start();
        runUntilIdle();
        readings->script.push_back(testing::reading(
            {testing::catalogItem("com.example.a", *world->pidOf("com.example.a"), 0, 100)}));
        catalog->requestScan("test", false);
        runUntilIdle();
        adapter = std::make_unique<PicturesBeforeHidingAdapter>(coordinator);
    }

    std::shared_ptr<CaptureCoordinator> coordinator;
    std::unique_ptr<PicturesBeforeHidingAdapter> adapter;
    std::vector<std::string> asked;
};

TEST_F(PicturesBeforeHidingAdapterTest, WaitsForTheCoordinatorUntilTheControllerEndsTheWait) {
    bool done = false;
    spawn(ask(*adapter, &done));
    runUntilIdle();
    EXPECT_EQ(asked, (std::vector<std::string>{"com.example.a/idx:0"}));
    advance(milliseconds(100));
    EXPECT_FALSE(done);
    adapter->endBeforeHidingWait();
    runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_FALSE(coordinator->isWaitingBeforeHiding());
    advance(seconds(10));
}

TEST_F(PicturesBeforeHidingAdapterTest, PicturesNothingOnceTheCoordinatorIsGone) {
    coordinator.reset();
    bool done = false;
    spawn(ask(*adapter, &done));
    runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_TRUE(asked.empty());
    adapter->endBeforeHidingWait();  // no wait to end, and nothing to reach
}

}  // namespace pictures_before_hiding_adapter_test
}  // namespace
}  // namespace ombrix
