// The hiding controller's pictures before hiding, through the capture coordinator, on the virtual clock.
#include "app/pictures_before_hiding_adapter.h"

#include <gtest/gtest.h>

#include "pictures/capture_coordinator.h"
#include "support/log_capture.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {

using Keys = std::set<std::string>;

class PicturesBeforeHidingAdapterTest : public testing::RuntimeTest {
public:
    // A source that takes five seconds and records what it was asked for.
    static Task<void> slowSource(PicturesBeforeHidingAdapterTest* test, Keys owners, Keys keys) {
        test->asked.emplace_back(std::move(owners), std::move(keys));
        co_await sleepFor(std::chrono::seconds(5));
    }
    static Task<void> ask(PicturesBeforeHiding& pictures, bool* done) {
        // Named values: temporaries inside a `co_await` expression are not safe with every compiler.
        Keys owners{"com.example.a"};
        Keys keys{"com.example.a/k"};
        co_await pictures.captureBeforeHiding(std::move(owners), std::move(keys));
        *done = true;
    }
    void SetUp() override {
        CaptureCoordinator::Services services;
        services.source = [this](Keys owners, Keys keys) {
            return slowSource(this, std::move(owners), std::move(keys));
        };
        coordinator = CaptureCoordinator::make(std::move(services));
        coordinator->start();
        adapter = std::make_unique<PicturesBeforeHidingAdapter>(coordinator);
    }

    std::shared_ptr<CaptureCoordinator> coordinator;
    std::unique_ptr<PicturesBeforeHidingAdapter> adapter;
    std::vector<std::pair<Keys, Keys>> asked;
    testing::LogCapture log{true};
};

TEST_F(PicturesBeforeHidingAdapterTest, WaitsForTheCoordinatorUntilTheControllerEndsTheWait) {
    bool done = false;
    spawn(ask(*adapter, &done));
    runUntilIdle();
    EXPECT_EQ(asked, (std::vector<std::pair<Keys, Keys>>{{{"com.example.a"}, {"com.example.a/k"}}}));
    advance(milliseconds(300));
    EXPECT_FALSE(done);
    adapter->endBeforeHidingWait();
    runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_FALSE(coordinator->isWaitingBeforeHiding());
    advance(std::chrono::seconds(10));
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

}  // namespace
}  // namespace ombrix
