// QuietBarSampler: looks at whether the menu bar is quiet enough for the divider to change it. One
// sample reads the person's input (buttons, the pointer, keys, modifiers, the last mouse-up), the
// session and a screen saver that shows, the program's own menus and panel, another app's menu, and
// the windows that hang from the bar (a menu, or a popover at one of an app's icons). Between two of
// the divider's drags it tells whether the person took the mouse or the keyboard.
//
// Ownership: the divider mechanism owns one and samples through it. Threads: sampling runs on the main
// thread; the popovers seen so far sit behind the sampler's own lock, which is held for no call out.
// It changes nothing it reads.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hiding/quiet_rule.h"
#include "menubar/bar_context.h"
#include "menubar/bar_layout_read.h"
#include "menubar/program_context.h"
#include "menubar/screen_geometry.h"
#include "platform/application.h"
#include "platform/hid_state.h"
#include "platform/login_session.h"
#include "platform/window_list.h"
#include "platform/windows.h"
#include "platform/workspace.h"
#include "runtime/clock.h"
#include "runtime/task.h"
#include "separator/menu_sessions.h"
#include "separator/panel_state.h"
#include "separator/quiet_bar_sample.h"

namespace ombrix {

class QuietBarSampler {
public:
    static constexpr const char* kScreenSaverBundleID = "com.apple.ScreenSaver.Engine";
    static constexpr const char* kControlCenterBundleID = "com.apple.controlcenter";
    // Another app's menu tracking counts only when it began within this long.
    static constexpr Duration kForeignMenuLookBack = std::chrono::seconds(60);
    // A foreign menu with no menu window on screen yet counts this long after it began.
    static constexpr Duration kForeignMenuWindowGrace = std::chrono::seconds(1);
    // A popover hanging at an icon holds the bar this long after it was first seen.
    static constexpr Duration kPopoverHolds = std::chrono::seconds(30);
    // A window shows when its alpha is above this.
    static constexpr double kVisibleAlpha = 0.01;
    // How far the pointer may be from where the drags left it.
    static constexpr double kPointerSlack = 2;

    // What a sample reads.
    struct Input {
        // The program's own status items and its drag records.
        std::shared_ptr<ProgramContext> program;
        std::shared_ptr<ScreenGeometry> geometry;
        std::shared_ptr<WindowList> windowList;
        std::shared_ptr<HIDState> hidState;
        std::shared_ptr<Windows> windows;          // the pointer and the pressed buttons
        std::shared_ptr<Application> application;  // the modifier keys held
        std::shared_ptr<LoginSession> loginSession;
        std::function<std::vector<RunningApplicationRef>()> runningApplications;
        // Whether one of the program's menus or another app's menu is open; none while none.
        std::shared_ptr<const MenuSessions> menuSessions;
        // Whether the panel is open; closed while none.
        std::shared_ptr<const PanelState> panel;
        // The pointer in top-left screen coordinates; none when it cannot be read.
        std::function<std::optional<Point>()> pointerLocation;
    };

    explicit QuietBarSampler(Input input);
    QuietBarSampler(const QuietBarSampler&) = delete;
    QuietBarSampler& operator=(const QuietBarSampler&) = delete;

    // One sample. `lastRead` finds the own windows and the apps with icons; `sessionReturnedAt` is when
    // the session last came back, none when no return is on record.
    Task<QuietBarSample> sample(std::optional<BarLayoutRead> lastRead, std::optional<Date> sessionReturnedAt);
    // A sample, and when only a mouse-up of the last 0.3 s stands against a requested change with moves,
    // a second one once it is that old. `sessionReturnedAt` is asked before each sample.
    Task<QuietBarSample> quietSample(bool needsMoves, std::optional<BarLayoutRead> lastRead, QuietRule rule,
                                     std::function<std::optional<Date>()> sessionReturnedAt);

    // Between two drags: whether the person moved the pointer more than `kPointerSlack` from `home`,
    // holds the left button, or pressed a key since `since`; the reason, or none.
    std::optional<std::string> betweenDrags(Instant since, Point home) const;

    // The menu, a hidden bar's own windows and the session, joined by "; "; none when none applies.
    static std::optional<std::string> evidence(const QuietBarSample& sample);
    // "on screen true, x 1200 y 0 w 40 h 24".
    static std::string windowText(const StatusWindow& window);

private:
    // The input half of a sample: the person's input, the own menus and panel, another app's menu.
    struct MainSample {
        MenuBarActivity activity;  // the bar shown and the session usable until the sample decides
        BarContext context;
        std::optional<Instant> foreignMenuBegan;  // another app's menu, begun within the last minute
    };
    // Main thread.
    MainSample mainSample() const;

    struct ScreenSaverEngine {
        pid_t pid = 0;
        bool isActive = false;
        std::optional<Date> launchDate;
    };
    struct WatchedProcesses {
        std::optional<ScreenSaverEngine> screenSaver;
        std::optional<pid_t> controlCenterPID;
    };

    WatchedProcesses watchedProcesses() const;
    // Keeps the popovers seen now with the instant first seen; whether one was first seen within 30 s.
    bool notePopovers(const std::set<uint32_t>& ids, Instant now);
    // The youngest age among the HID state's event types; infinity when none answers a number.
    double secondsSinceLastEvent(std::initializer_list<uint32_t> eventTypes) const;

    Input input_;
    std::mutex mutex_;
    std::map<uint32_t, Instant> popoversSeen_;
};

}  // namespace ombrix
