// The wait for pictures before hiding, on the virtual clock.
#include "pictures/capture_coordinator.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {

using Keys = std::set<std::string>;
using Report = CaptureCoordinator::Report;

class CaptureCoordinatorTest : public testing::RuntimeTest {
public:
    // A source that takes `took` per call and counts its calls.
    static Task<void> slowSource(CaptureCoordinatorTest* test, Duration took) {
        ++test->captures;
        co_await sleepFor(took);
    }
    std::shared_ptr<CaptureCoordinator> make(Duration took, bool allowed = true) {
        CaptureCoordinator::Services services;
        services.source = [this, took](Keys, Keys) { return slowSource(this, took); };
        services.isScreenCaptureAllowed = [allowed] { return allowed; };
        return CaptureCoordinator::make(std::move(services));
    }
    static Task<void> ask(std::shared_ptr<CaptureCoordinator> coordinator, Keys owners, Keys keys,
                          std::optional<Report>* into) {
        *into = co_await coordinator->captureBeforeHiding(std::move(owners), std::move(keys));
    }

    int captures = 0;
    testing::LogCapture log{true};
};

TEST_F(CaptureCoordinatorTest, ReturnsAtOnceWhenThereIsNothingToPictureOrNoWayTo) {
    struct Case {
        std::string name;
        bool started;
        bool allowed;
        Keys owners;
    };
    for (const Case& c :
         {Case{"not started", false, true, {"com.example.a"}},
          Case{"no permission", true, false, {"com.example.a"}}, Case{"nothing asked", true, true, {}}}) {
        SCOPED_TRACE(c.name);
        captures = 0;
        auto coordinator = make(seconds(1), c.allowed);
        if (c.started) {
            coordinator->start();
        }
        std::optional<Report> report;
        spawn(ask(coordinator, c.owners, {}, &report));
        runUntilIdle();
        EXPECT_EQ(report, Report{});
        EXPECT_EQ(captures, 0);
    }
}

TEST_F(CaptureCoordinatorTest, WaitsForThePicturesUpToTheLimitOrUntilTheWaitIsEnded) {
    struct Case {
        std::string name;
        Duration took;
        bool endEarly;
        Duration waited;
        bool endedEarly;
    };
    for (const Case& c :
         {Case{"done in time", std::chrono::milliseconds(300), false, std::chrono::milliseconds(300), false},
          Case{"too slow", seconds(5), false, seconds(2), true},
          Case{"a hidden app launched", seconds(5), true, std::chrono::milliseconds(100), true}}) {
        SCOPED_TRACE(c.name);
        auto coordinator = make(c.took);
        coordinator->start();
        std::optional<Report> report;
        const Instant began = now();
        spawn(ask(coordinator, {"com.example.a"}, {"system:sound/k"}, &report));
        runUntilIdle();
        EXPECT_TRUE(coordinator->isWaitingBeforeHiding());
        if (c.endEarly) {
            advance(std::chrono::milliseconds(100));
            coordinator->endBeforeHidingWait();
        }
        while (!report) {
            advance(std::chrono::milliseconds(100));
        }
        EXPECT_LE(now() - began, c.waited + std::chrono::milliseconds(100));
        EXPECT_GE(now() - began, c.waited);
        EXPECT_EQ(report->endedEarly, c.endedEarly);
        EXPECT_EQ(report->ownerIDs, Keys{"com.example.a"});
        EXPECT_FALSE(coordinator->isWaitingBeforeHiding());
        // Ending a wait that is over changes nothing.
        coordinator->endBeforeHidingWait();
        advance(seconds(10));
    }
}

}  // namespace
}  // namespace ombrix
