/*
 * Reads the bar's layout afresh and waits for it to settle. refresh rebuilds the layout from the
 * window list and stores it as lastLayout under the lock. settle hands SettleWait a reader that
 * calls refresh with the same read, plus a check that the request's generation is still current.
 */
#include "separator/separator_mechanism.h"

#include "runtime/task.h"

namespace ombrix {

Task<SeparatorMechanism::Refresh> SeparatorMechanism::refresh(BarLayoutRead read) {
    const BarContext context = BarContext::current(env_.program->ownStatusItems(), *env_.geometry);
    Refresh reading;
    reading.windows = StatusWindow::all(*env_.windowList);
    reading.layout = read.refreshingFrames(reading.windows, context, env_.geometry->displayBounds());
    {
        std::lock_guard lock(mutex_);
        state_.lastLayout = reading.layout;
    }
    co_return reading;
}

Task<SeparatorMechanism::Settling> SeparatorMechanism::settle(BarLayoutRead read, SettleRequest request) {
    // Named, not temporaries of the await: the compiler mishandles the temporaries of an await.
    SettleWait::Reader reader = [this, read] { return refresh(read); };
    SettleWait::IsCurrent isCurrentGeneration = [this](uint64_t generation) { return isCurrent(generation); };
    Settling settling =
        co_await SettleWait::wait(std::move(reader), std::move(isCurrentGeneration), std::move(request));
    co_return settling;
}

}  // namespace ombrix
