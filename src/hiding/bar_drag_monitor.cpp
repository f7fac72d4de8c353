/*
 * Watches left mouse presses for a ⌘-drag that begins in the menu bar, records when such a drag
 * ends and where it started, and judges whether a drag happened between two checks. Global and
 * local event monitors feed `handle`, which calls `begin` on a qualifying ⌘-press and `end` on any
 * mouse-up. A polling task also ends the drag when the HID state shows the button up. `end`
 * publishes into the program-wide shared state, notes an own change and notifies observers.
 * `judge` decides from the press age, the last end time and the snapshot time, and hands the
 * collected start points to `takeTakenStarts`.
 */
#include "hiding/bar_drag_monitor.h"

#include <cmath>
#include <mutex>
#include <string>

#include "hiding/own_event_tag.h"
#include "platform/application.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

// Ages of the last press beyond this are taken as long ago (the conversion to a duration would
// overflow).
constexpr double kLongAgoSeconds = 1e9;

Date dateNow() {
    return Runtime::current().clock().date();
}

// Whole points for the log; a distance that is not finite (no start point) is written as it is, never
// converted to an integer.
std::string distanceText(double distance) {
    // std::lround has no defined result for an infinite value, which `end` passes when there is no
    // start point.
    if (!std::isfinite(distance)) {
        return fmt::format("{}", distance);
    }
    return std::to_string(std::lround(distance));
}

}  // namespace

BarDragMonitor::Shared BarDragMonitor::sharedState(ProgramContext& program) {
    return program.barDrag().state();
}

template <typename Fn>
void BarDragMonitor::updateShared(Fn&& fn) {
    services_.program->barDrag().update(std::forward<Fn>(fn));
}

// Always made through a shared_ptr, because `install` and `begin` rely on weak_from_this.
std::shared_ptr<BarDragMonitor> BarDragMonitor::make(Services services, ScreenGeometry geometry,
                                                     Hooks hooks) {
    return std::shared_ptr<BarDragMonitor>(
        new BarDragMonitor(std::move(services), std::move(geometry), std::move(hooks)));
}

BarDragMonitor::BarDragMonitor(Services services, ScreenGeometry geometry, Hooks hooks)
    : services_(std::move(services)),
      geometry_(std::move(geometry)),
      hooks_(std::move(hooks)),
      log_(std::string(kLogSubsystem), "separator") {}

BarDragMonitor::~BarDragMonitor() {
    if (releaseTask_) {
        releaseTask_->cancel();
    }
}

void BarDragMonitor::install() {
    // Installs at most once, and not at all without an event monitor service.
    if (!monitors_.empty() || !services_.eventMonitors) {
        return;
    }
    std::weak_ptr<BarDragMonitor> weak = weak_from_this();
    if (auto global =
            services_.eventMonitors->addGlobalMonitor(kLeftMouseDownUpEvents, [weak](const Event& e) {
                if (auto self = weak.lock()) {
                    self->handle(e);
                }
            })) {
        monitors_.push_back(std::move(*global));
    }
    if (auto local = services_.eventMonitors->addLocalMonitor(kLeftMouseDownUpEvents,
                                                              [weak](const Event& e) -> std::optional<Event> {
                                                                  if (auto self = weak.lock()) {
                                                                      self->handle(e);
                                                                  }
                                                                  // The local monitor passes every event through
                                                                  // unchanged.
                                                                  return e;
                                                              })) {
        monitors_.push_back(std::move(*local));
    }
}

Point BarDragMonitor::flipped(Point p) const {
    return Point{p.x, geometry_.primaryHeight() - p.y};
}

// Quartz points have y growing downward from the top of the primary screen. With primaryHeight
// 1080, a Quartz y of 10 becomes 1070.
Point BarDragMonitor::screenLocation(const Event& event) const {
    if (event.windowNumber != 0) {
        return event.locationOnScreen;
    }
    if (event.quartz) {
        return flipped(event.quartz->location);
    }
    return services_.windows->mouseLocation();
}

void BarDragMonitor::handle(const Event& event) {
    // The program's own synthetic events never count.
    if (event.quartz && event.quartz->sourceUserData == kOwnEventTag) {
        return;
    }
    // Any mouse-up ends a drag whatever the modifiers; `end` ignores it when no drag is under way.
    if (event.type == EventType::leftMouseUp) {
        end(screenLocation(event));
        return;
    }
    if (event.type != EventType::leftMouseDown || isDragging_ ||
        (event.modifierFlags & ModifierFlag::command) == 0) {
        return;
    }
    if (event.quartz && hooks_.isOwnRecentPress && hooks_.isOwnRecentPress(event.quartz->location)) {
        return;
    }
    const Point screen = screenLocation(event);
    if (!geometry_.isInMenuBar(screen)) {
        return;
    }
    log_.info("a ⌘-drag in the menu bar began ({})", event.windowNumber != 0 ? "local" : "global");
    begin(event.quartz ? std::optional<Point>(event.quartz->location) : std::nullopt, screen);
}

