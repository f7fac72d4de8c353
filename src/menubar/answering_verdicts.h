// AnsweringVerdicts: the passed signature checks of running answering apps, one per running program, in
// its `ProgramContext`.
//
// A verdict belongs to one process: its pid together with its launch date, and the bundle path that
// passed. A new process that reuses the pid (whatever lies at the path now) is checked again, and a
// process that ended is forgotten. Thread-safe.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "runtime/clock.h"

namespace ombrix {

class AnsweringVerdicts {
public:
    // Whether this process, with this bundle path, passed before.
    bool hasPassed(pid_t pid, const std::optional<Date>& launchDate, const std::string& bundlePath) const;
    // Keeps a pass, replacing what was kept for the pid.
    void recordPass(pid_t pid, const std::optional<Date>& launchDate, const std::string& bundlePath);
    // The process ended.
    void forget(pid_t pid);
    size_t count() const;

private:
    struct Verdict {
        Date launchDate;
        std::string bundlePath;
    };
    mutable std::mutex mutex_;
    std::map<pid_t, Verdict> passed_;
};

}  // namespace ombrix
