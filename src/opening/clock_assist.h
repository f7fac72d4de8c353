// ClockAssist: on macOS 27 and later, a click on the menu bar clock opens Notification Center again while
// the restriction service holds icons back (the restriction keeps the clock from opening it).
//
// While hiding is active the assist watches the person's left clicks with a global event monitor, judges
// each press and release with `ClockAssistRules`, and replays a plain click on the clock: it takes a
// short lease that shows every icon (so the restriction lets go), waits until the mechanism no longer
// holds, clicks the clock for the person, watches the window list, and falls back to "AXPress" when an
// open was missed. It also serves the Notification Center shortcut and tells picture capture when
// Notification Center covers the bar.
//
// Owner and thread. The application environment makes one, after every other controller, and keeps it
// for the life of the process; below macOS 27 it exists but never starts. Main thread: every field is
// written there. The Accessibility walk for the clocks, the posted clicks and the window-list reads of a
// run leave the main thread on the assist's queue and come back before any field is written.
//
// Guarantees.
// - The monitor is installed exactly while the hiding state is active, re-armed by generation: a change
//   handler of an older arming does nothing. Removing it forgets a pending press.
// - Runs never overlap: `isReplaying` is set from a run's start (or the click's wait, or the shortcut's
//   acceptance) until it finishes, and no press is recorded meanwhile, so the run's own clicks, which
//   carry no tag, are never taken for the person's.
// - Every run ends its lease exactly once, clears `isReplaying` and stamps `lastReplayEnded` in uptime,
//   which stands still while the Mac sleeps. A run is never cancelled; should its task be cancelled
//   anyway, its sleeps end at once, its waits stop, and it still ends its lease.
// - Its teardown only releases its fields: it cancels no task and ends no lease.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menubar/ax_element.h"
#include "menubar/screen_geometry.h"
#include "opening/clock_assist_rules.h"
#include "platform/platform.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/serial_queue.h"
#include "runtime/subscription.h"
#include "runtime/task.h"
#include "runtime/uuid.h"

namespace ombrix {

class HidingController;
class WindowOwnerLookup;

class ClockAssist : public std::enable_shared_from_this<ClockAssist> {
public:
    // One clock of the menu bar (one per display's bar).
    struct Clock {
        Rect frame;  // global top-left coordinates
        AXElement element;
    };

    enum class ReplayMode { open, close, toggle };
    static const char* text(ReplayMode mode);

    // The setting; absent or not a Boolean means on.
    static constexpr const char* kSettingKey = "ox.clockAssist";
    static constexpr const char* kNotificationCenterBundleID = "com.apple.notificationcenterui";
    static constexpr const char* kClockIdentifier = "com.apple.menuextra.clock";
    // The process whose item the clock is; the walk for the clock asks only it and the menu bar agent.
    static constexpr const char* kControlCenterBundleID = "com.apple.controlcenter";
    // The clock's element and its parents answer within this, in seconds.
    static constexpr float kReadTimeout = 0.2f;
    // "AXPress" on the clock waits this long for an answer, in seconds.
    static constexpr float kPressTimeout = 0.5f;

    // A run's lease, and how long it waits for the restriction to let go, polling.
    static constexpr Duration kLeaseDuration = seconds(4);
    static constexpr Duration kReleaseWait = seconds(1);
    static constexpr Duration kPoll = milliseconds(10);
    // After the release the bar settles this long before the clock is pressed.
    static constexpr Duration kSettle = milliseconds(100);
    // A toggle looks at Notification Center this long after its click.
    static constexpr Duration kToggleLook = milliseconds(200);
    // How long a watch waits for Notification Center to show or go.
    static constexpr Duration kWatch = milliseconds(600);
    // A click on the clock while Notification Center was shown may close it by itself within this.
    static constexpr Duration kClosedByClickWait = milliseconds(250);
    // Between the posted press and release.
    static constexpr Duration kClickHold = milliseconds(30);
    // The pointer goes back where it was when the click left it further away than this, in points.
    static constexpr double kPointerTolerance = 1;