void BarDragMonitor::begin(std::optional<Point> quartz, Point screen) {
    isDragging_ = true;
    startPoint_ = screen;
    // Without a Quartz point, the start is derived by flipping the screen point.
    startQuartz_ = quartz ? *quartz : flipped(screen);
    updateShared([](Shared& s) { s.isDragging = true; });
    // Only one release poll runs at a time.
    if (releaseTask_) {
        releaseTask_->cancel();
    }
    releaseTask_ = spawn(pollRelease(weak_from_this()));
}

Task<void> BarDragMonitor::pollRelease(std::weak_ptr<BarDragMonitor> weak) {
    while (true) {
        // A false result from the sleep ends the task.
        if (!co_await sleepFor(kReleasePollInterval)) {
            co_return;
        }
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        // A mouse-up the monitors never saw: the HID state has the button up.
        if (!self->services_.hidState->buttonState(HIDMouseButton::left)) {
            self->end(self->services_.windows->mouseLocation());
            co_return;
        }
    }
}

void BarDragMonitor::end(Point at) {
    if (!isDragging_) {
        return;
    }
    isDragging_ = false;
    if (releaseTask_) {
        releaseTask_->cancel();
        releaseTask_.reset();
    }
    // With no start point the distance is infinite, so the release always counts as a drag.
    const double distance = startPoint_ ? std::hypot(at.x - startPoint_->x, at.y - startPoint_->y) : HUGE_VAL;
    const std::optional<Point> start = startQuartz_;
    startPoint_.reset();
    startQuartz_.reset();
    // A click clears the dragging flag but leaves the end time and the start points untouched.
    if (distance < kClickDistance) {
        updateShared([](Shared& s) { s.isDragging = false; });
        log_.info("a ⌘-click in the menu bar, no drag");
        return;
    }
    log_.info("a ⌘-drag in the menu bar ended, {} pt", distanceText(distance));
    const Date now = dateNow();
    lastEndedAt_ = now;
    if (start) {
        dragStarts_.push_back(*start);
        // Only the newest kKeptStarts start points are kept; the oldest are dropped first.
        if (dragStarts_.size() > kKeptStarts) {
            dragStarts_.erase(
                dragStarts_.begin(),
                dragStarts_.begin() + static_cast<std::ptrdiff_t>(dragStarts_.size() - kKeptStarts));
        }
    }
    updateShared([now](Shared& s) {
        s.isDragging = false;
        s.endedAt = now;
    });
    services_.program->ownChange().note();
    endedObservers_.notify();
}

Subscription BarDragMonitor::addEndedObserver(std::function<void()> observer, Executor executor) {
    return endedObservers_.add(std::move(observer), std::move(executor));
}

BarDragMonitor::Verdict BarDragMonitor::judge(Date snapshotTakenAt, std::optional<Date> lastCheckedAt) {
    // A drag whose mouse-up was missed ends here, before anything is judged.
    if (isDragging_ && services_.windows->pressedMouseButtons() == 0) {
        end(services_.windows->mouseLocation());
    }
    const Date now = dateNow();
    // The HID state may answer a negative age or one that is not a number: no press can be placed in
    // time then, so the reading is not judged yet.
    const double age = services_.hidState->secondsSinceLastEventType(HIDEventType::leftMouseDown);
    const bool pressUnknown = !(age >= 0);
    // The press happened `age` seconds ago. With the snapshot taken 10 s ago and an age of 3, the
    // press came after it, so the answer is notYet.
    const bool pressAfterSnapshot =
        !pressUnknown && age < kLongAgoSeconds && now - seconds(age) >= snapshotTakenAt;
    if (isDragging_ || services_.windows->pressedMouseButtons() != 0 || pressUnknown || pressAfterSnapshot) {
        return Verdict::notYet;
    }
    Verdict verdict = Verdict::none;
    // Example: last check at 100, drag ended at 105, snapshot at 110 gives dragged; an end at 110
    // or later gives notYet.
    if (!lastEndedAt_) {
        verdict = Verdict::none;
    } else if (*lastEndedAt_ >= snapshotTakenAt) {
        return Verdict::notYet;
    } else if (!lastCheckedAt) {
        verdict = Verdict::none;
    } else {
        verdict = *lastEndedAt_ > *lastCheckedAt ? Verdict::dragged : Verdict::none;
    }
    if (lastEndedAt_) {
        const Date ended = *lastEndedAt_;
        updateShared([ended](Shared& s) { s.judgedThrough = ended; });
    }
    // The start points move even for a `none` verdict; clear leaves the moved-from vector known
    // empty.
    takenStarts_ = std::move(dragStarts_);
    dragStarts_.clear();
    return verdict;
}

// Hands the points over once; a second call returns nothing until `judge` runs again.
std::vector<Point> BarDragMonitor::takeTakenStarts() {
    std::vector<Point> taken = std::move(takenStarts_);
    takenStarts_.clear();
    return taken;
}

}  // namespace ombrix
