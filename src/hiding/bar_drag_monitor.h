// BarDragMonitor: notices the person's ⌘-drags in the menu bar (macOS 15 to 26), tells the hiding
// controller when one has ended, keeps where the last drags started, and answers whether a ⌘-drag is
// going on or has just ended (`Shared::isRecentDrag`) and, for a reading of the bar, whether a drag ended
// since the previous checked reading (`judge`).
//
// Main thread: the event handlers, the release poll and `judge` all run there. The hiding controller
// makes one monitor, observes its ends, calls `install()` and keeps it for the life of the process; the
// monitor's event monitors are never removed. Only left-mouse-down and left-mouse-up are monitored;
// while a drag is in progress a task polls the HID state every 0.05 s, so a lost mouse-up still ends the
// drag. The handlers and the poll hold the monitor weakly.
//
// The monitor never counts the program's own presses: events tagged with the program's event tag, and
// presses the program posted a moment ago at the same point (asked through `Hooks::isOwnRecentPress`).
// An ended drag (not a ⌘-click under 4 points) stamps the program's own-change instant, so that readers
// of the bar let it settle.
//
// `sharedState(program)` is the program's `BarDragRecord` that the hiding controller and the divider read
// from any thread; it lives in the program context, and the monitor is its only writer.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "menubar/bar_drag_record.h"
#include "menubar/program_context.h"
#include "menubar/screen_geometry.h"
#include "platform/event.h"
#include "platform/event_monitors.h"
#include "platform/hid_state.h"
#include "platform/windows.h"
#include "runtime/clock.h"
#include "runtime/executor.h"
#include "runtime/geometry.h"
#include "runtime/handler_list.h"
#include "runtime/log.h"
#include "runtime/subscription.h"
#include "runtime/task.h"

namespace ombrix {

class BarDragMonitor : public std::enable_shared_from_this<BarDragMonitor> {
public:
    // A press released closer than this to where it began is a ⌘-click.
    static constexpr double kClickDistance = 4;
    // How many drag starts are kept for the controller.
    static constexpr size_t kKeptStarts = 8;
    // How often the HID state's left button is read while a drag is in progress.
    static constexpr Duration kReleasePollInterval = milliseconds(50);
    // An ended drag that was never judged stops counting as recent after this long.
    static constexpr Duration kRecentDragLimit = BarDragRecord::kRecentDragLimit;

    enum class Verdict { notYet = 0, dragged = 1, none = 2 };

    // What other code may read of the monitor, from any thread; a `judge` call consumes drags.
    using Shared = BarDragRecord::State;

    // Answers owned by the layers above the hiding library, wired by the application.
    struct Hooks {
        // Whether the program itself pressed at this global point a moment ago.
        std::function<bool(Point)> isOwnRecentPress;
    };

    struct Services {
        std::shared_ptr<EventMonitors> eventMonitors;
        std::shared_ptr<HIDState> hidState;
        std::shared_ptr<Windows> windows;
        // The running program's context: its bar drag record and the own-change instant.
        std::shared_ptr<ProgramContext> program;
    };

    static std::shared_ptr<BarDragMonitor> make(Services services, ScreenGeometry geometry, Hooks hooks);
    ~BarDragMonitor();
    BarDragMonitor(const BarDragMonitor&) = delete;
    BarDragMonitor& operator=(const BarDragMonitor&) = delete;

    // A copy of the program's record. Any thread.
    static Shared sharedState(ProgramContext& program);
    // The same for the program this monitor watches for.
    Shared sharedState() const { return sharedState(*services_.program); }

    // Adds the global and the local monitor of left-mouse-down and left-mouse-up; a second call does
    // nothing. A monitor that cannot be added is not kept; the other one still works.
    void install();
    // One event as the monitors hand it over.
    void handle(const Event& event);
    // Whether a drag of a reading taken at `snapshotTakenAt` has been seen, the previous checked reading
    // being `lastCheckedAt`. Only `dragged` and `none` consume the drags that ended so far and hand their
    // start points over to `takeTakenStarts`.
    Verdict judge(Date snapshotTakenAt, std::optional<Date> lastCheckedAt);
    // The start points the last consuming `judge` handed over; empties them.
    std::vector<Point> takeTakenStarts();

    // Told after each ended drag, on `executor` until the subscription ends.
    [[nodiscard]] Subscription addEndedObserver(std::function<void()> observer,
                                                Executor executor = Executor::mainLoop());

    bool isDragging() const { return isDragging_; }
    std::optional<Date> lastEndedAt() const { return lastEndedAt_; }
    // Where the recent drags started, global coordinates, oldest first.
    const std::vector<Point>& dragStarts() const { return dragStarts_; }
    size_t installedMonitorCount() const { return monitors_.size(); }

private:
    BarDragMonitor(Services services, ScreenGeometry geometry, Hooks hooks);

    // Changes the program's record.
    template <typename Fn>
    void updateShared(Fn&& fn);

    Point screenLocation(const Event& event) const;
    Point flipped(Point p) const;
    void begin(std::optional<Point> quartz, Point screen);
    void end(Point at);
    static Task<void> pollRelease(std::weak_ptr<BarDragMonitor> weak);

    const Services services_;
    const ScreenGeometry geometry_;
    const Hooks hooks_;

    bool isDragging_ = false;
    std::optional<Date> lastEndedAt_;
    std::vector<Point> dragStarts_;
    std::vector<Subscription> monitors_;
    HandlerList<void()> endedObservers_;
    Logger log_;
    std::optional<Point> startPoint_;
    std::optional<Point> startQuartz_;
    std::optional<TaskHandle> releaseTask_;
    std::vector<Point> takenStarts_;
};

}  // namespace ombrix
