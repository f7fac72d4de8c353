/*
 * Clamps the lane count and passes the work to the current runtime, or runs every index in order
 * on the calling thread when none is installed.
 */
#include "runtime/parallel_map.h"

#include <algorithm>

#include "runtime/runtime.h"

namespace ombrix::detail {

void runConcurrently(size_t count, int maxConcurrent, const std::function<void(size_t)>& body) {
    if (count == 0) {
        return;
    }
    // Example: 3 inputs with maxConcurrent 0 give min(3, 1, kMaximumLanes) = 1 lane.
    const size_t lanes =
        std::min({count, static_cast<size_t>(std::max(maxConcurrent, 1)), Runtime::kMaximumLanes});
    if (Runtime* runtime = Runtime::currentOrNull()) {
        runtime->runInLanes(count, lanes, body);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        body(i);
    }
}

}  // namespace ombrix::detail
