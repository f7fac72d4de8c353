// The runtime of the running program: the live clock, the main loop and one thread per serial queue.
//
// Constructed once on the main thread at start-up, which makes it current and that thread the main
// thread; it resigns when destroyed. The host drives its main loop (`mainLoop().setWakeHandler` and
// `runDue()`, or `run()` for headless runs).
//
// Parallel maps run on the runtime's lane pool (lane_pool.h): `kMaximumLanes - 1` threads started with
// the runtime, which with a map's calling thread make its lanes.
//
// Teardown order: every queue thread still running is stopped (its running job finishes, its waiting
// jobs are dropped), then the frames of unfinished tasks are destroyed, then the lane pool is joined,
// then the main loop with its pending work. Queues created from this runtime and destroyed later only
// release their memory.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/lane_pool.h"
#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "runtime/task_registry.h"

namespace ombrix {

namespace detail {
class QueueThread;
}

class LiveRuntime final : public Runtime {
public:
    LiveRuntime();
    ~LiveRuntime() override;
    LiveRuntime(const LiveRuntime&) = delete;
    LiveRuntime& operator=(const LiveRuntime&) = delete;

    LiveClock& clock() override { return clock_; }
    MainLoop& mainLoop() override { return mainLoop_; }
    // Thread-safe. Starts a thread named after the queue's label.
    std::unique_ptr<QueueExecutor> makeQueueExecutor(const std::string& name) override;
    bool runsQueuesOnMainThread() const override { return false; }
    TaskRegistry& tasks() override { return tasks_; }
    // Sleeps on the calling thread.
    void spend(Duration duration) override;
    // The calling thread and up to `lanes - 1` free threads of the lane pool take the next call as they
    // become free.
    void runInLanes(size_t count, size_t lanes, const std::function<void(size_t)>& body) override;
    // A plain call: the caller's thread is the one that waits.
    void runApart(const std::function<void()>& body) override { body(); }
    // The operating system's random source.
    void fillRandom(std::span<std::uint8_t> bytes) override { fillFromSystemRandom(bytes); }

private:
    LiveClock clock_;
    MainLoop mainLoop_;
    TaskRegistry tasks_;
    std::mutex queuesMutex_;
    std::vector<std::weak_ptr<detail::QueueThread>> queues_;
    // Last, so that it is joined first, once the queues whose jobs run maps have stopped.
    LanePool lanes_;
};

}  // namespace ombrix
