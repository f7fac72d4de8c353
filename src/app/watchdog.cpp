/*
 * Builds the live seams that tie the watchdog to real clocks, threads and the process, and holds
 * the watchdog's logic. `start` arms a main-loop heartbeat that stamps `lastBeat_` and a detached
 * check thread that compares that stamp with the uptime. A check that finds more than 2 s of
 * silence releases the hiding mechanism and starts a trace, or takes `exitPath` when the divider
 * was expanded. The stamp, the per-stall trace flag and the stall beat are relaxed atomics shared
 * by the main thread and the check thread. The context and the mechanism are copied out from under
 * their own mutexes before use.
 */
#include "app/watchdog.h"

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "runtime/main_loop.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

constexpr uint64_t kNanosPerMilli = 1'000'000;
constexpr std::string_view kQueueLabel = "com.velmorn.ombrix.watchdog";
constexpr std::string_view kTraceThreadLabel = "com.velmorn.ombrix.watchdog-trace";
// Linux keeps thread names to 15 characters: the end of the label says the most.
constexpr size_t kThreadNameLength = 15;

void nameThisThread(std::string_view label) {
    // Keeps only the tail: for a 27-byte label the copy starts at offset 12 and holds the last 15
    // bytes, and a label of 15 bytes or fewer is kept whole.
    std::string name(label.substr(label.size() > kThreadNameLength ? label.size() - kThreadNameLength : 0));
    pthread_setname_np(pthread_self(), name.c_str());
}

// The watchdog outlives every runtime: its thread keeps reading this clock until the process ends.
LiveClock& processClock() {
    // Allocated once and never deleted, so no static destructor can tear the clock down while a
    // check thread still reads it at exit.
    static auto* clock = new LiveClock();
    return *clock;
}

}  // namespace

Watchdog::Seams Watchdog::liveSeams(const Platform& platform) {
    Seams seams;
    // Uptime that stands still in sleep: a Mac waking up has not stalled.
    seams.uptimeNanos = [] { return static_cast<uint64_t>(LiveClock::awakeUptime().count()); };
    seams.wallMillis = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(processClock().date().sinceEpoch)
            .count();
    };
    seams.installHeartbeat = [](std::function<void()> beat) {
        // The handle is dropped on purpose: the heartbeat lasts as long as the main loop.
        Runtime::current().mainLoop().scheduleRepeating(kBeatInterval, std::move(beat));
    };
    seams.installCheck = [](std::function<bool()> check) {
        try {
            std::thread([check = std::move(check)] {
                nameThisThread(kQueueLabel);
                // Sleeps before each call, so the first check comes one interval after installing;
                // the loop, and with it the thread, ends when `check` answers false.
                do {
                    std::this_thread::sleep_for(kCheckInterval);
                } while (check());
            }).detach();
        } catch (const std::system_error&) {
            // Without a thread there is no watchdog; the program runs on as it would without one.
        }
    };
    // Holds its own copies of the three platform handles, so the seam does not depend on
    // `platform` outliving this call.
    seams.captureContext = [fileSystem = platform.fileSystem, bundles = platform.bundles,
                            operatingSystem = platform.operatingSystem]() -> std::optional<TraceContext> {
        BundleInfo main = bundles->mainBundle();
        std::string version = "Version " + operatingSystem->operatingSystemVersion().text();
        return captureTraceContext(
            fileSystem->fileSystemRepresentation(WatchdogTrace::filePath(fileSystem->homeDirectory(), main)),
            traceSystemText(version), traceAppText(main));
    };
    seams.startTraceThread = [](TraceContext context, int64_t time, int64_t silentMs, TraceReason reason,
                                std::shared_ptr<TraceSignals> signals) {
        try {
            // The thread owns the moved context and a share of the signals, so both stay alive for
            // it even after the caller stops waiting.
            std::thread([context = std::move(context), time, silentMs, reason, signals = std::move(signals)] {
                nameThisThread(kTraceThreadLabel);
                runTrace(context, time, silentMs, reason, *signals);
            }).detach();
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    };
    seams.exitNow = [](int status) { _exit(status); };
    return seams;
}

std::shared_ptr<Watchdog> Watchdog::make(Seams seams) {
    return std::shared_ptr<Watchdog>(new Watchdog(std::move(seams)));
}

Watchdog::Watchdog(Seams seams) : seams_(std::move(seams)) {}

void Watchdog::start() {
    if (isMainThread()) {
        std::lock_guard lock(contextMutex_);
        // Only a main-thread call captures, since the context describes the calling thread; an
        // empty result leaves `context_` unset, so a later main-thread `start` tries again.
        if (!context_) {
            context_ = seams_.captureContext();
        }
    }
    std::lock_guard lock(timersMutex_);
    if (timersInstalled_) {
        return;
    }
    timersInstalled_ = true;
    // Stamps the time before the check can run; left at zero, the first check would count the
    // whole uptime as silence.
    lastBeat_.store(seams_.uptimeNanos(), std::memory_order_relaxed);
    // Weak captures keep the heartbeat and the check from holding the watchdog alive; once it is
    // gone the check answers false and its thread ends.
    std::weak_ptr<Watchdog> weak = weak_from_this();
    seams_.installHeartbeat([weak] {
        if (auto self = weak.lock()) {
            self->beat();
        }
    });
    seams_.installCheck([weak] {
        auto self = weak.lock();
        if (self) {
            self->check();
        }
        return self != nullptr;
    });
}

