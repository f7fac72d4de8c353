// SeparatorBar: the divider, a status item of the program's own left of the chevron. So far this type
// holds only the process-wide own-change instant: the moment the program itself last changed the
// divider's length or look, or moved an icon. Readers of the bar compare it before and after a reading
// to tell the program's own changes from a bar that is still moving, and take a reading that began too
// soon after such a change as unstable.
//
// Threads: any. The instant is guarded by its own mutex, held only for the copy or the store; no other
// lock is taken while it is held and nothing is called out. It reads the installed runtime's continuous
// clock. It lives as long as the process; tests that stamp it clear it again with `resetLengthChange`.
#pragma once

#include <optional>

#include "runtime/clock.h"

namespace ombrix {

class SeparatorBar {
public:
    // Stamps the own-change instant with the continuous clock's now. Callers stamp after the change to
    // the bar is made, never before.
    static void noteLengthChange();
    // A copy of the own-change instant; none before the first stamp.
    static std::optional<Instant> lastLengthChange();
    // Forgets the instant (tests, between worlds on their own clocks).
    static void resetLengthChange();
};

}  // namespace ombrix
