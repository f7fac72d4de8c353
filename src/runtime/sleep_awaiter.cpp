#include "runtime/sleep_awaiter.h"

#include <algorithm>

#include "runtime/runtime.h"

namespace ombrix {

SleepAwaiter sleepFor(Duration duration) {
    return SleepAwaiter(Runtime::current().clock().now() + std::max(duration, Duration(0)));
}

SleepAwaiter sleepUntil(Instant deadline) {
    return SleepAwaiter(deadline);
}

SleepAwaiter::~SleepAwaiter() {
    timer_.cancel();
    if (waiting_ && state_ != nullptr) {
        state_->wake = nullptr;
    }
}

bool SleepAwaiter::suspend(std::coroutine_handle<> handle, detail::TaskState* state) {
    if (state != nullptr && state->cancelled) {
        elapsed_ = false;
        return false;
    }
    state_ = state;
    handle_ = handle;
    waiting_ = true;
    MainLoop& loop = Runtime::current().mainLoop();
    timer_ = loop.scheduleAt(deadline_, [this] { finish(true); });
    if (state != nullptr) {
        state->wake = [this, &loop] {
            // Resumed by a timer rather than at once, so the code that cancels never re-enters the task,
            // and the frame's destruction can still call the resumption off.
            timer_.cancel();
            timer_ = loop.schedule(Duration(0), [this] { finish(false); });
        };
    }
    return true;
}

void SleepAwaiter::finish(bool elapsed) {
    waiting_ = false;
    if (state_ != nullptr) {
        state_->wake = nullptr;
    }
    elapsed_ = elapsed;
    detail::resumeTask(state_, handle_);
}

}  // namespace ombrix
