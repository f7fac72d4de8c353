/*
 * Polls the bar after a divider change until the readings stop changing and the layout passes a
 * test, or until the deadline, a cancelled sleep or a stale generation ends the wait. Each reading
 * is compared with the previous one by window frames. The result always carries the last reading
 * and the milliseconds since the base instant.
 */
#include "separator/settle_wait.h"

#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"
#include "separator/separator_bar.h"

namespace ombrix {

// Frames that are not finite or have no height never pass; the width against kCollapsedBelow
// decides expanded or collapsed.
bool SettleWait::showsExpected(const SeparatorLayout& layout, bool expectsExpanded) {
    const Rect& frame = layout.separator;
    if (!frame.isFinite() || !(frame.height() > 0)) {
        return false;
    }
    const bool isExpanded = frame.width() >= SeparatorBar::kCollapsedBelow;
    return isExpanded == expectsExpanded;
}

Task<SettleWait::Settling> SettleWait::wait(Reader read, IsCurrent isCurrent, Request request) {
    Clock& clock = Runtime::current().clock();
    // A cancelled first sleep still takes one reading before returning unsettled.
    bool cancelled = !co_await sleepUntil(request.base + request.firstDelay);
    const Instant deadline = request.base + kDeadline;
    std::optional<Refresh> previous;
    Instant windowsChangedAt = request.base;
    while (true) {
        Refresh reading = co_await read();
        const Instant at = clock.now();
        const int64_t milliseconds = roundedMilliseconds(at - request.base);
        bool settled = false;
        // The first reading never settles. A change in window frames restarts the stillness time
        // that the settle test needs.
        if (previous && StatusWindow::sameFrames(previous->windows, reading.windows)) {
            const bool passes = request.settleTest ? request.settleTest(reading.layout)
                                                   : showsExpected(reading.layout, request.expectsExpanded);
            // A passing quick test settles at once; the settle test must also have held still for
            // kStillFor.
            if (request.quickTest && request.quickTest(reading.layout)) {
                settled = true;
            } else if (passes && !(at - windowsChangedAt < kStillFor)) {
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
        cancelled = !co_await sleepFor(kPoll);
    }
}

std::string SettleWait::text(const Settling& settling) {
    const std::string milliseconds = std::to_string(settling.milliseconds) + " ms";
    // Unsettled waits read as "not after N ms".
    return settling.settled ? milliseconds : "not after " + milliseconds;
}

}  // namespace ombrix
