// Watchdog: notices when the main thread stops answering and makes sure hidden icons come back.
//
// A heartbeat on the main thread stamps the time every 250 ms; a check on the watchdog's own thread
// looks every 500 ms at how old the stamp is. When the main thread has been silent for more than 2 s and
// hiding is engaged, the check releases the hiding mechanism with `watchdog`. Releasing the divider only
// queues its collapse on the main thread, so a stalled main thread leaves it expanded: when the divider
// was expanded at that moment, the watchdog writes a last trace, waits at most 0.3 s for it and ends the
// process with status 1 (without exit handlers), and macOS then takes the program's items away so every
// icon shows. Each stall also leaves a trace of the main thread's stack in the trace file, at most five
// per process besides the exit trace.
//
// Threads. `beat` runs on the main thread; `check` and `startTrace` on the watchdog's own thread; each
// trace samples on a thread of its own. The flags are relaxed atomics; the trace context and the
// mechanism are each behind a short lock, never held together, and the check never waits for the main
// thread. `installingUpdate` and `setMechanism` may be used from any thread.
//
// Seams. Everything that touches the process or real time goes through `Seams`: the monotonic clock, the
// wall clock, installing the heartbeat and the check, capturing the trace context, starting a trace
// thread, and ending the process. `liveSeams` gives the running program's; tests pass their own and
// drive `beat` and `check` on virtual time.
//
// Ownership. The program's entry makes the one live instance with `make(liveSeams(platform))` and the
// process keeps it; tests make their own with `make`. The installed heartbeat and check hold the watchdog
// weakly.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/trace_context.h"
#include "app/watchdog_trace_reason.h"
#include "hiding/hiding_mechanism.h"
#include "platform/platform.h"
#include "runtime/log.h"

namespace ombrix {

class Watchdog : public std::enable_shared_from_this<Watchdog> {
public:
    using TraceReason = WatchdogTraceReason;

    static constexpr Duration kBeatInterval = milliseconds(250);
    static constexpr Duration kCheckInterval = milliseconds(500);
    static constexpr uint64_t kStallNanos = 2'000'000'000;
    static constexpr Duration kExitTraceWait = milliseconds(300);
    static constexpr int64_t kStallTraceLimit = 5;
    static constexpr int kExitStatus = 1;

    struct Seams {
        // Monotonic uptime in nanoseconds; called from any thread.
        std::function<uint64_t()> uptimeNanos;
        // Wall-clock milliseconds since 1970.
        std::function<int64_t()> wallMillis;
        // Calls `beat` every 250 ms on the main thread, for the life of the process.
        std::function<void(std::function<void()> beat)> installHeartbeat;
        // Calls `check` every 500 ms, the first 500 ms from now, on the watchdog's own thread, until it
        // answers false (the watchdog is gone).
        std::function<void(std::function<bool()> check)> installCheck;
        // On the main thread: the trace context, or none.
        std::function<std::optional<TraceContext>()> captureContext;
        // Starts a trace thread that runs the trace and signals `signals`; false when none started.
        std::function<bool(TraceContext context, int64_t time, int64_t silentMs, TraceReason reason,
                           std::shared_ptr<TraceSignals> signals)>
            startTraceThread;
        // Ends the process at once with `status`, without running exit handlers.
        std::function<void(int status)> exitNow;
    };

    // The running program's seams: the live monotonic and wall clocks, the heartbeat on the current
    // runtime's main loop, the check on a thread of its own, the context from the platform's home, main
    // bundle and OS version, real trace threads, and `_exit`.
    static Seams liveSeams(const Platform& platform);

    static std::shared_ptr<Watchdog> make(Seams seams);

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Main thread at launch; safe to call again. Captures the trace context (on the main thread, once)
    // and installs the heartbeat and the check (once).
    void start();

    // The mechanism a stall releases, and, while it is the divider, how to read whether the divider is
    // expanded (under the divider's own lock). Until set, nothing counts as held.
    void setMechanism(std::shared_ptr<HidingMechanism> mechanism, std::function<bool()> isDividerExpanded);

    // Set while an update installs (by the environment's update preparation).
    std::atomic<bool> installingUpdate{false};
    // The check does nothing while false; nothing in the program sets it false.
    std::atomic<bool> enabled{true};

    // The heartbeat (main thread) and the check (the watchdog's thread); public for the tests' drivers.
    void beat();
    void check();

    int64_t tracesStarted() const { return tracesStarted_.load(std::memory_order_relaxed); }
    // How many heartbeats and checks have run, for the accounts of an idle program's wake-ups.
    uint64_t beatsRun() const { return beatsRun_.load(std::memory_order_relaxed); }
    uint64_t checksRun() const { return checksRun_.load(std::memory_order_relaxed); }

private:
    explicit Watchdog(Seams seams);

    // Asks for one trace; none when there is no context or the stall traces are used up.
    std::shared_ptr<TraceSignals> startTrace(TraceReason reason, int64_t silentMs);
    void exitPath(int64_t silentMs);

    Seams seams_;
    std::atomic<uint64_t> lastBeat_{0};
    std::atomic<bool> tracedThisStall_{false};
    std::atomic<uint64_t> stallBeat_{0};
    std::atomic<int64_t> tracesStarted_{0};
    std::atomic<uint64_t> beatsRun_{0};
    std::atomic<uint64_t> checksRun_{0};
    std::mutex contextMutex_;
    std::optional<TraceContext> context_;
    std::mutex timersMutex_;
    bool timersInstalled_ = false;
    std::mutex mechanismMutex_;
    std::shared_ptr<HidingMechanism> mechanism_;
    std::function<bool()> isDividerExpanded_;
    Logger log_{"com.velmorn.ombrix", "watchdog"};
};

}  // namespace ombrix
