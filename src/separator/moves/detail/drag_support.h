// What the ⌘-drags and the direct moves share: the log, the modifier restore,
// the pointer's way home and the making of tagged events. Internal to the moves.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/quartz_events.h"
#include "runtime/log.h"
#include "separator/moves/separator_drag.h"

namespace ombrix::detail {

const Logger& dragLog();
Instant dragNow();

// A left-button mouse event carrying the own tag; none when it cannot be made.
std::optional<QuartzEvent> taggedMouseEvent(QuartzEvents& events, QuartzEventSource source, uint32_t type,
                                            Point at, uint64_t flags);
// Click state 1 and fields 91 and 92 naming the window: what every direct-move event carries.
void aimAtWindow(QuartzEvent& event, WindowNumber window);

// Clears Shift, Control, Option and Command where they are down now but were not in `saved`, with one
// tagged flags-changed event at the HID tap; posts nothing when nothing changes.
void restoreModifiers(const SeparatorDrag::Services& services, uint64_t saved);
// Whether the left, right or centre button is down in the HID state.
bool anyButtonDown(const HIDState& hid);

// A press recorded in the slot: its number and when it was posted.
struct Press {
    uint64_t id = 0;
    Instant at;
};
// In one hold of the slot's mutex: when the mechanism still holds `generation`, gives `pending` the next
// number, records it, calls `post` and makes `lastPressPoint` the last press. None when the mechanism
// moved on; nothing is then posted.
std::optional<Press> recordPress(SeparatorDrag& drag, const SeparatorCurrency& mechanism, uint64_t generation,
                                 SeparatorDrag::Pending pending, Point lastPressPoint,
                                 const std::function<void()>& post);
// Whether the slot still holds the press numbered `id` (the slot's mutex held).
bool holds(SeparatorDrag::Slot& slot, uint64_t id);
// In one hold of the slot's mutex: takes the press numbered `id` out of the slot, if it is still there,
// and lets go of it with `releasePending`.
void letGo(SeparatorDrag& drag, uint64_t id);

// How a hold of the press ended.
struct Hold {
    bool clicked = false;    // a button of the person's changed after the press plus the slack
    bool cancelled = false;  // the move's task was cancelled
};
// Holds the press until `pressAt` + `length` in naps of at most 0.008 s, leaving at once when the
// person's button changes or the task is cancelled.
Task<Hold> holdPress(SeparatorDrag& drag, Instant pressAt, Duration length);

// Warps the pointer to `home` and associates mouse and cursor again.
void warpHome(QuartzEvents& events, Point home);

}  // namespace ombrix::detail
