#pragma once

#include <chrono>
#include <ctime>

namespace ombrix {

// The CPU time the calling thread has used so far. Measuring with it keeps other work on a busy machine
// out of a figure, which wall time would count.
inline std::chrono::nanoseconds threadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

inline double threadCpuNanoseconds() {
    return static_cast<double>(threadCpuTime().count());
}

}  // namespace ombrix
