// Event monitors: handlers that see input events as AppKit hands them out (NSEvent's monitors).
//
// Main thread: monitors are added and removed there, and their handlers are called there, on the main
// loop, never inside the call that caused the event. A handler sees only the kinds its mask names.
// - A global monitor sees the events bound for other apps, never the program's own. Adding one can fail
//   (macOS refuses it, for example without the Accessibility permission): the answer is then none.
// - A local monitor sees the events bound for the program (its windows, panels and status items) before
//   they are dispatched. Its handler answers the event to pass on (the same one, or a changed copy), or
//   none to swallow it: a swallowed event reaches no later monitor and no window.
// Monitors run in the order they were added. The returned subscription removes the monitor; its
// handler is never called after the subscription ends.
#pragma once

#include <functional>
#include <optional>

#include "platform/event.h"
#include "runtime/subscription.h"

namespace ombrix {

class EventMonitors {
public:
    using GlobalHandler = std::function<void(const Event&)>;
    using LocalHandler = std::function<std::optional<Event>(const Event&)>;

    virtual ~EventMonitors() = default;

    [[nodiscard]] virtual std::optional<Subscription> addGlobalMonitor(EventMask mask,
                                                                       GlobalHandler handler) = 0;
    [[nodiscard]] virtual std::optional<Subscription> addLocalMonitor(EventMask mask,
                                                                      LocalHandler handler) = 0;
};

}  // namespace ombrix
