// The main loop: posted work and timers, run one at a time on the main thread.
//
// Every service of the system lives on the main thread, and this loop is how work reaches it. Two kinds
// of work wait here:
// - Posted work (`post`). Any thread may post; the work runs on the main thread in the order it was
//   posted (FIFO across all posting threads, as each post lands under one lock).
// - Timers (`schedule`, `scheduleAt`, `scheduleRepeating`), created, cancelled and fired on the main
//   thread. A timer never fires before its deadline on the runtime's monotonic clock. Timers due at the
//   same instant fire in the order they were scheduled. A repeating timer keeps its cadence (each
//   deadline is the previous one plus the interval); when the loop fell behind by more than one interval
//   it skips the missed ticks instead of firing them in a burst.
//
// One turn (`runDue`) runs the work that was posted before the turn began, then the timers that are due
// at that moment. Work posted or timers scheduled during a turn wait for the next turn, so a job that
// posts itself cannot starve the loop. Jobs never run re-entrantly unless the host re-enters the loop.
// A turn takes its due timers out of the timer map in one step, so firing k timers of n costs about
// k log n, however many of them fall due at once.
//
// Three ways to drive it:
// - Host-driven (the desktop program): the host registers a wake handler, which the loop calls from any
//   thread when work arrives on an empty loop or the earliest deadline moves earlier; the host then calls
//   `runDue()` on the main thread and arms its own timer for `nextDeadline()`.
// - Standalone (headless runs): `run()` blocks the main thread, running turns and sleeping on a condition
//   variable until the next deadline or new work, until `stop()` is called from any thread.
// - Under test: the test runtime calls `runDue()` and moves its virtual clock from deadline to deadline.
//
// Wake-ups. `wakeUps()` counts the times the main thread went from having nothing to do to running its
// own work: a turn that ends with none of its work waiting and none of its timers due leaves it idle, and
// the next job of the main thread that runs wakes it. Where the virtual runtime runs a serial queue's job (or
// the timer behind a queue's delayed or repeating job) on this loop, that job is the queue's, not the main
// thread's, and wakes nothing here (`postForQueue`, `queuePoster`, `scheduleForQueue`,
// `scheduleRepeatingForQueue`); the queue counts it. Benches and tests read the count to see how often an
// idle program is woken.
//
// Cancelling a timer that has fired or was cancelled is harmless, and a timer may cancel itself while it
// runs. Destroying the loop drops pending work and timers without running them; posts that arrive
// through `poster()` afterwards are dropped too.
#pragma once

#include <atomic>
#include <compare>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/clock.h"

namespace ombrix {

class MainLoop;

namespace detail {

// What a `poster()` holds instead of the loop, so it can tell when the loop is gone.
struct LoopLink {
    std::mutex mutex;
    MainLoop* loop = nullptr;  // null once the loop is destroyed
};

struct TimerEntry {
    std::function<void()> fn;
    Duration interval{0};  // zero for a one-shot timer
    std::atomic<bool> cancelled{false};
    bool fired = false;
    bool wakesMainThread = true;  // false for a timer that stands for a serial queue's waiting thread
};

// One piece of posted work, and whether it is the main thread's own or a serial queue's.
struct PostedJob {
    std::function<void()> fn;
    bool wakesMainThread = true;
};

}  // namespace detail

// A cancellable reference to a timer. Copies refer to the same timer; dropping every copy does not
// cancel it. Main thread only.
class TimerHandle {
public:
    TimerHandle() = default;

    // Stops the timer from firing again; harmless when it already fired or was cancelled.
    void cancel();
    // True while the timer will still fire: not cancelled, and for a one-shot timer not yet fired.
    bool isActive() const;

private:
    friend class MainLoop;
    explicit TimerHandle(std::shared_ptr<detail::TimerEntry> entry) : entry_(std::move(entry)) {}

    std::shared_ptr<detail::TimerEntry> entry_;
};

class MainLoop {
public:
    explicit MainLoop(Clock& clock);
    ~MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    // Thread-safe. Runs `fn` on the main thread after the work posted before it.
    void post(std::function<void()> fn);
    // Thread-safe. A function that posts to this loop and may be kept, and called from any thread, after
    // the loop is gone: its posts are then dropped. For work posted by objects that can outlive the
    // runtime (queues, observers, the log).
    std::function<void(std::function<void()>)> poster() const;
    // Thread-safe. Like `post` and `poster`, for a serial queue's job run on this loop: it does not count
    // as a wake-up of the main thread.
    void postForQueue(std::function<void()> fn);
    std::function<void(std::function<void()>)> queuePoster() const;

