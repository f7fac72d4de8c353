/*
 * Serial bookkeeping: requestRead starts a read or marks one owed, and finish applies only
 * readings newer than any applied, then starts the owed read once none runs.
 */
#include "app/permission_read_gate.h"

namespace ombrix {

uint64_t PermissionReadGate::startNext() {
    lastStarted += 1;
    inFlight = lastStarted;
    return lastStarted;
}

std::optional<uint64_t> PermissionReadGate::requestRead() {
    if (!inFlight) {
        return startNext();
    }
    isPending = true;
    return std::nullopt;
}

PermissionReadGate::Finish PermissionReadGate::finish(uint64_t serial) {
    Finish result;
    // Serial 1 returning after 2 was applied is dropped, because 1 > 2 fails.
    if (serial > lastApplied) {
        result.apply = true;
        lastApplied = serial;
    }
    if (inFlight == serial) {
        inFlight.reset();
    }
    if (isPending && !inFlight) {
        isPending = false;
        result.next = startNext();
    }
    return result;
}

}  // namespace ombrix
