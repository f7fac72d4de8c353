// NotificationRevealer below macOS 27: the watch of a proxy beside the chevron from its begin to its end.
#include "notifications/notification_revealer.h"
#include "runtime/runtime.h"

namespace ombrix {

Task<void> NotificationRevealer::watchProxy(std::shared_ptr<Showing> showing) {
    // The first draw is awaited from the begin: a showing begun late in its wait for a quiet bar still
    // gets its full time to be drawn.
    const Instant begunAt = Runtime::current().clock().now();
    int noRoom = 0;
    bool endPending = false;
    while (true) {
        if (co_await isCancelled() || showing->isFinished) {
            co_return;
        }
        if (std::optional<std::string> reason = reasonToEnd(*showing)) {
            ++counts_.endedEarly[*reason];
            co_await end(showing, kEndedEarly);
            co_return;
        }
        if (const std::optional<Rect> frame = proxyFrame(*showing)) {
            if (!showing->drawnAt) {
                markDrawn(showing);
                showing->phase = Phase::shown;
                ++counts_.shown;
                log_.info("{}: shown", showing->label);
            }
            noRoom = co_await proxyHasRoom(*frame) ? 0 : noRoom + 1;
            if (co_await isCancelled() || showing->isFinished) {
                co_return;
            }
            if (noRoom >= kPassesWithoutRoom) {
                ++counts_.endedEarly[kNoRoom];
                co_await end(showing, kEndedEarly);
                co_return;
            }
            if (roomIsTaken(*showing)) {
                countFailure(showing->ownerID);
                ++counts_.notShown[kIconPushed];
                log_.info("{}: not shown, {}", showing->label, kIconPushed);
                co_await end(showing, "not shown");
                co_return;
            }
            if (co_await isCancelled() || showing->isFinished) {
                co_return;
            }
        } else {
            // Not drawn (or clicked): the room is judged afresh once it is drawn again.
            noRoom = 0;
        }
        const Instant now = Runtime::current().clock().now();
        if (showing->drawnAt &&
            now >= *showing->drawnAt + seconds(showing->seconds + kLongestBeyondSeconds)) {
            co_await end(showing, kLongest);
            co_return;
        }
        if (!showing->drawnAt && now >= begunAt + kLongestWait) {
            // It began, so it ends early; it showed nothing, so it starts no cooldown (see `finish`).
            ++counts_.endedEarly[kOutOfView];
            co_await end(showing, kEndedEarly);
            co_return;
        }
        if (showing->schedule) {
            const double uptime = uptimeNow();
            if (std::optional<std::string> reason = holdStep(
                    *showing, uptime, endPending, [&] { return proxyHoldInputs(*showing, uptime); })) {
                co_await end(showing, *reason);
                co_return;
            }
        }
        (void)co_await sleepFor(kPoll);
    }
}

}  // namespace ombrix
