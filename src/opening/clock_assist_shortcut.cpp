// The Notification Center shortcut's work: it presses the clock of the display under the pointer,
// through a replay run while icons are held back, directly when nothing is held.
#include "hiding/controller/hiding_controller.h"
#include "opening/clock_assist.h"

namespace ombrix {

Task<void> ClockAssist::shortcutPressed() {
    const std::vector<Clock> found = co_await clocks();
    // The clock on the display under the pointer, else the first.
    const double height = geometry_.primaryHeight();
    const Point pointer = topLeft(platform_.windows->mouseLocation());
    const std::optional<ScreenInfo> screen = geometry_.screen(pointer);
    const Clock* chosen = found.empty() ? nullptr : &found.front();
    if (screen) {
        const Rect frame(screen->frame.minX(), height - screen->frame.maxY(), screen->frame.width(),
                         screen->frame.height());
        for (const Clock& clock : found) {
            if (frame.contains(clock.frame.center())) {
                chosen = &clock;
                break;
            }
        }
    }
    if (!chosen) {
        log_.notice("clock: shortcut pressed, but MenuBarAgent's clock could not be read");
        finishWithoutRun();
        co_return;
    }
    const Clock clock = *chosen;
    const std::optional<pid_t> pid = notificationCenterPID();
    const bool shown = isNotificationCenterShown(pid);
    if (isHeld()) {
        if (!isEnabled_) {
            log_.notice("clock: shortcut pressed while hiding, but the clock assist is off");
            finishWithoutRun();
            co_return;
        }
        const ReplayMode mode = !shown          ? ReplayMode::open
                                : openedCenter_ ? ReplayMode::close
                                                : ReplayMode::toggle;
        co_await replay(clock, mode);
        co_return;
    }
    // Nothing held: the clock opens Notification Center by itself.
    co_await pressClock(clock.frame);
    if (shown) {
        log_.notice("clock: shortcut with nothing held: Notification Center toggled by {}", "a click");
        finishWithoutRun();
        co_return;
    }
    if (co_await watch(pid, true)) {
        log_.notice("clock: shortcut with nothing held: Notification Center toggled by {}", "a click");
    } else {
        co_await pressThroughAccessibility(clock.element);
        log_.notice("clock: shortcut with nothing held: Notification Center toggled by {}",
                    "a click (missed), then AXPress");
    }
    finishWithoutRun();
}

}  // namespace ombrix
