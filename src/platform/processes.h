// The process table and termination signals.
//
// `probe` is `kill(pid, 0)`: it tells a living process from a dead one without signalling it. Signals
// sent to the program's own process (SIGTERM, SIGINT, SIGHUP) reach the handlers observed here on the
// main thread; without an observer for a signal, the process ends as the default action does.
// Thread-safe.
#pragma once

#include <sys/types.h>
#include <functional>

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
};

}  // namespace ombrix
