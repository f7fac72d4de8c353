#include "separator/separator_mechanism.h"

#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"
#include "runtime/task.h"

namespace ombrix {

namespace {

// The divider's frame shows the expected state: drawn, and at least 1000 points wide when expanded,
// narrower when not.
bool showsExpected(const SeparatorLayout& layout, bool expectsExpanded) {
    const Rect& frame = layout.separator;
    if (!frame.isFinite() || !(frame.height() > 0)) {
        return false;
    }
    const bool isExpanded = frame.width() >= SeparatorBar::kCollapsedBelow;
    return isExpanded == expectsExpanded;
}

}  // namespace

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
    Clock& clock = Runtime::current().clock();
    // A cancelled sleep ends at once with no time passing, so a wait that went on polling after one
    // would never reach its deadline on virtual time: cancellation ends it as a release would.
    bool cancelled = !co_await sleepUntil(request.base + request.firstDelay);
    const Instant deadline = request.base + kSettleDeadline;
    std::optional<Refresh> previous;
    Instant windowsChangedAt = request.base;
    while (true) {
        Refresh reading = co_await refresh(read);
        const Instant at = clock.now();
        const int64_t milliseconds = roundedMilliseconds(at - request.base);
        bool settled = false;
        if (previous && StatusWindow::sameFrames(previous->windows, reading.windows)) {
            const bool passes = request.settleTest ? request.settleTest(reading.layout)
                                                   : showsExpected(reading.layout, request.expectsExpanded);
            if (request.quickTest && request.quickTest(reading.layout)) {
                settled = true;
            } else if (passes && !(at - windowsChangedAt < kSettleStillFor)) {
                settled = true;
            }
        } else {
            windowsChangedAt = at;
        }
        if (settled) {
            co_return Settling{std::move(reading), true, milliseconds};
        }
        if (cancelled || !(at < deadline) || !isCurrent(request.generation)) {
            co_return Settling{std::move(reading), false, milliseconds};
        }
        previous = std::move(reading);
        cancelled = !co_await sleepFor(kSettlePoll);
    }
}

std::string SeparatorMechanism::settleText(const Settling& settling) {
    const std::string milliseconds = std::to_string(settling.milliseconds) + " ms";
    return settling.settled ? milliseconds : "not after " + milliseconds;
}

}  // namespace ombrix
