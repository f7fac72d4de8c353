// Where a callback runs: a copyable value that hands a job to one thread or queue, to run there.
//
// Observers are registered together with the executor they are to be called on (handler_list.h), so
// every observer runs on its own thread or queue, never on the thread that made the change:
// - `Executor::mainLoop()`: the current runtime's main loop, where every service lives; the default.
// - `SerialQueue::executor()`: one serial queue, for code that lives on that queue.
// - `Executor::immediate()`: the job runs at once, on the thread that hands it over. Only for handlers
//   that are thread-safe, quick, and must see each event the moment it happens (recorders of the log);
//   such a handler runs on the writer's thread, under whatever locks the writer holds.
// Any posting function makes an executor too.
//
// A job handed to an executor whose thread or queue has gone away (the runtime or the queue was
// destroyed) is dropped without running; handing it over is always safe. Executors are thread-safe:
// copy and use them from any thread.
#pragma once

#include <functional>
#include <utility>

namespace ombrix {

class Executor {
public:
    using Job = std::function<void()>;
    using Post = std::function<void(Job)>;

    // An executor that hands each job to `post`, which must be thread-safe.
    explicit Executor(Post post) : post_(std::move(post)) {}

    // The current runtime's main loop; needs an installed runtime.
    static Executor mainLoop();
    // Runs each job at once on the thread that hands it over.
    static Executor immediate();

    // Thread-safe. Runs `job` on this executor's thread or queue, after the jobs handed over before it
    // from the same thread.
    void post(Job job) const { post_(std::move(job)); }

private:
    Post post_;
};

}  // namespace ombrix
