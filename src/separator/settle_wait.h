// SettleWait: waits for a change of the divider to show on the bar. After the divider widens or narrows,
// macOS redraws the bar and moves the status windows through in-between places; the wait re-reads the bar
// every `kPoll` until the divider's frame shows the change and the windows have stood still for
// `kStillFor`, or until `kDeadline` after the change.
//
// Thread. A wait is a task on the main thread; the reader and the tests it is given run there too. It
// keeps nothing between waits.
//
// Guarantees. The first reading comes `firstDelay` after the change (at once when that has passed); the
// wait then ends at the first reading that settles, or unsettled at the first reading at or after the
// deadline, once the generation is no longer current, or once the task is cancelled (a cancelled sleep
// ends at once, so polling on would never reach the deadline on virtual time). A single reading never
// settles: there is nothing to compare it with.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "menubar/separator_layout.h"
#include "menubar/status_window.h"
#include "runtime/clock.h"
#include "runtime/task.h"

namespace ombrix {

class SettleWait {
public:
    // One re-reading of the bar.
    struct Refresh {
        SeparatorLayout layout;
        std::vector<StatusWindow> windows;
    };

    // The result of a settle wait.
    struct Settling {
        Refresh last;
        bool settled = false;
        int64_t milliseconds = 0;  // from the change to the last reading
    };

    // What one settle wait waits for.
    struct Request {
        Instant base;  // when the change was made
        Duration firstDelay{0};
        bool expectsExpanded = false;
        uint64_t generation = 0;
        // Replaces the default test of the divider's frame.
        std::function<bool(const SeparatorLayout&)> settleTest;
        // Settles at once when it holds on a reading whose windows equal the previous one's.
        std::function<bool(const SeparatorLayout&)> quickTest;
    };

    // The deadline after the change, the pause between readings, and how long the status windows must
    // stay still.
    static constexpr Duration kDeadline = std::chrono::seconds(1);
    static constexpr Duration kPoll = std::chrono::milliseconds(20);
    static constexpr Duration kStillFor = std::chrono::milliseconds(150);

    // Re-reads the bar.
    using Reader = std::function<Task<Refresh>()>;
    // Whether the wait's generation is still the mechanism's current one.
    using IsCurrent = std::function<bool(uint64_t generation)>;

    static Task<Settling> wait(Reader read, IsCurrent isCurrent, Request request);
    // The default test: the divider is drawn, at least `SeparatorBar::kCollapsedBelow` wide when
    // expanded and narrower when not.
    static bool showsExpected(const SeparatorLayout& layout, bool expectsExpanded);
    // "240 ms" when settled, "not after 1003 ms" when not.
    static std::string text(const Settling& settling);
};

}  // namespace ombrix
