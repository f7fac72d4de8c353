// Child processes the program starts on the simulated Mac: one part of `SimModel`.
//
// Holds a switch that makes every launch fail and a record of every launch with what became of it. The
// simulated Mac runs no real program: "/bin/sh -c" with the relaunch script is interpreted as the shell
// would run it (sim_child_processes.cpp); anything else is only recorded. Guarded by the model's lock.
#pragma once

#include <sys/types.h>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_processes.h"

namespace ombrix {

struct SimChildLaunch {
    enum class Outcome {
        notInterpreted,  // recorded only
        probing,         // the relaunch script waits for the process to end
        opened,          // it ended, and the app at the path was opened
        gaveUp,          // it still ran after the script's last probe
        failed,          // the launch failed
    };

    ChildProcessSpec spec;
    Outcome outcome = Outcome::notInterpreted;
    int probes = 0;

    bool operator==(const SimChildLaunch&) const = default;
};

struct SimChildProcessesModel {
    // Every launch fails with this description; none lets launches start.
    std::optional<std::string> launchFailure;
    std::vector<SimChildLaunch> launches;
};

}  // namespace ombrix
