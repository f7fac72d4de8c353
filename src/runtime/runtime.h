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
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/clock.h"

namespace ombrix {

class MainLoop;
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
    virtual ~Runtime() = default;

    // The installed runtime; aborts when none is installed.
    static Runtime& current();
    // The installed runtime, or null.
    static Runtime* currentOrNull();

    virtual Clock& clock() = 0;
    virtual MainLoop& mainLoop() = 0;
    // The executor behind a serial queue named `name` (a reverse-DNS label such as
    // "com.velmorn.ombrix.scanner").
    virtual std::unique_ptr<QueueExecutor> makeQueueExecutor(const std::string& name) = 0;
    // True under test: queue jobs and parallel maps run on the main thread, one after another.
    virtual bool runsQueuesOnMainThread() const = 0;
    // The detached tasks running on the main loop.
    virtual TaskRegistry& tasks() = 0;

protected:
    // Makes this runtime current and the calling thread the main thread; a runtime that is current must
    // resign before it is destroyed.
    void makeCurrent();
    void resignCurrent();
};

}  // namespace ombrix
