// OwnPress: where and when the program last posted a synthetic press to move a menu bar icon, in global
// coordinates (origin at the first screen's top-left, y down). The menu bar's drag monitor asks it, so
// that the program's own presses never count as the person's.
//
// Any thread: guarded by its own mutex, held only for the copy or the store; no other lock is taken
// while it is held (the divider's moves store it while they hold their drag slot). One per running
// program, in its `ProgramContext`.
#pragma once

#include <mutex>
#include <optional>

#include "runtime/clock.h"
#include "runtime/geometry.h"

namespace ombrix {

class OwnPress {
public:
    struct Press {
        Point point;
        Instant at;

        bool operator==(const Press&) const = default;
    };

    OwnPress() = default;
    OwnPress(const OwnPress&) = delete;
    OwnPress& operator=(const OwnPress&) = delete;

    // Overwritten by every press and never cleared.
    void note(Point point, Instant at);
    // A copy of the last press; none before the first.
    std::optional<Press> last() const;

private:
    mutable std::mutex mutex_;
    std::optional<Press> last_;
};

}  // namespace ombrix
