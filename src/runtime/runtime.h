// The runtime: the clock, the main loop and the executors behind serial queues, handed out together.
//
// One runtime is current per process at a time. The program installs a `LiveRuntime` (live clock, a main
// loop driven by the host's event loop or by itself, one thread per serial queue); tests install a test
// runtime (virtual clock, every queue run on the test's single thread in a deterministic order).
// Services never create clocks or threads of their own: they ask `Runtime::current()`.
//
// `current()` is set once at start-up and read from any thread; installing and removing a runtime is
// done on the main thread while nothing else runs. The thread that installs a runtime becomes the main
// thread (`isMainThread()`).
//
// A runtime owns the detached tasks started on its main loop (`tasks()`): when it goes away it first
// stops its queue threads, then destroys the frames of tasks that never finished, then its main loop,
// whose pending work and timers are dropped without running.
//
// A runtime owns its log (`logStore()`, log.h): what is logged while it is current, from any thread, and
// nothing logged before it was installed or under another runtime. The store outlives the rest of the
// runtime, so lines logged while its queues stop and its tasks are destroyed are still kept; lines
// logged after it resigned go to the process's fallback store.
//
// A runtime also holds the language the program shows its texts in (`language()`, string_catalog.h): the
// running program's chosen localization, English until set, so a world shown in Turkish leaves the next
// world in the same process in English. The same goes for the locale of its comparisons (`locale()`,
// unicode.h) and for the serial queues its services share by name (`sharedQueue`).
//
// A runtime is the random source of what the program names at random (`fillRandom`, behind
// `UUID::random()`): the operating system's live, a generator seeded the same way every time on virtual
// time, so that a headless run names the copies and leases it makes alike on every run.
//
// Time spent inside a blocking call. A call that takes time by its nature (an app slow to answer
// Accessibility, a drag that lands after a while) never waits on its own: it says how long it takes with
// `spend(duration)`, and the runtime spends that time on the calling thread, under one policy:
// - Live, the calling thread sleeps for the duration on the live clock.
// - On the virtual runtime the clock moves ahead by the duration at once and the call returns; no real
//   time passes. Nothing else runs meanwhile: the main loop does not turn inside a call. Under test a
//   queue job runs on the main thread, so a spend in a queue job holds the main loop just as a spend on
//   the main thread does. Timers that fall due during the spend fire when the loop next fires timers,
//   after the work that spent the time has returned, in deadline order, each reading the clock as the
//   spend left it: late, as on a live main thread that was busy. Live, a queue thread's spend does not
//   hold the main loop, whose timers fire on time; under test they fire after the job instead, never in
//   its middle, so no main-thread work ever runs inside a queue job.
// - Parallel work spends its time side by side. `runInLanes` (behind `parallelMap`) deals its calls to
//   lanes as a pool of workers would, each next call to the lane that becomes free first. On the virtual
//   runtime every lane keeps its own time: what a call spends accrues to its lane, the clock read inside
//   the call is the lane's own time (the clock as the map began plus what the lane spent so far), and
//   when every call is done the clock moves ahead by the longest lane. So 16 calls of 50 ms on 8 lanes
//   take 100 ms. A map inside a lane is a map of that lane's time, and adds its longest lane to it.
// - A blocking call that nobody waits for (`runApart`: a press made from a thread of its own while the
//   main thread goes on) spends its time in a lane of its own that ends with it: the clock read inside
//   the call moves with what it spends, and the clock outside does not move at all.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "runtime/clock.h"

namespace ombrix {

class LogStore;
class MainLoop;
class SerialQueue;
class TaskRegistry;

// Runs the jobs of one serial queue one at a time, in the order they were submitted.
class QueueExecutor {
public:
    virtual ~QueueExecutor() = default;
    // Thread-safe. The job runs on the queue's thread (live) or the test thread (under test).
    virtual void submit(std::function<void()> job) = 0;
};

class Runtime {
public:
    virtual ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The installed runtime; aborts when none is installed.
    static Runtime& current();
    // The installed runtime, or null. Inline: every log line asks.
    static Runtime* currentOrNull() { return current_.load(std::memory_order_acquire); }

    virtual Clock& clock() = 0;
    virtual MainLoop& mainLoop() = 0;
    // The executor behind a serial queue named `name` (a reverse-DNS label such as
    // "com.velmorn.ombrix.scanner").
    virtual std::unique_ptr<QueueExecutor> makeQueueExecutor(const std::string& name) = 0;
    // True under test: queue jobs and parallel maps run on the main thread, one after another.
    virtual bool runsQueuesOnMainThread() const = 0;
    // The detached tasks running on the main loop.
    virtual TaskRegistry& tasks() = 0;
    // Thread-safe. This runtime's log, which `Logger` writes to while the runtime is current.
    LogStore& logStore() const { return *logStore_; }
    // Thread-safe. The language of the program's user texts ("en", "tr"; "en" until set).
    std::string language() const;
    void setLanguage(std::string language);
    // Thread-safe. The locale of the sorting and searching comparisons: the person's region settings
    // ("en", "tr_TR"; "en" until set).
    std::string locale() const;
    void setLocale(std::string locale);
    // Thread-safe. The serial queue named `name` that every service of this runtime asking for it
    // shares: made on first use, kept while one of them holds it. Main thread for the first use.
    std::shared_ptr<SerialQueue> sharedQueue(const std::string& name);

    // Thread-safe. Spends `duration` on the calling thread, as a blocking call that takes that long
    // (see the policy above); returns at once for a duration that is not positive.
    virtual void spend(Duration duration) = 0;
    // The most lanes a parallel map has: the scanner reads eight apps at once.
    static constexpr size_t kMaximumLanes = 8;

    // Calls `body(i)` once for every i below `count`, dealt to `lanes` workers (at least 1, at most
    // `count`; callers keep it to `kMaximumLanes`), and returns when every call has returned. Live, the
    // calling thread is one of the workers and the others are threads of the runtime's lane pool, as many
    // as are free (fewer when another map holds them or the system refused to start them); `body` must be
    // safe to call from several threads at once. On the virtual runtime every call runs on the calling
    // thread, in index order, each in its lane's time (see the policy above).
    virtual void runInLanes(size_t count, size_t lanes, const std::function<void(size_t)>& body) = 0;
    // Calls `body` on the calling thread, as work that runs beside everything else and that nobody waits
    // for. Live, the caller is a thread of its own already: a plain call. On the virtual runtime `body`
    // runs in a lane of its own, starting at the caller's time, whose spent time is dropped when it
    // returns (see the policy above).
    virtual void runApart(const std::function<void()>& body) = 0;

    // Thread-safe. Fills `bytes` from this runtime's random source (see above).
    virtual void fillRandom(std::span<std::uint8_t> bytes) = 0;
    // Thread-safe. Fills `bytes` from the operating system's random source.
    static void fillFromSystemRandom(std::span<std::uint8_t> bytes);

protected:
    Runtime();

    // Makes this runtime current and the calling thread the main thread; a runtime that is current must
    // resign before it is destroyed.
    void makeCurrent();
    void resignCurrent();

private:
    inline static std::atomic<Runtime*> current_{nullptr};

    // Shared so that what outlives the runtime may hold its log weakly; a base member, destroyed after
    // everything a derived runtime tears down.
    std::shared_ptr<LogStore> logStore_;
    mutable std::mutex stateMutex_;
    std::string language_ = "en";
    std::string locale_ = "en";
    std::map<std::string, std::weak_ptr<SerialQueue>> sharedQueues_;
};

}  // namespace ombrix
