#include "support/test_runtime.h"

#include <mutex>

namespace ombrix::testing {

namespace {

// Turns of the loop after which `runUntilIdle` gives up: far more than any test needs, far fewer than
// a hang.
constexpr int kMaximumTurns = 1'000'000;

}  // namespace

// Where the queue executors send their jobs. An executor may outlive the runtime (a queue owned by an
// object destroyed after it): after teardown its jobs are dropped.
struct TestQueueSink {
    std::mutex mutex;
    MainLoop* loop = nullptr;

    void submit(std::function<void()> job) {
        std::lock_guard lock(mutex);
        if (loop != nullptr) {
            loop->post(std::move(job));
        }
    }
};

namespace {

class TestQueueExecutor final : public QueueExecutor {
public:
    explicit TestQueueExecutor(std::shared_ptr<TestQueueSink> sink) : sink_(std::move(sink)) {}

    // Like a live queue, a destroyed queue drops the jobs that have not started.
    void submit(std::function<void()> job) override {
        sink_->submit([alive = std::weak_ptr<bool>(alive_), job = std::move(job)] {
            if (!alive.expired()) {
                job();
            }
        });
    }

private:
    std::shared_ptr<TestQueueSink> sink_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

TestRuntime::TestRuntime()
    : clock_(kStartDate), mainLoop_(clock_), queueSink_(std::make_shared<TestQueueSink>()) {
    queueSink_->loop = &mainLoop_;
    makeCurrent();
}

TestRuntime::~TestRuntime() {
    {
        std::lock_guard lock(queueSink_->mutex);
        queueSink_->loop = nullptr;
    }
    tasks_.destroyAll();
    resignCurrent();
}

std::unique_ptr<QueueExecutor> TestRuntime::makeQueueExecutor(const std::string& /*name*/) {
    return std::make_unique<TestQueueExecutor>(queueSink_);
}

void TestRuntime::runUntilIdle() {
    for (int turn = 0; turn < kMaximumTurns; ++turn) {
        if (!mainLoop_.runDue()) {
            return;
        }
    }
    ADD_FAILURE() << "the main loop did not settle after " << kMaximumTurns << " turns";
}

void TestRuntime::advance(Duration duration) {
    advanceTo(clock_.now() + duration);
}

void TestRuntime::advanceTo(Instant instant) {
    runUntilIdle();
    while (true) {
        std::optional<Instant> next = mainLoop_.nextDeadline();
        // A deadline that is not ahead of the clock means the loop did not settle (already reported).
        if (!next || *next > instant || *next <= clock_.now()) {
            break;
        }
        clock_.advanceTo(*next);
        runUntilIdle();
    }
    clock_.advanceTo(instant);
    runUntilIdle();
}

}  // namespace ombrix::testing
