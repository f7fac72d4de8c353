// Bounded fan-out: apply a function to every input, at most `maxConcurrent` at once, results in input
// order.
//
// - `parallelMapBlocking` blocks the calling thread until every input is done; the calling thread takes
//   part as one of the workers. It is meant for a job on a serial queue (the scanner reads up to 8 apps
//   at once from its queue).
// - `co_await parallelMap(...)` does the same from a task without blocking the main thread: the fan-out
//   runs on a queue thread of its own and the task resumes on the main loop with the results.
//
// The inputs are dealt to at most `maxConcurrent` lanes (fewer when there are fewer inputs, never more
// than `Runtime::kMaximumLanes`), each next input to the lane that becomes free first
// (`Runtime::runInLanes`). Live, each lane is a thread, the calling one or one the runtime keeps for
// maps (a map starts none), and `fn` must be safe to call from several threads at once; a call that
// throws ends the map, and its exception is rethrown on the calling thread. On the virtual runtime every
// call runs on the calling thread, in input order, and the lanes spend their time side by side: what a
// call spends counts for its lane, and the map takes as long as its longest lane. A `maxConcurrent`
// below 1 counts as 1.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/serial_queue.h"
#include "runtime/task_core.h"

namespace ombrix {

namespace detail {

// Calls `body(i)` once for every i below `count` in at most `maxConcurrent` lanes of the current
// runtime (on the calling thread alone when none is installed), and returns when all calls returned.
void runConcurrently(size_t count, int maxConcurrent, const std::function<void(size_t)>& body);

}  // namespace detail

template <class In, class Fn>
auto parallelMapBlocking(const std::vector<In>& inputs, int maxConcurrent, Fn&& fn)
    -> std::vector<std::decay_t<std::invoke_result_t<Fn&, const In&>>> {
    using Out = std::decay_t<std::invoke_result_t<Fn&, const In&>>;
    std::vector<std::optional<Out>> slots(inputs.size());
    detail::runConcurrently(inputs.size(), maxConcurrent, [&](size_t i) { slots[i].emplace(fn(inputs[i])); });
    std::vector<Out> results;
    results.reserve(slots.size());
    for (auto& slot : slots) {
        results.push_back(std::move(*slot));
    }
    return results;
}

// The queue a task's fan-out runs from; one per call, so fan-outs of different tasks do not wait on one
// another.
inline constexpr const char* kParallelMapQueueLabel = "com.velmorn.ombrix.parallel-map";

template <class In, class Fn>
auto parallelMap(std::vector<In> inputs, int maxConcurrent, Fn fn)
    -> Task<std::vector<std::decay_t<std::invoke_result_t<Fn&, const In&>>>> {
    SerialQueue queue(kParallelMapQueueLabel);
    co_return co_await queue.run([&] { return parallelMapBlocking(inputs, maxConcurrent, fn); });
}

}  // namespace ombrix
