// How the simulated kernel hands out process ids.
//
// Pids count up from the first app pid and wrap after the highest, skipping those in use, so an ended
// process's pid comes back only after the others were tried; pid 0 is never handed out. A free pid is
// found in logarithmic time: the allocator keeps the free runs of its range, not every pid. A process
// may also ask for a pid of its own choosing, inside the range or outside it. Not thread-safe: the
// model's lock guards it.
#pragma once

#include <sys/types.h>
#include <map>
#include <optional>

namespace ombrix {

class SimPidAllocator {
public:
    // Hands out pids from `first` to `last` (both included, `first` above 0).
    SimPidAllocator(pid_t first, pid_t last);

    // The next free pid at or after the cursor, wrapping to the first; none when every pid of the range
    // is in use.
    std::optional<pid_t> allocate();
    // Takes a pid chosen by its process; outside the range there is nothing to keep.
    void reserve(pid_t pid);
    // The process ended: its pid may be handed out again.
    void release(pid_t pid);

private:
    bool inRange(pid_t pid) const { return pid >= first_ && pid <= last_; }
    // Takes `pid`, which lies in the free run starting at `run`.
    void take(std::map<pid_t, pid_t>::iterator run, pid_t pid);

    pid_t first_;
    pid_t last_;
    pid_t cursor_;
    std::map<pid_t, pid_t> free_;  // the free runs of the range: first pid -> last pid
};

}  // namespace ombrix
