/*
 * Builds a Watchdog on virtual time: uptime and wall time come from the runtime, the heartbeat is
 * a repeating main-loop timer, and each check runs on a private serial queue, rescheduled while it
 * returns true.
 */
#include "host/virtual_watchdog.h"

#include <chrono>
#include <optional>
#include <utility>

#include "app/trace_context.h"
#include "app/watchdog.h"
#include "runtime/serial_queue.h"
#include "runtime/virtual_runtime.h"

namespace ombrix {

VirtualWatchdog::VirtualWatchdog(VirtualRuntime& runtime)
    : runtime_(runtime), queue_(std::make_shared<SerialQueue>("com.velmorn.ombrix.watchdog")) {}

VirtualWatchdog::~VirtualWatchdog() {
    heartbeat_.cancel();
}

std::shared_ptr<Watchdog> VirtualWatchdog::make() {
    Watchdog::Seams seams;
    seams.uptimeNanos = [this] { return static_cast<uint64_t>(runtime_.now().sinceOrigin.count()); };
    seams.wallMillis = [this] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(runtime_.date().sinceEpoch).count();
    };
    seams.installHeartbeat = [this](std::function<void()> beat) {
        heartbeat_ = runtime_.mainLoop().scheduleRepeating(Watchdog::kBeatInterval, std::move(beat));
    };
    // Holds the queue only weakly, so once the queue is destroyed a pending check finds nothing to
    // reschedule on and stops.
    seams.installCheck = [weakQueue = std::weak_ptr<SerialQueue>(queue_)](std::function<bool()> check) {
        checkLater(weakQueue, std::make_shared<std::function<bool()>>(std::move(check)));
    };
    seams.captureContext = [] { return std::optional<TraceContext>(); };
    seams.startTraceThread = [](auto&&...) { return false; };
    seams.exitNow = [](int) {};
    return Watchdog::make(std::move(seams));
}

void VirtualWatchdog::checkLater(std::weak_ptr<SerialQueue> weakQueue,
                                 std::shared_ptr<std::function<bool()>> check) {
    if (auto queue = weakQueue.lock()) {
        queue->asyncAfter(Watchdog::kCheckInterval, [weakQueue, check] {
            if ((*check)()) {
                // Rescheduling after each run keeps checks sequential, each one interval after the
                // previous finished; a false result ends the chain.
                checkLater(weakQueue, check);
            }
        });
    }
}

}  // namespace ombrix
