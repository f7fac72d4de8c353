/*
 * Keeps the main thread's id in one atomic that the runtime sets and `isMainThread` reads, and
 * reports broken confinement by printing to stderr and aborting.
 */
#include "runtime/main_thread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace ombrix {

namespace {
std::atomic<std::thread::id> gMainThread{std::thread::id()};
}

bool isMainThread() {
    std::thread::id main = gMainThread.load(std::memory_order_acquire);
    // A default id means no runtime is installed, so every thread passes.
    return main == std::thread::id() || main == std::this_thread::get_id();
}

namespace detail {

void setMainThread(std::thread::id id) {
    gMainThread.store(id, std::memory_order_release);
}

void mainThreadAssertionFailed(const char* function, const char* file, int line) {
    std::fprintf(stderr, "ombrix: %s must run on the main thread (%s:%d)\n", function, file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace detail

}  // namespace ombrix
