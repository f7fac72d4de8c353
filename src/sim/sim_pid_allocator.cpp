/*
 * Hands out pids from a fixed range by keeping only its free runs, a map from each run's first pid
 * to its last. allocate takes the free pid at or after a cursor, wrapping to the range's start,
 * and moves the cursor past it. reserve takes a chosen pid without moving the cursor. release
 * gives a pid back, merging it with the runs beside it so no two runs touch.
 */
#include "sim/sim_pid_allocator.h"

#include <iterator>

namespace ombrix {

SimPidAllocator::SimPidAllocator(pid_t first, pid_t last) : first_(first), last_(last), cursor_(first) {
    // With first above last the map stays empty, and allocate always returns none.
    if (first_ <= last_) {
        free_.emplace(first_, last_);
    }
}

std::optional<pid_t> SimPidAllocator::allocate() {
    if (free_.empty()) {
        return std::nullopt;
    }
    // The run holding the cursor, else the first run after it, else (wrapping) the first run.
    auto run = free_.upper_bound(cursor_);
    // Example: free runs 5–9 and 20–30 with the cursor at 12. upper_bound finds 20–30, and 5–9
    // ends before 12, so the pid is 20 and the cursor becomes 21.
    if (run != free_.begin() && std::prev(run)->second >= cursor_) {
        --run;
    } else if (run == free_.end()) {
        run = free_.begin();
    }
    pid_t pid = run->first <= cursor_ && cursor_ <= run->second ? cursor_ : run->first;
    take(run, pid);
    cursor_ = pid >= last_ ? first_ : pid + 1;
    return pid;
}

void SimPidAllocator::reserve(pid_t pid) {
    if (!inRange(pid)) {
        return;
    }
    auto run = free_.upper_bound(pid);
    if (run == free_.begin()) {
        return;
    }
    --run;
    if (run->second >= pid) {
        take(run, pid);
    }
}

void SimPidAllocator::release(pid_t pid) {
    if (!inRange(pid)) {
        return;
    }
    auto next = free_.upper_bound(pid);
    if (next != free_.begin() && std::prev(next)->second >= pid) {
        return;  // already free
    }
    pid_t start = pid;
    pid_t end = pid;
    // Joins the free runs that end just before it and start just after it.
    if (next != free_.begin() && std::prev(next)->second == pid - 1) {
        auto before = std::prev(next);
        start = before->first;
        free_.erase(before);
    }
    if (next != free_.end() && next->first == pid + 1) {
        end = next->second;
        free_.erase(next);
    }
    free_.emplace(start, end);
}

void SimPidAllocator::take(std::map<pid_t, pid_t>::iterator run, pid_t pid) {
    pid_t start = run->first;
    pid_t end = run->second;
    // Erased before the emplaces, since the left piece reuses the run's key and emplace would not
    // replace an existing entry.
    free_.erase(run);
    if (start < pid) {
        free_.emplace(start, pid - 1);
    }
    if (pid < end) {
        free_.emplace(pid + 1, end);
    }
}

}  // namespace ombrix