    // Main thread. One-shot timer `after` from now (a negative delay counts as zero).
    TimerHandle schedule(Duration after, std::function<void()> fn);
    // Main thread. One-shot timer at `deadline` (a past deadline fires at the next turn).
    TimerHandle scheduleAt(Instant deadline, std::function<void()> fn);
    // Main thread. Fires every `interval` (first after one interval) until cancelled; an interval
    // shorter than one nanosecond counts as one nanosecond.
    TimerHandle scheduleRepeating(Duration interval, std::function<void()> fn);
    // Main thread. Like `schedule`, for the wait of a serial queue's delayed job: it does not count as a
    // wake-up of the main thread.
    TimerHandle scheduleForQueue(Duration after, std::function<void()> fn);
    // Main thread. A repeating timer that stands for a serial queue's timer thread: first `firstAfter`
    // from now, then every `interval` with the cadence of `scheduleRepeating`; it wakes nothing here.
    TimerHandle scheduleRepeatingForQueue(Duration firstAfter, Duration interval, std::function<void()> fn);

    // Thread-safe. Called when work arrives on an empty loop or the earliest deadline moves earlier.
    // The handler must not call back into the loop synchronously; it should make the host call
    // `runDue()` soon on the main thread. Set it once, before other threads post.
    void setWakeHandler(std::function<void()> handler);

    // Main thread. Runs one turn; returns whether any work or timer ran.
    bool runDue();
    // When the loop next has something to do: now when work is waiting, the earliest timer's deadline
    // otherwise, or none when it has nothing at all.
    std::optional<Instant> nextDeadline() const;
    // Thread-safe. True while posted work waits.
    bool hasPostedWork() const;

    // Main thread. Runs turns until `stop()`, sleeping until the next deadline or new work in between.
    // Meant for the live clock: it waits in real time.
    void run();
    // Thread-safe. Makes `run()` return after its current job; a stop before `run()` makes the next
    // `run()` return at once.
    void stop();

    Clock& clock() const { return clock_; }

    // Thread-safe. How many times the main thread woke from idle to run its own work (see above).
    uint64_t wakeUps() const { return wakeUps_.load(std::memory_order_relaxed); }
    // Thread-safe. How many timers will still fire: neither cancelled nor, for a one-shot timer, fired.
    // Long runs read it to see that timers end as their work does.
    size_t liveTimers() const;

private:
    struct TimerKey {
        Instant deadline;
        uint64_t sequence = 0;
        auto operator<=>(const TimerKey&) const = default;
    };
    using TimerMap = std::map<TimerKey, std::shared_ptr<detail::TimerEntry>>;
    using DueTimers = std::deque<std::pair<TimerKey, std::shared_ptr<detail::TimerEntry>>>;

    // Queues `fn` and returns the host's wake handler when the loop was empty, for the caller to call
    // once it holds no lock.
    std::function<void()> enqueue(detail::PostedJob job);
    std::function<void(std::function<void()>)> makePoster(bool wakesMainThread) const;
    TimerHandle addTimer(Instant deadline, Duration interval, std::function<void()> fn,
                         bool wakesMainThread = true);
    // Counts a wake-up when a job of the main thread runs on an idle loop.
    void noteJob(bool wakesMainThread);
    // After a turn: the loop is idle when no work waits and no timer is due.
    void noteTurnEnded();
    bool runPosted();
    bool fireDueTimers();
    // Under the lock: removes cancelled timers once the map has grown, so long-lived loops that
    // re-schedule and cancel often keep a small map. Returns the removed entries, released by the caller
    // outside the lock.
    std::vector<std::shared_ptr<detail::TimerEntry>> sweepCancelledLocked();
    std::optional<Instant> earliestTimerLocked() const;
    // Under the lock: wakes `run()` and returns the host's handler to call once the lock is released.
    std::function<void()> wakeLocked();

    Clock& clock_;
    std::shared_ptr<detail::LoopLink> link_;
    mutable std::mutex mutex_;
    std::condition_variable wakeCondition_;
    std::deque<detail::PostedJob> posted_;
    TimerMap timers_;
    // The timers of the turn under way that have not fired yet, in firing order.
    DueTimers due_;
    uint64_t nextSequence_ = 0;
    size_t sweepAt_;
    // Wake requests (work on an empty loop, an earlier deadline), so `run()` tells them from spurious wakes.
    uint64_t wakeCount_ = 0;
    bool stopRequested_ = false;
    std::function<void()> wakeHandler_;
    // Main thread only.
    bool idle_ = true;
    std::atomic<uint64_t> wakeUps_{0};
};

}  // namespace ombrix
