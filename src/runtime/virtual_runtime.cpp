#include "runtime/virtual_runtime.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "runtime/log.h"

namespace ombrix {

namespace {

// Turns of the loop after which `runUntilIdle` gives up: far more than any run needs, far fewer than a
// hang.
constexpr int kMaximumTurns = 1'000'000;

}  // namespace

namespace {

// Sends a queue's jobs to the main loop. An executor may outlive the runtime (a queue owned by an object
// destroyed after it): the loop's poster then drops its jobs.
class MainThreadQueueExecutor final : public QueueExecutor {
public:
    explicit MainThreadQueueExecutor(std::function<void(std::function<void()>)> post)
        : post_(std::move(post)) {}

    // Like a live queue, a destroyed queue drops the jobs that have not started.
    void submit(std::function<void()> job) override {
        post_([alive = std::weak_ptr<bool>(alive_), job = std::move(job)] {
            if (!alive.expired()) {
                job();
            }
        });
    }

private:
    std::function<void(std::function<void()>)> post_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

VirtualRuntime::VirtualRuntime() : clock_(kStartDate), mainLoop_(clock_) {
    makeCurrent();
}

VirtualRuntime::~VirtualRuntime() {
    tasks_.destroyAll();
    resignCurrent();
}

std::unique_ptr<QueueExecutor> VirtualRuntime::makeQueueExecutor(const std::string& /*name*/) {
    // Queue jobs run on the main loop here, but they stand for the queue's thread: they wake the queue,
    // not the main thread.
    return std::make_unique<MainThreadQueueExecutor>(mainLoop_.queuePoster());
}

void VirtualRuntime::spend(Duration duration) {
    clock_.spend(duration);
}

void VirtualRuntime::runInLanes(size_t count, size_t lanes, const std::function<void(size_t)>& body) {
    if (count == 0) {
        return;
    }
    // Each lane's time, as an offset from the clock, which stands still while the map runs.
    const Duration start = clock_.laneOffset();
    std::vector<Duration> laneTime(std::clamp<size_t>(lanes, 1, count), start);
    for (size_t i = 0; i < count; ++i) {
        // The lane that becomes free first takes the next call; ties go to the lowest lane.
        auto free = std::min_element(laneTime.begin(), laneTime.end());
        VirtualClock::Lane lane(clock_, *free);
        body(i);
        *free = lane.offset();
    }
    // The map ends when its longest lane does; outside any lane that moves the clock.
    clock_.spend(*std::max_element(laneTime.begin(), laneTime.end()) - start);
}

void VirtualRuntime::runApart(const std::function<void()>& body) {
    // Live, the call blocks a thread nobody waits on: its time is its own and holds no one else up.
    VirtualClock::Lane lane(clock_, clock_.laneOffset());
    body();
}

void VirtualRuntime::fillRandom(std::span<std::uint8_t> bytes) {
    std::lock_guard lock(randomMutex_);
    // A fresh draw for every eight bytes, taken low byte first, so the sequence is the same on every
    // machine (the generator's output is fixed by the standard).
    std::uint64_t draw = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % sizeof(draw) == 0) {
            draw = random_();
        }
        bytes[i] = static_cast<std::uint8_t>(draw >> (8 * (i % sizeof(draw))));
    }
}

bool VirtualRuntime::runUntilIdle() {
    for (int turn = 0; turn < kMaximumTurns; ++turn) {
        if (!mainLoop_.runDue()) {
            return true;
        }
    }
    Logger(std::string(kLogSubsystem), "app")
        .error("the main loop did not settle after {} turns", kMaximumTurns);
    return false;
}

bool VirtualRuntime::advance(Duration duration) {
    return advanceTo(clock_.now() + duration);
}

bool VirtualRuntime::advanceTo(Instant instant) {
    bool settled = runUntilIdle();
    while (settled) {
        const std::optional<Instant> next = mainLoop_.nextDeadline();
        // A deadline that is not ahead of the clock means the loop did not settle.
        if (!next || *next > instant || *next <= clock_.now()) {
            break;
        }
        clock_.advanceTo(*next);
        settled = runUntilIdle();
    }
    clock_.advanceTo(instant);
    return runUntilIdle() && settled;
}

}  // namespace ombrix
