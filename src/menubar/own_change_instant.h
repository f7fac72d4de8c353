// OwnChangeInstant: the moment the program itself last changed one of its status items (the divider's
// length or look, the chevron's length) or moved an icon. Readers of the bar compare it before and after
// a reading to tell the program's own changes from a bar that is still moving.
//
// Any thread: guarded by its own mutex, held only for the copy or the store; no other lock is taken while
// it is held. One per running program, in its `ProgramContext`.
#pragma once

#include <mutex>
#include <optional>

#include "runtime/clock.h"

namespace ombrix {

class OwnChangeInstant {
public:
    OwnChangeInstant() = default;
    OwnChangeInstant(const OwnChangeInstant&) = delete;
    OwnChangeInstant& operator=(const OwnChangeInstant&) = delete;

    // Stamps the instant with the runtime clock's now. Callers stamp after the change to the bar is
    // made, never before.
    void note();
    // A copy of the instant; none before the first stamp.
    std::optional<Instant> last() const;
    // Forgets the instant, so that a test can tell whether a step stamps it.
    void clear();

private:
    mutable std::mutex mutex_;
    std::optional<Instant> at_;
};

}  // namespace ombrix
