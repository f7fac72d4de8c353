// The process table and termination signals.
//
// `probe` is `kill(pid, 0)`: it tells a living process from a dead one without signalling it. Signals
// sent to the program's own process (SIGTERM, SIGINT, SIGHUP) reach the handlers observed here on the
// main thread; without an observer for a signal, the process ends as the default action does.
// Thread-safe.
//
// Ending the own process: `atExit` registers a hook as `atexit` does; `exit` runs the hooks (the last
// registered first) on the calling thread and ends the process with the status, as `exit` does;
// `exitImmediately` ends it at once without them, as `_exit` does. On a Mac neither returns; in the
// simulated Mac the call returns once the process has ended, and the caller then does nothing more. Once
// the process has ended, further calls do nothing.
#pragma once

#include <sys/types.h>
#include <functional>

#include "runtime/executor.h"
#include "runtime/subscription.h"

namespace ombrix {

enum class ProcessProbe {
    alive,          // 0
    noSuchProcess,  // ESRCH
    notPermitted,   // EPERM: the process exists but belongs to someone else
};

class Processes {
public:
    virtual ~Processes() = default;
    virtual ProcessProbe probe(pid_t pid) const = 0;
    virtual pid_t currentPID() const = 0;
    // Replaces the default action of `signal` for the own process while the subscription lives.
    virtual Subscription observeSignal(int signal, std::function<void(int signal)> handler) = 0;
    // The same, with the handler called on `executor` (a signal source on a queue of the caller's).
    virtual Subscription observeSignalOn(int signal, Executor executor,
                                         std::function<void(int signal)> handler) = 0;
    virtual void atExit(std::function<void()> hook) = 0;
    virtual void exit(int status) = 0;
    virtual void exitImmediately(int status) = 0;
};

}  // namespace ombrix
