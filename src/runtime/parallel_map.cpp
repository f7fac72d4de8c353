#include "runtime/parallel_map.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "runtime/runtime.h"

namespace ombrix::detail {

void runConcurrently(size_t count, int maxConcurrent, const std::function<void(size_t)>& body) {
    size_t workers = std::min(count, static_cast<size_t>(std::max(maxConcurrent, 1)));
    Runtime* runtime = Runtime::currentOrNull();
    if (workers <= 1 || (runtime != nullptr && runtime->runsQueuesOnMainThread())) {
        for (size_t i = 0; i < count; ++i) {
            body(i);
        }
        return;
    }
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            body(i);
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    for (size_t i = 1; i < workers; ++i) {
        threads.emplace_back(work);
    }
    work();
    for (auto& thread : threads) {
        thread.join();
    }
}

}  // namespace ombrix::detail
