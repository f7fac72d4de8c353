#include "runtime/parallel_map.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "runtime/runtime.h"

namespace ombrix::detail {

void runConcurrently(size_t count, int maxConcurrent, const std::function<void(size_t)>& body) {
    if (count == 0) {
        return;
    }
    size_t lanes = std::min(count, static_cast<size_t>(std::max(maxConcurrent, 1)));
    if (Runtime* runtime = Runtime::currentOrNull()) {
        runtime->runInLanes(count, lanes, body);
    } else {
        runOnThreads(count, lanes, body);
    }
}

void runOnThreads(size_t count, size_t threads, const std::function<void(size_t)>& body) {
    threads = std::min(count, threads);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            body(i);
        }
    };
    std::vector<std::thread> others;
    others.reserve(threads > 0 ? threads - 1 : 0);
    for (size_t i = 1; i < threads; ++i) {
        others.emplace_back(work);
    }
    work();
    for (auto& thread : others) {
        thread.join();
    }
}

}  // namespace ombrix::detail
