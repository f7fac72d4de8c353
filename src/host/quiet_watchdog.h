// A watchdog that never fires, for benchmarks that start the whole program: they measure the program's
// work, not the heartbeat.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/watchdog.h"

namespace ombrix {

inline std::shared_ptr<Watchdog> quietWatchdog() {
    Watchdog::Seams seams;
    seams.uptimeNanos = [] { return uint64_t{0}; };
    seams.wallMillis = [] { return int64_t{0}; };
    seams.installHeartbeat = [](std::function<void()>) {};
    seams.installCheck = [](std::function<bool()>) {};
    seams.captureContext = [] { return std::optional<TraceContext>(); };
    seams.startTraceThread = [](auto&&...) { return false; };
    seams.exitNow = [](int) {};
    return Watchdog::make(std::move(seams));
}

}  // namespace ombrix
