#include "runtime/lane_pool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>
#include <utility>

#include "runtime/log.h"

namespace ombrix {

// One map under way. It lives on its caller's stack: the caller waits until no pool thread works on it.
struct LanePool::Map {
    Map(size_t count, const std::function<void(size_t)>& body) : count(count), body(body) {}

    const size_t count;
    const std::function<void(size_t)>& body;
    std::atomic<size_t> next{0};
    // Under the pool's lock.
    size_t helpers = 0;
    std::exception_ptr failure;
};

LanePool::LanePool(size_t threads, StartThread start) {
    if (!start) {
        start = [](std::function<void()> fn) { return std::thread(std::move(fn)); };
    }
    // Sized once, before any thread reads it; a slot is used only once its thread has started.
    slots_.assign(threads, nullptr);
    threads_.reserve(threads);
    for (size_t slot = 0; slot < threads; ++slot) {
        try {
            threads_.push_back(start([this, slot] { serve(slot); }));
        } catch (const std::exception& error) {
            Logger(std::string(kLogSubsystem), "app")
                .error("started {} of {} parallel lanes; maps run on fewer: {}", slot, threads, error.what());
            break;
        }
    }
}

LanePool::~LanePool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    assigned_.notify_all();
    for (auto& thread : threads_) {
        thread.join();
    }
}

void LanePool::run(size_t count, size_t lanes, const std::function<void(size_t)>& body) {
    if (count == 0) {
        return;
    }
    Map map(count, body);
    const size_t wanted = std::min(count, std::max<size_t>(lanes, 1)) - 1;
    size_t helpers = 0;
    {
        std::lock_guard lock(mutex_);
        for (size_t slot = 0; slot < threads_.size() && helpers < wanted; ++slot) {
            if (slots_[slot] == nullptr) {
                slots_[slot] = &map;
                ++helpers;
            }
        }
        map.helpers = helpers;
    }
    if (helpers > 0) {
        assigned_.notify_all();
    }
    work(map);
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return map.helpers == 0; });
    if (map.failure) {
        std::rethrow_exception(map.failure);
    }
}

void LanePool::work(Map& map) {
    for (size_t i = map.next.fetch_add(1); i < map.count; i = map.next.fetch_add(1)) {
        try {
            map.body(i);
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!map.failure) {
                map.failure = std::current_exception();
            }
            map.next.store(map.count);
        }
    }
}

void LanePool::serve(size_t slot) {
    pthread_setname_np(pthread_self(), "parallel-lane");
    std::unique_lock lock(mutex_);
    while (true) {
        // A map handed over before the pool stopped is still worked on: its caller waits for it.
        assigned_.wait(lock, [&] { return stopping_ || slots_[slot] != nullptr; });
        Map* map = slots_[slot];
        if (map == nullptr) {
            return;
        }
        lock.unlock();
        work(*map);
        lock.lock();
        slots_[slot] = nullptr;
        --map->helpers;
        finished_.notify_all();
    }
}

}  // namespace ombrix
