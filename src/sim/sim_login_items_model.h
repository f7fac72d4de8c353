// The program as a login item on the simulated Mac: one part of `SimModel`.
//
// Holds the status ServiceManagement reports, how the next registrations and unregistrations go (refused
// with a description, or a registration left waiting for the person's approval) and a record of the
// program's calls. Guarded by the model's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/login_items.h"

namespace ombrix {

// How the system answers the program's login-item calls from now on.
struct SimLoginItemSwitches {
    // Refused with this description; the status stays as it was.
    std::optional<std::string> registerError;
    std::optional<std::string> unregisterError;
    // A registration waits for the person to allow it in System Settings.
    bool registrationNeedsApproval = false;
};

// What the program asked of the login item.
struct SimLoginItemRecord {
    int registers = 0;
    int unregisters = 0;
    int statusReads = 0;
    int settingsOpenings = 0;

    bool operator==(const SimLoginItemRecord&) const = default;
};

struct SimLoginItemsModel {
    int64_t status = LoginItemStatus::notRegistered;
    SimLoginItemSwitches switches;
    SimLoginItemRecord record;
};

}  // namespace ombrix
