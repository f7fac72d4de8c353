#include "runtime/runtime.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "runtime/main_thread.h"

namespace ombrix {

namespace {
std::atomic<Runtime*> gCurrent{nullptr};
}

Runtime& Runtime::current() {
    Runtime* runtime = gCurrent.load(std::memory_order_acquire);
    if (runtime == nullptr) {
        std::fputs("ombrix: no runtime is installed\n", stderr);
        std::abort();
    }
    return *runtime;
}

Runtime* Runtime::currentOrNull() {
    return gCurrent.load(std::memory_order_acquire);
}

void Runtime::makeCurrent() {
    detail::setMainThread(std::this_thread::get_id());
    gCurrent.store(this, std::memory_order_release);
}

void Runtime::resignCurrent() {
    Runtime* expected = this;
    if (gCurrent.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel)) {
        detail::setMainThread(std::thread::id());
    }
}

}  // namespace ombrix
