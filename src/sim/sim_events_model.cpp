/*
 * Keeps the program's event monitors and the HID clock state for the simulated Mac, and turns the
 * person's input into events. Each monitor gets a fresh id and a shared handler with an `active`
 * flag. Dispatch collects the wanted handlers under the lock and posts one closure to the main
 * loop. Removing a monitor clears the flag, so a closure already posted skips that handler. Local
 * monitors run as a chain in which any one may swallow the event. Event times and HID ages are
 * read from the notification clock, with time asleep taken out of uptime.
 */
#include "sim/sim_events_model.h"

#include <algorithm>

#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "sim/sim_model.h"

namespace ombrix {

namespace {

// True when the mask has the bit that `eventMask` gives for this type.
bool wants(EventMask mask, EventType type) {
    return (mask & eventMask(type)) != 0;
}

}  // namespace

// Ids come from one counter shared with local monitors and are never reused, so an id names at
// most one monitor.
std::optional<uint64_t> SimEventsModel::addGlobalMonitorLocked(EventMask mask,
                                                               EventMonitors::GlobalHandler handler) {
    // macOS may refuse a global monitor; the program then gets none.
    if (globalMonitorsRefused) {
        return std::nullopt;
    }
    Monitor monitor;
    monitor.id = nextMonitor_++;
    monitor.mask = mask;
    // The handler is shared rather than owned, so a closure posted before removal can still reach
    // it and check `active`.
    monitor.global = std::make_shared<SimHandler<EventMonitors::GlobalHandler>>(std::move(handler));
    monitors.push_back(std::move(monitor));
    return monitors.back().id;
}

uint64_t SimEventsModel::addLocalMonitorLocked(EventMask mask, EventMonitors::LocalHandler handler) {
    Monitor monitor;
    monitor.id = nextMonitor_++;
    monitor.mask = mask;
    monitor.local = std::make_shared<SimHandler<EventMonitors::LocalHandler>>(std::move(handler));
    monitors.push_back(std::move(monitor));
    return monitors.back().id;
}

void SimEventsModel::removeMonitorLocked(uint64_t id) {
    for (const Monitor& monitor : monitors) {
        if (monitor.id != id) {
            continue;
        }
        // The flag is cleared before the entry is erased because posted closures hold their own
        // copies of the handler; erasing the entry alone would not stop them. An unknown id
        // changes nothing.
        if (monitor.global) {
            monitor.global->active = false;
        }
        if (monitor.local) {
            monitor.local->active = false;
        }
    }
    std::erase_if(monitors, [id](const Monitor& monitor) { return monitor.id == id; });
}

SimEventsModel::LocalHandlers SimEventsModel::localHandlersLocked(EventType type) const {
    LocalHandlers handlers;
    for (const Monitor& monitor : monitors) {
        if (monitor.local && wants(monitor.mask, type)) {
            handlers.push_back(monitor.local);
        }
    }
    return handlers;
}

// Each handler gets the event as the one before it returned, and inactive or empty handlers are
// skipped. With three handlers where the second returns none, the third never runs and the result
// is none.
std::optional<Event> SimEventsModel::runLocalMonitors(const LocalHandlers& handlers, Event event) {
    for (const auto& handler : handlers) {
        if (!handler->active || !handler->fn) {
            continue;
        }
        // A local monitor may swallow the event: nothing after it sees it.
        std::optional<Event> passed = handler->fn(event);
        if (!passed) {
            return std::nullopt;
        }
        event = std::move(*passed);
    }
    return event;
}

Event SimEventsModel::personEventLocked(EventType type) const {
    Event event;
    event.type = type;
    // AppKit stamps events with the uptime.
    event.timestamp = toSeconds(Duration(static_cast<int64_t>(uptimeNanosecondsLocked())));
    event.locationOnScreen = model_.ownWindows.cocoaPointLocked(model_.input.pointer);
    // The event is bound for no window of the program, so its window location is the same as its
    // screen location.
    event.locationInWindow = event.locationOnScreen;
    event.modifierFlags = model_.input.modifierFlags;
    // Right-button types get 1, `otherMouseDown` and `otherMouseUp` get 2, and every other type,
    // left ones included, gets 0.
    event.buttonNumber = type == EventType::rightMouseDown || type == EventType::rightMouseUp ||
                                 type == EventType::rightMouseDragged
                             ? 1
                         : type == EventType::otherMouseDown || type == EventType::otherMouseUp ? 2
                                                                                                : 0;
    // The Quartz fields keep the pointer in global coordinates, the user data the program is
    // posting, and the raw uptime in nanoseconds.
    event.quartz = QuartzEventFields{model_.input.pointer, postingUserData, uptimeNanosecondsLocked()};
    return event;
}

void SimEventsModel::dispatchGlobalLocked(const Event& event) {
    std::vector<std::shared_ptr<SimHandler<EventMonitors::GlobalHandler>>> handlers;
    for (const Monitor& monitor : monitors) {
        if (monitor.global && wants(monitor.mask, event.type)) {
            handlers.push_back(monitor.global);
        }
    }
    if (handlers.empty()) {
        return;
    }
    // The event is captured by value. Each handler's `active` is checked when the closure runs, so
    // a monitor removed between posting and running is skipped.
    model_.postLocked([handlers = std::move(handlers), event] {
        for (const auto& handler : handlers) {
            if (handler->active && handler->fn) {
                handler->fn(event);
            }
        }
    });
}

void SimEventsModel::dispatchLocalLocked(const Event& event) {
    LocalHandlers handlers = localHandlersLocked(event.type);
    if (handlers.empty()) {
        return;
    }
    // The result of the chain is thrown away, so a passed event goes nowhere else.
    model_.postLocked([handlers = std::move(handlers), event] { runLocalMonitors(handlers, event); });
}

void SimEventsModel::noteLocked(uint32_t hidType) {
    // Only the latest time for each HID type is kept; an earlier one is overwritten.
    lastEventAt[hidType] = model_.notifications.clock().now();
}

double SimEventsModel::secondsSinceLastEventLocked(uint32_t hidType) const {
    // An injected fault replaces every age, whatever the type.
    if (hidAgeFault) {
        return *hidAgeFault;
    }
    const Instant now = model_.notifications.clock().now();
    auto it = lastEventAt.find(hidType);
    // An event that never happened is as old as the uptime.
    return toSeconds(it == lastEventAt.end() ? now.sinceOrigin : now - it->second);
}

uint64_t SimEventsModel::uptimeNanosecondsLocked() const {
    // Uptime is the continuous clock less the time the Mac slept.
    const Instant now = model_.notifications.clock().now();
    // Example: with the continuous clock at 100 s, 10 s already slept, and asleep again since 95
    // s, asleep is 15 s and uptime is 85 s.
    const Duration asleep = slept + (asleepSince ? now - *asleepSince : Duration{0});
    const int64_t ns = (now.sinceOrigin - asleep).count();
    // Clamped so that sleep longer than the clock reads gives 0, not a wrapped huge value.
    return ns > 0 ? static_cast<uint64_t>(ns) : 0;
}

bool SimEventsModel::sessionTapPressLocked(Point global, uint64_t timestamp, int64_t sourceUserData) {
    // The session tap delivers to whatever window is top-most at the point.
    const std::vector<SimWindowView> windows = model_.windows.windowsLocked();
    // The first window in `windowsLocked` order that is on screen and contains the point counts as
    // top-most.
    auto top = std::find_if(windows.begin(), windows.end(), [&](const SimWindowView& w) {
        return w.isOnScreen && w.bounds.contains(global);
    });
    // No window, or another app's window: the press is not the program's.
    if (top == windows.end() || top->kind != SimWindowKind::own) {
        return false;
    }
    const SimOwnWindowsModel::OwnWindow* window = model_.ownWindows.windowByNumberLocked(top->number);
    if (!window) {
        return false;
    }
    if (sessionTapDelivery == SimSessionTapDelivery::never) {
        // The press counts as the program's even though nothing is delivered.
        return true;
    }
    Event event = personEventLocked(EventType::leftMouseDown);
    event.windowNumber = window->number;
    event.locationOnScreen = model_.ownWindows.cocoaPointLocked(global);
    const Rect cocoaFrame = flippedRect(window->frame, model_.ownWindows.firstScreenHeightLocked());
    event.locationInWindow =
        Point{event.locationOnScreen.x - cocoaFrame.minX(), event.locationOnScreen.y - cocoaFrame.minY()};
    event.clickCount = 1;
    // A posted press carries no modifiers, whatever keys the person holds.
    event.modifierFlags = 0;
    // The global point, timestamp and user data come from the poster, not from the pointer's
    // state.
    event.quartz = QuartzEventFields{global, sourceUserData, timestamp};
    if (sessionTapDelivery == SimSessionTapDelivery::late) {
        // A late press is handed over after the delay, to the window as it is then.
        std::weak_ptr<SimModel> weak = model_.weak_from_this();
        const SimWindowNumber number = window->number;
        const Duration delay = sessionTapDelay;
        model_.postLocked([weak, number, delay, event]() mutable {
            // The delay starts only when the posted closure runs on the main loop, not when the
            // press was posted.
            Runtime::current().mainLoop().schedule(delay, [weak, number, event]() mutable {
                auto model = weak.lock();
                if (!model) {
                    return;
                }
                // The scheduled closure runs without the lock, so it takes it again before reading
                // the windows.
                SimModel::Transaction tx(*model);
                // The window is looked up again by number, and the press is dropped if the window
                // has closed or been hidden meanwhile.
                if (const auto* w = model->ownWindows.windowByNumberLocked(number); w && w->visible) {
                    model->ownWindows.deliverLocked(*w, std::move(event));
                }
            });
        });
        return true;
    }
    model_.ownWindows.deliverLocked(*window, std::move(event));
    return true;
}

}  // namespace ombrix
