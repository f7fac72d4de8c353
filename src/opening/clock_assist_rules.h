// ClockAssistRules: the pure rules the clock assist decides by. Whether the person's press and release
// were a plain click on the menu bar clock that the assist must replay, and whether the window list shows
// Notification Center.
//
// Points and frames are global top-left coordinates (the window list's and Accessibility's space). Times
// are uptime (the clock of event timestamps, which stands still while the Mac sleeps), kept as whole
// nanoseconds: every limit is compared exactly, so a press held exactly the limit passes.
//
// Stateless and thread-agnostic; nothing here logs.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/property_list.h"

namespace ombrix::ClockAssistRules {

// A click released this soon after the assist's last work ended was that work's own or its echo.
inline constexpr Duration kAfterReplay = milliseconds(400);
// A press held longer is no click.
inline constexpr Duration kLongestHold = milliseconds(1500);
// A press that travelled further is a drag, in points.
inline constexpr double kLongestTravel = 4;
// A click judged later than this after its release comes too late to replay.
inline constexpr Duration kLatestJudgement = milliseconds(600);
// Notification Center's window is at least this wide and tall, in points.
inline constexpr double kSmallestCenterSide = 200;

// The person's mouse-down as recorded.
struct Press {
    Point point;
    Duration time{0};          // uptime
    bool centerShown = false;  // Notification Center was on screen when the button went down
    bool hasModifiers =
        false;  // Control, Option or Command held (Shift, Caps Lock and Function do not count)

    bool operator==(const Press&) const = default;
};

// The matching mouse-up.
struct Release {
    Point point;
    Duration time{0};  // uptime
    bool hasModifiers = false;

    bool operator==(const Release&) const = default;
};

// What the assist knows of itself and of hiding when it judges.
struct Situation {
    bool isHeld = false;                      // hiding is active and its mechanism engaged
    bool isReplaying = false;                 // a replay, the wait after a click or the shortcut's work runs
    std::optional<Duration> lastReplayEnded;  // uptime at which the last such work ended
};

// One on-screen window of the window list.
struct Window {
    pid_t ownerPID = 0;
    int64_t layer = 0;
    double alpha = 1;
    Rect bounds;

    bool operator==(const Window&) const = default;
};

struct Verdict {
    enum class Kind {
        leave,           // leave the click alone, for `reason`
        open,            // replay on clock `clock`; Notification Center was not shown at the press
        centerWasShown,  // the click hit clock `clock` while Notification Center was shown
    };

    Kind kind = Kind::leave;
    std::string reason;  // leave
    size_t clock = 0;    // open, centerWasShown: the index in the clock list

    static Verdict leave(std::string reason) { return {Kind::leave, std::move(reason), 0}; }
    static Verdict open(size_t clock) { return {Kind::open, {}, clock}; }
    static Verdict centerWasShown(size_t clock) { return {Kind::centerWasShown, {}, clock}; }

    bool operator==(const Verdict&) const = default;
};

// A frame that holds every point: judging against it alone answers whether a click could be replayed
// before the clocks are read.
Rect everywhere();

// The first rule that applies wins; see the source for the order.
Verdict judge(const Situation& situation, const Press& press, const Release& release,
              const std::vector<Rect>& clocks, Duration now);

// Whether one of the windows is Notification Center's open panel; false without a process id.
bool isCenterShown(const std::vector<Window>& windows, std::optional<pid_t> pid);

// One window-list entry as a window of process `pid`; none when the entry is another process's or names
// none.
std::optional<Window> window(const PropertyListDictionary& entry, pid_t pid);

}  // namespace ombrix::ClockAssistRules
