// MenuSessionMonitor: the evidence of open menus and windows. It keeps a short record of menu tracking
// (the program's own menus told apart from other apps') and reads the window server's on-screen window
// list, so that callers can tell whether the person, or something they pressed, has a menu or a window
// open right now.
//
// Every app's menus announce system-wide when they begin and end tracking; the program's own menus do
// too, and also tell the program in-process. Each own begin or end arms a pending flag that the next
// system-wide announcement of the same kind consumes, so the program's own menus never count as
// another app's.
//
// Ownership and threads: one instance, created by the application environment and kept for the life of
// the process. Its state is confined to the main thread; system-wide announcements may arrive on any
// thread, take their instant there and are recorded on the main thread. `onScreenWindows` is static and
// runs on any thread. Nothing here holds a lock or calls out while recording.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/distributed_notifications.h"
#include "platform/menus.h"
#include "platform/window_list.h"
#include "runtime/clock.h"
#include "runtime/executor.h"
#include "runtime/geometry.h"
#include "runtime/handler_list.h"
#include "runtime/log.h"
#include "runtime/subscription.h"

namespace ombrix {

class MenuSessionMonitor {
public:
    // One entry of the on-screen window list.
    struct WindowRecord {
        uint32_t id = 0;
        pid_t ownerPID = 0;
        std::optional<std::string> ownerName;
        int layer = 0;     // 0 when the entry has none
        Rect bounds;       // window-list coordinates (top-left origin, y down)
        double alpha = 1;  // fully opaque when the entry has none

        // One window-list entry; none without a number, an owner or bounds.
        static std::optional<WindowRecord> make(const WindowInfo& info);

        bool operator==(const WindowRecord&) const = default;
    };

    // A system-wide menu tracking announcement.
    enum class TrackingKind { begin, end, cancel };

    // What the monitor observes.
    struct Environment {
        std::shared_ptr<DistributedNotificationCenter> distributedNotifications;
        std::shared_ptr<Menus> menus;  // the program's own menus
    };

    // An own announcement arriving this soon after the own menu ended is still the own menu's.
    static constexpr Duration kOwnAnnouncementGrace = std::chrono::milliseconds(250);

    explicit MenuSessionMonitor(Environment environment);
    MenuSessionMonitor(const MenuSessionMonitor&) = delete;
    MenuSessionMonitor& operator=(const MenuSessionMonitor&) = delete;
    MenuSessionMonitor(MenuSessionMonitor&&) = delete;
    MenuSessionMonitor& operator=(MenuSessionMonitor&&) = delete;
    ~MenuSessionMonitor();

    // The on-screen windows without desktop elements, front to back; empty when the list cannot be read.
    static std::vector<WindowRecord> onScreenWindows(const WindowList& windowList);
    // The name of a tracking announcement: "com.apple.HIToolbox.beginMenuTrackingNotification", ...
    static std::string notificationName(TrackingKind kind);

    // Once: starts observing the announcements and the program's own menus; later calls do nothing.
    // Before it every announcement is ignored.
    void start();
    // Classifies and records one system-wide announcement received at `at`.
    void handleMenuTracking(TrackingKind kind, Instant at);

    // True while one of the program's own menus is open.
    bool isOwnMenuTracking() const { return isOwnMenuTracking_; }
    // The instant another app last began tracking a menu, when that is later than `after` and no end
    // followed it.
    std::optional<Instant> foreignMenuBegan(Instant after) const;

    // Told of every begin, true for the program's own menu, on `executor` until the subscription ends.
    [[nodiscard]] Subscription addMenuTrackingBeganObserver(std::function<void(bool isOwn)> observer,
                                                            Executor executor = Executor::mainLoop());

private:
    void ownMenuBegan();
    void ownMenuEnded();

    Environment env_;
    Logger log_;
    bool isRunning_ = false;
    bool isOwnMenuTracking_ = false;
    std::optional<Instant> lastForeignBegin_;
    std::optional<Instant> lastForeignEnd_;
    std::optional<Instant> ownMenuEndedAt_;
    bool ownBeginPending_ = false;
    bool ownEndPending_ = false;
    std::vector<Subscription> subscriptions_;
    HandlerList<void(bool isOwn)> beganObservers_;
    // Shared with announcements on their way to the main thread, which drop themselves once it is gone.
    std::shared_ptr<MenuSessionMonitor*> self_;
};

}  // namespace ombrix
