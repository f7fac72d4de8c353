// RevealerBarReads: the notification revealer's reads of the menu bar. A showing must not start while the
// person is busy with the bar, and once it has started it is judged and watched by what the bar really
// draws. These reads say why the bar is busy, whether the bar is drawn at a point, which display a
// rectangle belongs to, what the menu bar agent draws (macOS 27 and later) and which status windows are in
// the bar (macOS 15 to 26). None of them changes a showing, and nothing is cached between calls.
//
// Every rectangle is in top-left screen coordinates (origin at the first screen's top-left, y down);
// a Cocoa frame is flipped against the first screen's height.
//
// Threads: the object lives on the main thread and its tasks resume there; only the agent's
// Accessibility walk (bounded by its 0.2 s messaging timeout) runs on the object's own queue. The static
// rules are pure and may be called anywhere.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "menubar/bar_context.h"
#include "menubar/drawn_snapshot.h"
#include "menubar/os_version_flags.h"
#include "menubar/status_window.h"
#include "menubar/window_record.h"
#include "notifications/reveal_rules.h"
#include "platform/accessibility.h"
#include "platform/displays.h"
#include "platform/platform.h"
#include "platform/screens.h"
#include "platform/status_bar.h"
#include "platform/window_list.h"
#include "platform/workspace.h"
#include "runtime/clock.h"
#include "runtime/serial_queue.h"
#include "runtime/task.h"

namespace ombrix {

class MenuSessionMonitor;

class RevealerBarReads : public std::enable_shared_from_this<RevealerBarReads> {
public:
    static constexpr const char* kQueueLabel = "com.velmorn.ombrix.revealer-reads";
    static constexpr const char* kControlCenterBundleID = "com.apple.controlcenter";
    // How far back another app's menu begin counts, and how recent a begin keeps the bar busy even before
    // its menu window shows (seconds).
    static constexpr double kForeignMenuLookBack = 60;
    static constexpr double kFreshMenuBegin = 1;
    static constexpr int kMenuLayer = 101;
    static constexpr int kMenuBarLayer = 24;
    // The agent read's messaging timeout, and the settled read's tries and pause between them.
    static constexpr float kAgentTimeout = 0.2f;
    static constexpr int kSettledTries = 3;
    static constexpr double kSettledPause = 0.03;

    static constexpr const char* kBarHidden = "the menu bar is hidden";
    static constexpr const char* kMenuOpen = "a menu is open";
    static constexpr const char* kPopoverOpen = "a popover is open";

    struct Services {
        std::shared_ptr<WindowList> windowList;
        std::shared_ptr<Accessibility> accessibility;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<Screens> screens;
        std::shared_ptr<Displays> displays;
        std::shared_ptr<StatusBar> statusBar;
        // Menu tracking of other apps; none reads as no foreign menu.
        std::shared_ptr<const MenuSessionMonitor> sessions;
        // The pids of the app items of the catalog's current snapshot.
        std::function<std::set<pid_t>()> appItemPIDs;
        // The program's own items as they are now.
        std::function<BarContext()> barContext;
        pid_t ownPID = 0;

        // Takes the platform's services above from `platform`.
        Services& readingFrom(const Platform& platform);
    };

    // What the busy rule weighs, gathered by `busyReason`.
    struct BusyInputs {
        bool barDrawn = true;
        // Seconds since another app's menu began without an end in the last 60 s; none without one.
        std::optional<double> foreignMenuAge;
        std::set<pid_t> watched;  // the catalog's app items, our own process, Control Center
        std::vector<Rect> screenFrames;
        double barHeight = 24;
        int statusLevel = 25;
    };

    RevealerBarReads(Services services, OSVersionFlags flags);
    RevealerBarReads(const RevealerBarReads&) = delete;
    RevealerBarReads& operator=(const RevealerBarReads&) = delete;

    // Why the bar is busy at the showing's `barPoint`, with the ids of every window on screen then (the
    // showing's window baseline when it begins). Main thread.
    Task<std::pair<std::optional<std::string>, std::set<uint32_t>>> busyReason(Point barPoint);
    // Whether the menu bar is drawn at `point`. Main thread.
    Task<bool> barIsDrawn(Point point);
    // The display holding the rectangle's centre; the main display's bounds without one.
    Rect display(const std::optional<Rect>& containing) const;
    // The agent's drawn items on `display`; none when they cannot be read at all.
    Task<std::optional<BarRead>> readDrawn(Rect display, bool withDetails);
    // A read with details, tried up to three times 0.03 s apart until one is complete; none otherwise.
    Task<std::optional<BarRead>> readDrawnSettled(Rect display);
    // The ids of the status windows in the bar, away from our own items and the notch gaps.
    std::set<uint32_t> barWindowIDs(const std::vector<Rect>& ownFrames,
                                    const std::vector<Rect>& notches) const;

    // -- The pure rules behind the reads.
    // The first reason that applies to `windows` (on screen, front to back), or none.
    static std::optional<std::string> busyVerdict(const BusyInputs& inputs,
                                                  const std::vector<WindowRecord>& windows);
    // A visible window-server window at the menu bar's layer whose bounds, grown 1 pt up and down, hold
    // the point.
    static bool barWindowHolds(const std::vector<WindowRecord>& windows, Point point);
    // The top-left frame of the first screen whose top-left frame holds the rectangle's centre; none when
    // no screen does.
    static std::optional<Rect> screenContaining(const std::vector<ScreenInfo>& screens, const Rect& rect);
    // The items of `snapshot` whose centre lies in `display`, as a bar read.
    static BarRead barRead(const DrawnSnapshot& snapshot, const Rect& display, bool withDetails);
    // The status windows on screen, 1 to 50 pt tall, in the row of the first display they overlap, clear of
    // every own frame and every notch.
    static std::set<uint32_t> barWindows(const std::vector<StatusWindow>& windows,
                                         const std::vector<Rect>& displays,
                                         const std::vector<Rect>& ownFrames,
                                         const std::vector<Rect>& notches);

    // The screens' frames and notch gaps as one text, in the screens' order: a change of it is a change
    // of the display arrangement.
    std::string currentScreenSignature() const;
    static std::string screenSignature(const std::vector<ScreenInfo>& screens);

private:
    BusyInputs gatherBusyInputs();
    bool barIsDrawnNow(Point point) const;
    std::vector<Rect> screenFrames() const;

    Services services_;
    const OSVersionFlags flags_;
    SerialQueue queue_;
};

}  // namespace ombrix
