// The unified log of the program's own process, read back: what the program logged under one subsystem
// since a given instant. Opening the store can fail (a log store the system does not let the process
// read); the failure comes back as the store's description of it.
//
// Thread-safe; the read may take a while on a long-running program, so callers keep it off the main
// thread.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "runtime/clock.h"
#include "runtime/log.h"

namespace ombrix {

class ProcessLog {
public:
    virtual ~ProcessLog() = default;
    // The entries of `subsystem` logged at or after `since`, oldest first; or why the store could not be
    // opened or queried.
    virtual std::variant<std::vector<LogEntry>, std::string> entriesSince(
        Instant since, const std::string& subsystem) const = 0;
};

}  // namespace ombrix
