// Asynchronous tasks: C++20 coroutines that run on the main loop.
//
// A `Task<T>` is a lazily started coroutine that produces a `T` (or nothing for `Task<void>`). It
// starts in one of two ways:
// - `co_await` from another task: the child runs at once, on the same thread, and the parent resumes
//   with its value when it finishes. A child shares its parent's cancellation.
// - `spawn(task)`: a detached root task. It starts at the next turn of the main loop and runs until it
//   finishes; the returned `TaskHandle` can cancel it and tell whether it finished. Dropping the handle
//   does not stop the task.
//
// Threads: a task always runs on the main thread. It leaves the main thread only inside
// `co_await queue.run(fn)` (serial_queue.h), which resumes it on the main loop with `fn`'s result.
//
// Time: `co_await sleepFor(d)` and `co_await sleepUntil(deadline)` wait on the runtime's monotonic clock
// and resume no earlier than the deadline. They return true when the whole sleep elapsed and false when
// the task was cancelled: a cancelled task's sleep ends at once (at the next turn of the main loop, with
// no time passing), and a sleep begun after cancellation returns false without waiting. A zero-length
// sleep still yields to the main loop for one turn.
//
// Cancellation is cooperative: `TaskHandle::cancel()` sets a flag that `co_await isCancelled()` reads and
// that ends sleeps early; the task then stops or drops its result. Nothing else is interrupted: a queue
// hop or a continuation runs to its end. Superseding an older request by a generation number is plain
// code in the service that needs it.
//
// Lifetime: the runtime keeps every detached task that has not finished (`TaskRegistry`). A finished
// task's frame is freed at once; when the runtime goes away it destroys the frames of tasks that are still
// suspended, so nothing leaks and no pending timer or hop resumes a destroyed frame.
//
// Errors are values: a task returns an optional or a result variant. An exception that escapes a task
// terminates the program.
//
// What breaks coroutines most often, and is never done here:
// - A lambda with captures is never itself a coroutine. `[&]() -> Task<void> { ... }()` keeps its
//   captures in the closure, a temporary that dies at the end of the statement, while the frame lives on
//   and reads them after its first suspension. Write a function, or a lambda without captures, and pass
//   what the task needs as parameters: parameters are copied into the frame.
// - A reference parameter copies only the reference (and a member coroutine only `this`): what it refers
//   to must outlive the task. Take by value what the task keeps. An owner that cancels the task when it
//   goes away is not safe by that alone: the frame still resumes once, and must see `isCancelled()`
//   before it touches the owner again.
//
// This header includes the four headers of tasks, each with its own contract: the `Task<T>` type
// (task_core.h), detached tasks (task_registry.h), sleeps (sleep_awaiter.h) and completion callbacks
// (continuation.h).
#pragma once

#include "runtime/continuation.h"
#include "runtime/sleep_awaiter.h"
#include "runtime/task_core.h"
#include "runtime/task_registry.h"
