// The restriction service on the live runtime: releases and the framework's completions come from
// several real threads while the main thread applies, one apply after another. Whatever the
// interleaving, nothing is left behind: no assertion the system still holds, no open activity.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "fake_restriction_environment.h"
#include "fake_restriction_framework.h"
#include "hiding/menu_bar_restriction_service.h"
#include "runtime/live_runtime.h"
#include "support/log_capture.h"

namespace ombrix {
namespace {
namespace menu_bar_restriction_service_threads_test {

using testing::FakeProcessActivities;
using testing::FakeRestrictionFramework;

constexpr int kApplies = 300;
constexpr int kCompleters = 2;
constexpr int kReleasers = 2;

const Allowlist kThreadsFirst{{0, 2, 4, 8}, {"com.velmorn.ombrix"}};
const Allowlist kThreadsSecond{{1, 2, 4, 8}, {"com.velmorn.ombrix"}};

Task<void> applyMany(std::shared_ptr<MenuBarRestrictionService> service, int count) {
    for (int i = 0; i < count; ++i) {
        HidingTarget target;
        target.allowlist = (i % 2 == 0) ? kThreadsFirst : kThreadsSecond;
        co_await service->apply(target);
    }
}

TEST(RestrictionServiceThreadsTest, ReleasesAndCompletionsFromSeveralThreadsLeaveNothingBehind) {
    testing::LogCapture log(true);
    LiveRuntime runtime;
    auto framework = std::make_shared<FakeRestrictionFramework>();
    auto activities = std::make_shared<FakeProcessActivities>();
    auto service = std::make_shared<MenuBarRestrictionService>(
        testing::fakeRestrictionEnvironment(framework, activities));
    std::atomic<int> observed{0};
    Subscription observation = service->addReleaseObserver([&](ReleaseReason) { observed.fetch_add(1); });

    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < kCompleters; ++c) {
        threads.emplace_back([&, c] {
            int n = 0;
            while (!done.load()) {
                for (int id : framework->waiting()) {
                    // Now and then the system refuses.
                    if (++n % 7 == c) {
                        framework->complete(id, FrameworkError{"MBAssessmentModeErrorDomain", 1, "refused"});
                    } else {
                        framework->complete(id);
                    }
                }
                std::this_thread::yield();
            }
        });
    }
    const ReleaseReason reasons[] = {ReleaseReason::termination, ReleaseReason::signal,
                                     ReleaseReason::watchdog};
    for (int r = 0; r < kReleasers; ++r) {
        threads.emplace_back([&, r] {
            for (int n = r; !done.load(); ++n) {
                service->release(reasons[n % 3]);
                (void)service->isEngaged();
                std::this_thread::yield();
            }
        });
    }

    spawn(applyMany(service, kApplies), [&] { runtime.mainLoop().stop(); });
    runtime.mainLoop().run();
    done.store(true);
    for (std::thread& t : threads) {
        t.join();
    }

    service->release(ReleaseReason::termination);
    // Completions that come after everything was released are undone by the shim.
    for (int id : framework->waiting()) {
        framework->complete(id);
    }
    EXPECT_FALSE(service->isEngaged());
    EXPECT_TRUE(framework->live().empty());
    EXPECT_EQ(activities->open(), 0u);
    EXPECT_GT(framework->made(), 0);
}

}  // namespace menu_bar_restriction_service_threads_test
}  // namespace
}  // namespace ombrix
