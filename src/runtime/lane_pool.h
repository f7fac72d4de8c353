// The lanes of parallel maps on the live runtime: a few threads, started once, that every map borrows.
//
// The live runtime owns one pool, made with it and joined when it goes away, so a scan that reads eight
// apps at once starts no thread of its own. A map (`run`) works on its calling thread and on as many
// idle pool threads as it asks for and finds free; the calling thread always takes part, so a map never
// waits for a lane to come free. Two maps at once (from two queues), or a map inside a lane, share the
// pool and finish with the lanes that are left, at worst on their calling thread alone.
//
// Threads are started when the pool is made. When the system refuses one, the pool logs it and keeps
// the threads it started, down to none; its maps then run on fewer lanes, never fail for it.
//
// A call that throws stops the map from starting further calls; once the calls under way have ended,
// `run` rethrows the first exception on the calling thread. Nothing of a map outlives its `run`.
//
// Thread-safe: any thread may run maps. The pool must outlive the maps run on it; its destructor lets
// the calls under way finish and joins every thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ombrix {

class LanePool {
public:
    // Starts a thread that runs the function; throws (`std::system_error`) when the system refuses.
    using StartThread = std::function<std::thread(std::function<void()>)>;

    // Starts up to `threads` threads with `start` (a plain `std::thread` when empty).
    explicit LanePool(size_t threads, StartThread start = {});
    ~LanePool();
    LanePool(const LanePool&) = delete;
    LanePool& operator=(const LanePool&) = delete;

    // The threads that were started.
    size_t threadCount() const { return threads_.size(); }

    // Calls `body(i)` once for every i below `count`, on the calling thread and up to `lanes - 1` free
    // pool threads, each taking the next index as it becomes free; returns when every call has returned.
    void run(size_t count, size_t lanes, const std::function<void(size_t)>& body);

private:
    struct Map;

    void serve(size_t slot);
    void work(Map& map);

    std::mutex mutex_;
    std::condition_variable assigned_;  // a slot was given a map, or the pool stops
    std::condition_variable finished_;  // a pool thread finished its part of a map
    std::vector<Map*> slots_;           // per started thread: the map it works on, or null when free
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace ombrix