    // Main thread, runtime installed. The mechanism and the OS-version flags are the controller's.
    static std::shared_ptr<ClockAssist> make(std::shared_ptr<HidingController> hiding,
                                             const Platform& platform);
    ClockAssist(const ClockAssist&) = delete;
    ClockAssist& operator=(const ClockAssist&) = delete;
    ~ClockAssist();

    // From macOS 27 on, once: reads the setting and, when on, watches the hiding state.
    void start();

    // The Notification Center shortcut's work, once its handler accepted the press and set
    // `isReplaying`. Ends with `isReplaying` false and `lastReplayEnded` set.
    Task<void> shortcutPressed();
    // One replay run on `clock`; returns when it has finished. The caller made sure icons are held.
    Task<void> replay(Clock clock, ReplayMode mode);
    // Posts one left click at the centre of `frame` (global top-left coordinates).
    Task<void> pressClock(Rect frame);

    // The clocks in the menu bar agent's tree, in the order of its bar windows; empty when nothing can be
    // read. Reads on the assist's queue.
    Task<std::vector<Clock>> clocks();
    // Notification Center's process; none when it does not run. Any thread.
    std::optional<pid_t> notificationCenterPID() const;
    // Whether Notification Center's panel is on screen; false without a process. Any thread.
    bool isNotificationCenterShown(std::optional<pid_t> pid) const;

    // Whether picture capture must hold back: while the assist works, and while Notification Center,
    // opened by the assist, is on screen (once it is gone, `openedCenter` is cleared).
    bool holdsPicturesBack();

    // The shortcut's handler accepts a press: the work runs until `shortcutPressed` finishes.
    void setReplaying(bool replaying) { isReplaying_ = replaying; }

    int64_t replays() const { return replays_; }
    bool isStarted() const { return isStarted_; }
    bool isEnabled() const { return isEnabled_; }
    bool hasMonitor() const { return monitor_.has_value(); }
    const std::optional<ClockAssistRules::Press>& press() const { return press_; }
    bool isReplaying() const { return isReplaying_; }
    // Uptime at which the last piece of work finished.
    std::optional<Duration> lastReplayEnded() const { return lastReplayEnded_; }
    bool openedCenter() const { return openedCenter_; }

private:
    ClockAssist(std::shared_ptr<HidingController> hiding, const Platform& platform);

    void observeHiding();
    void handle(const Event& event);
    static Task<void> handleClick(std::weak_ptr<ClockAssist> weak, ClockAssistRules::Press press,
                                  ClockAssistRules::Release release);
    // Hiding is active and its mechanism engaged.
    bool isHeld() const;
    ClockAssistRules::Situation situation() const;
    // Ends work that started no run.
    void finishWithoutRun();
    // Seconds of uptime, the clock of event timestamps.
    Duration uptime() const;
    static Duration uptimeOf(const Event& event);
    Point topLeft(Point cocoa) const;
    static bool hasModifiers(uint64_t flags);

    // The run's steps.
    Task<bool> isShownOffMain(std::optional<pid_t> pid);
    // Reads until Notification Center is as wanted or `kWatch` has passed; whether it was seen.
    Task<bool> watch(std::optional<pid_t> pid, bool wanted);
    Task<void> pressThroughAccessibility(AXElement element);
    void finishRun(const UUID& lease);

    int64_t replays_ = 0;
    std::shared_ptr<HidingController> hiding_;
    Platform platform_;
    ScreenGeometry geometry_;
    std::shared_ptr<WindowOwnerLookup> cursor_;
    std::shared_ptr<SerialQueue> queue_;
    bool isStarted_ = false;
    bool isEnabled_ = true;
    std::optional<Subscription> monitor_;
    int64_t observationGeneration_ = 0;
    std::optional<ClockAssistRules::Press> press_;
    bool isReplaying_ = false;
    std::optional<Duration> lastReplayEnded_;
    bool openedCenter_ = false;
    Logger log_;
};

}  // namespace ombrix
