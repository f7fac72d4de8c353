// A task's sleeps on the runtime's monotonic clock: `co_await sleepFor(d)`, `co_await sleepUntil(t)`.
//
// A sleep resumes its task on the main loop no earlier than the deadline and gives true. When the task is
// cancelled the sleep ends at the next turn of the main loop, with no time passing, and gives false; a
// sleep begun after cancellation gives false without waiting. A zero-length or past deadline still
// yields to the main loop for one turn. Main thread only.
#pragma once

#include <coroutine>

#include "runtime/clock.h"
#include "runtime/main_loop.h"
#include "runtime/task_core.h"

namespace ombrix {

// Awaitable: suspends the task until a deadline on the runtime's clock, ending early on cancellation.
class [[nodiscard]] SleepAwaiter {
public:
    explicit SleepAwaiter(Instant deadline) : deadline_(deadline) {}
    SleepAwaiter(const SleepAwaiter&) = delete;
    SleepAwaiter& operator=(const SleepAwaiter&) = delete;
    ~SleepAwaiter();

    bool await_ready() const noexcept { return false; }
    template <class Promise>
    bool await_suspend(std::coroutine_handle<Promise> handle) {
        return suspend(handle, detail::taskStateOf(handle));
    }
    // True when the whole sleep elapsed, false when the task was cancelled.
    bool await_resume() const noexcept { return elapsed_; }

private:
    bool suspend(std::coroutine_handle<> handle, detail::TaskState* state);
    void finish(bool elapsed);

    Instant deadline_;
    detail::TaskState* state_ = nullptr;
    std::coroutine_handle<> handle_;
    TimerHandle timer_;
    bool waiting_ = false;
    bool elapsed_ = false;
};

// `co_await sleepFor(seconds(2))`: true when the full two seconds passed, false when cancelled.
SleepAwaiter sleepFor(Duration duration);
// `co_await sleepUntil(deadline)`: true when the deadline was reached, false when cancelled.
SleepAwaiter sleepUntil(Instant deadline);

}  // namespace ombrix