void Watchdog::setMechanism(std::shared_ptr<HidingMechanism> mechanism,
                            std::function<bool()> isDividerExpanded) {
    std::lock_guard lock(mechanismMutex_);
    mechanism_ = std::move(mechanism);
    isDividerExpanded_ = std::move(isDividerExpanded);
}

void Watchdog::beat() {
    beatsRun_.fetch_add(1, std::memory_order_relaxed);
    lastBeat_.store(seams_.uptimeNanos(), std::memory_order_relaxed);
    // A beat ends any stall, so the next stall may be traced again.
    tracedThisStall_.store(false, std::memory_order_relaxed);
}

void Watchdog::check() {
    checksRun_.fetch_add(1, std::memory_order_relaxed);
    if (!enabled.load(std::memory_order_relaxed)) {
        return;
    }
    uint64_t beatAt = lastBeat_.load(std::memory_order_relaxed);
    uint64_t now = seams_.uptimeNanos();
    // Clamped at zero, so a stamp that reads as later than `now` counts as no silence instead of
    // wrapping around.
    uint64_t silence = now > beatAt ? now - beatAt : 0;
    if (silence <= kStallNanos) {
        return;
    }
    // Remembers the beat this stall follows; `previous` is what the last stalled check stored.
    // Example: the last beat is at B, the first check past 2 s stores B and finds another value,
    // and the check 500 ms later finds B.
    uint64_t previous = stallBeat_.exchange(beatAt, std::memory_order_relaxed);

    std::shared_ptr<HidingMechanism> mechanism;
    std::function<bool()> isDividerExpanded;
    {
        std::lock_guard lock(mechanismMutex_);
        mechanism = mechanism_;
        isDividerExpanded = isDividerExpanded_;
    }
    // While the mechanism reports itself engaged, every stalled check releases it again; only the
    // trace is limited to one per stall.
    bool held = mechanism && mechanism->isEngaged();
    // Read before the release: releasing the divider only queues its collapse on the stalled main
    // thread, so it stays expanded, and a read after the release would never see the need to exit.
    bool expanded = mechanism && isDividerExpanded && isDividerExpanded();
    bool updating = installingUpdate.load(std::memory_order_relaxed);
    bool traced = tracedThisStall_.load(std::memory_order_relaxed);
    // Truncated: 2,750,400,000 ns of silence gives 2750 ms.
    auto silentMs = static_cast<int64_t>(silence / kNanosPerMilli);

    TraceReason reason;
    if (held) {
        mechanism->release(ReleaseReason::watchdog);
        if (expanded) {
            exitPath(silentMs);
            return;
        }
        if (traced) {
            return;
        }
        reason = TraceReason::released;
    } else {
        // Without anything held a stall is traced at the second check that sees the same silent beat.
        if (traced || beatAt != previous) {
            return;
        }
        reason = updating ? TraceReason::duringUpdate : TraceReason::nothingHeld;
    }
    // `startTrace` marks the stall traced even when it starts nothing, so a stall without context
    // or past the limit is not retried at each check.
    bool tracing = startTrace(reason, silentMs) != nullptr;
    log_.notice("main thread silent {} ms ({}): {}", silentMs, text(reason),
                tracing ? "tracing" : "no trace");
}

void Watchdog::exitPath(int64_t silentMs) {
    std::shared_ptr<TraceSignals> signals = startTrace(TraceReason::exit, silentMs);
    uint64_t startedAt = seams_.uptimeNanos();
    // One deadline covers both waits, so the entry and the names together get at most 300 ms;
    // `remaining` clamps to zero once it has passed, and a later wait then returns at once.
    uint64_t deadline = startedAt + static_cast<uint64_t>(kExitTraceWait.count());
    auto remaining = [&] {
        uint64_t now = seams_.uptimeNanos();
        return std::chrono::nanoseconds(now < deadline ? deadline - now : 0);
    };
    const char* written = "not written";
    // The names wait follows only a written entry; with no signals (no context or no thread) the
    // text stays "not written".
    if (signals && signals->entryWritten.try_acquire_for(remaining())) {
        written = signals->namesWritten.try_acquire_for(remaining()) ? "written with names"
                                                                     : "written without names";
    }
    uint64_t spentMs = (seams_.uptimeNanos() - startedAt) / kNanosPerMilli;
    log_.fault("main thread silent {} ms with the separator expanded: exiting; trace {} after {} ms",
               silentMs, written, spentMs);
    seams_.exitNow(kExitStatus);
}

std::shared_ptr<TraceSignals> Watchdog::startTrace(TraceReason reason, int64_t silentMs) {
    tracedThisStall_.store(true, std::memory_order_relaxed);
    // Counts every request, the exit trace and requests that start nothing included; a stall trace
    // is refused once this is the sixth or later request.
    int64_t number = tracesStarted_.fetch_add(1, std::memory_order_relaxed) + 1;
    std::optional<TraceContext> context;
    {
        std::lock_guard lock(contextMutex_);
        // Copied under the lock and then moved into the thread, so the trace never shares
        // `context_` with later calls.
        context = context_;
    }
    if (!context || (reason != TraceReason::exit && number > kStallTraceLimit)) {
        return nullptr;
    }
    auto signals = std::make_shared<TraceSignals>();
    // The wall-clock milliseconds taken here become the trace's time.
    if (!seams_.startTraceThread(std::move(*context), seams_.wallMillis(), silentMs, reason, signals)) {
        return nullptr;
    }
    return signals;
}

}  // namespace ombrix
