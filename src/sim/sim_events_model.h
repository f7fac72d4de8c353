// Events as the program receives them on the simulated Mac, the HID system's state, and the window
// server's private functions: one part of `SimModel`.
//
// Every input of the person reaches the program's event monitors as macOS hands it out: an event bound
// for another app (a press on another app's status item, menu or window, anywhere the program has no
// window) goes to the global monitors; one bound for the program (its windows, panels, menus' owners
// and status items) goes to the local monitors, which run on the main loop right before the window gets
// it and may swallow it. The HID state counts every press, release, move and key with its time. A press
// posted at the session tap lands on the top-most window at its point; when that is one of the
// program's windows it is handed to the window, at once, late or never, as the switch says.
//
// Handlers are posted to the main loop (never run under the lock). Everything here is guarded by the
// model's lock.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/event_monitors.h"
#include "platform/private_window_server.h"
#include "runtime/clock.h"
#include "sim/sim_handler.h"
#include "sim/sim_world.h"

namespace ombrix {

class SimModel;

class SimEventsModel {
public:
    // CGError codes the private functions answer.
    static constexpr int32_t kErrorFailure = 1000;
    static constexpr int32_t kErrorIllegalArgument = 1001;
    // The window server numbers connections apart from pids; a process's connection is this plus its pid.
    static constexpr WindowServerConnection kConnectionBase = 0x5000;

    struct Monitor {
        uint64_t id = 0;
        EventMask mask = 0;
        std::shared_ptr<SimHandler<EventMonitors::GlobalHandler>> global;
        std::shared_ptr<SimHandler<EventMonitors::LocalHandler>> local;
    };
    using LocalHandlers = std::vector<std::shared_ptr<SimHandler<EventMonitors::LocalHandler>>>;

    explicit SimEventsModel(SimModel& model) : model_(model) {}
    SimEventsModel(const SimEventsModel&) = delete;
    SimEventsModel& operator=(const SimEventsModel&) = delete;

    // ---- monitors
    // None when a global monitor is refused.
    std::optional<uint64_t> addGlobalMonitorLocked(EventMask mask, EventMonitors::GlobalHandler handler);
    uint64_t addLocalMonitorLocked(EventMask mask, EventMonitors::LocalHandler handler);
    void removeMonitorLocked(uint64_t id);
    // The local monitors that want `type`, in the order they were added.
    LocalHandlers localHandlersLocked(EventType type) const;
    // Runs local monitors on the main thread: the event to pass on, or none when one swallowed it.
    static std::optional<Event> runLocalMonitors(const LocalHandlers& handlers, Event event);

    // ---- the person's input
    // An event of the person's at the pointer, bound for no window of the program.
    Event personEventLocked(EventType type) const;
    // Hands the event to the global monitors that want it.
    void dispatchGlobalLocked(const Event& event);
    // Hands the event to the local monitors that want it, and to nothing else.
    void dispatchLocalLocked(const Event& event);
    // Counts an event of the person's in the HID state.
    void noteLocked(uint32_t hidType);

    // ---- HID state
    double secondsSinceLastEventLocked(uint32_t hidType) const;
    uint64_t uptimeNanosecondsLocked() const;
    // Time the Mac spent asleep: the continuous clock counted it, uptime did not.
    Duration slept{0};

    // ---- the session tap
    // A left-down posted at the session tap at `global`; true when one of the program's windows is
    // top-most there (it gets the press at once, late or never, as the switch says).
    bool sessionTapPressLocked(Point global, uint64_t timestamp, int64_t sourceUserData);

    // ---- private functions
    static WindowServerConnection connectionOf(pid_t pid) { return kConnectionBase + pid; }

    // ======== State (guarded by the model's lock) ========
    std::vector<Monitor> monitors;
    bool globalMonitorsRefused = false;
    // When each kind of event last happened (the HID state's clock).
    std::map<uint32_t, Instant> lastEventAt;
    // Every "seconds since" reads this instead (negative or not a number).
    std::optional<double> hidAgeFault;
    // Releases of the mouse never reach the program (the HID state still sees the button up).
    bool mouseUpsLost = false;
    // Whether the press under way went to the program rather than another app.
    bool pressToProgram = false;
    SimSessionTapDelivery sessionTapDelivery = SimSessionTapDelivery::prompt;
    Duration sessionTapDelay{0};
    // Private functions that are not found by name, and how often any was called.
    std::set<std::string> missingFunctions;
    int privateFunctionCalls = 0;
    // Whether the program may set the cursor while in the background.
    bool setsCursorInBackground = false;
    // Field 42 of the event the program is posting at the HID tap, for the events it makes reach.
    int64_t postingUserData = 0;

private:
    SimModel& model_;
    uint64_t nextMonitor_ = 1;
};

}  // namespace ombrix
