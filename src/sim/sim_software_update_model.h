// The software-update framework on the simulated Mac: one part of `SimModel`.
//
// Holds how the framework answers (a start that fails, its automatic-check setting, the date of its last
// check), the delegates of the program's newest updater and user driver (held weakly, as the framework
// holds them), the update a scheduled check found and a record of the program's calls. Guarded by the
// model's lock.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/software_update.h"
#include "runtime/clock.h"

namespace ombrix {

// What the program asked of the framework.
struct SimSoftwareUpdateRecord {
    int updatersMade = 0;
    int starts = 0;
    int cycleResets = 0;
    int personChecks = 0;
    int automaticWrites = 0;
    // Update windows the framework's driver showed (a person's check, or a scheduled find it handled).
    int windowsShown = 0;

    bool operator==(const SimSoftwareUpdateRecord&) const = default;
};

struct SimSoftwareUpdateModel {
    // Every start fails with this description; none lets it start.
    std::optional<std::string> startError;
    bool automaticallyChecks = true;
    std::optional<Date> lastCheck;
    // The update the last scheduled check found and the program offers; a person's check shows it.
    std::optional<UpdateItem> found;
    std::weak_ptr<UpdaterDelegate> updaterDelegate;
    std::weak_ptr<UpdateUserDriverDelegate> driverDelegate;
    bool started = false;
    SimSoftwareUpdateRecord record;
    // A check the person starts cannot read the feed and ends with this description; none: it reads it.
    std::optional<std::string> checkError;
    // The driver's window on screen, and the check it shows (a later check replaces it).
    std::optional<uint32_t> window;
    uint64_t check = 0;
    // The version of the application the newest updater updates, as its windows name it.
    std::string applicationVersion;
};

}  // namespace ombrix
