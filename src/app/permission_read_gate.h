// PermissionReading and PermissionReadGate: one reading of the two privacy permissions, and the
// serial-number bookkeeping that lets at most one read run while at most one more is owed, and keeps a
// reading that reaches the main thread late from overwriting a newer one.
//
// Serials start at 1 and only grow. A value type, used on the main thread by the permission center.
#pragma once

#include <cstdint>
#include <optional>

namespace ombrix {

struct PermissionReading {
    bool accessibility = false;  // the process is trusted for Accessibility
    bool screenCapture = false;  // screen capture is allowed

    bool operator==(const PermissionReading&) const = default;
};

struct PermissionReadGate {
    std::optional<uint64_t> inFlight;  // the read now running
    bool isPending = false;            // another read was asked for while one was running
    uint64_t lastStarted = 0;
    uint64_t lastApplied = 0;

    // Asks for a read: the serial of a read to start now, or none when one runs (one more is then owed).
    std::optional<uint64_t> requestRead();

    struct Finish {
        bool apply = false;            // the reading is newer than every one applied
        std::optional<uint64_t> next;  // the owed read to start now
    };
    // Notes that the reading with `serial` came back.
    Finish finish(uint64_t serial);

    bool operator==(const PermissionReadGate&) const = default;

private:
    uint64_t startNext();
};

}  // namespace ombrix
