// BarDragRecord: the person's ⌘-drag in the menu bar as the program last saw it: whether one is going on,
// when the last one ended, and up to which end a checked reading of the bar has consumed the drags. Read
// by whoever must not move icons under a drag (the divider's quiet-bar sample, the hiding controller).
//
// Any thread: guarded by its own mutex, held only for the copy or the change; no other lock is taken
// while it is held. One per running program, in its `ProgramContext`; the hiding library's drag monitor
// is its only writer.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

#include "runtime/clock.h"

namespace ombrix {

class BarDragRecord {
public:
    // An ended drag that was never judged stops counting as recent after this long.
    static constexpr Duration kRecentDragLimit = std::chrono::seconds(10);

    struct State {
        bool isDragging = false;
        std::optional<Date> endedAt;
        // The `endedAt` up to which a checked reading has consumed drags.
        std::optional<Date> judgedThrough;

        // True while dragging, or when the last drag ended less than 10 s before `now` and has not been
        // judged yet.
        bool isRecentDrag(Date now) const;
        // The same at the runtime clock's date.
        bool isRecentDrag() const;

        bool operator==(const State&) const = default;
    };

    BarDragRecord() = default;
    BarDragRecord(const BarDragRecord&) = delete;
    BarDragRecord& operator=(const BarDragRecord&) = delete;

    // A copy of the state.
    State state() const;
    // Changes the state under the mutex.
    void update(const std::function<void(State&)>& change);

private:
    mutable std::mutex mutex_;
    State state_;
};

}  // namespace ombrix
