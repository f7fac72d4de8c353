// MenuSessionMonitor: the evidence of open menus and windows. It keeps a short record of menu tracking
// (the program's own menus told apart from other apps') and reads the window server's on-screen window
// list, so that callers can tell whether a press on a menu bar icon made something open, whether it
// closed again, and whether another app's menu is open right now.
//
// Every app's menus announce system-wide when they begin and end tracking; the program's own menus do
// too, and also tell the program in-process. Each own begin or end arms a pending flag that the next
// system-wide announcement of the same kind consumes, so the program's own menus never count as
// another app's. An own announcement that comes more than 250 ms after the own menu ended, with no own
// menu open, is taken for another app's: the pairing looks no further back.
//
// Ownership and threads: one instance, created by the application environment (shared, so that waits
// can keep it while they run) and kept for the life of the process. Its state is confined to the main
// thread; system-wide announcements may arrive on any thread, take their instant there and are recorded
// on the main thread, in the order they are handled. The waits and window queries are tasks that read
// the window list and match windows on the monitor's queue, off the main thread, and come back to the
// main thread with a copy of what they found; they touch no state of the monitor there. Polls are fixed:
// 20 ms while waiting for an open, 50 ms for a close. A wait that is cancelled answers none (or false)
// at its next check, before the first poll or after a sleep, never after one more poll. Nothing here
// holds a lock; the answering apps' verdicts guard themselves.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "menubar/answering_apps.h"
#include "menubar/curated_owners.h"
#include "menubar/os_version_flags.h"
#include "menubar/screen_geometry.h"
#include "menubar/window_criteria.h"
#include "menubar/window_record.h"
#include "platform/code_signatures.h"
#include "platform/distributed_notifications.h"
#include "platform/menus.h"
#include "platform/window_list.h"
#include "platform/workspace.h"
#include "runtime/clock.h"
#include "runtime/executor.h"
#include "runtime/geometry.h"
#include "runtime/handler_list.h"
#include "runtime/log.h"
#include "runtime/serial_queue.h"
#include "runtime/subscription.h"
#include "runtime/task.h"

namespace ombrix {

// What the menu session monitor's waits and window queries read.
struct MenuSessionWindowServices {
    explicit MenuSessionWindowServices(OSVersionFlags versionFlags) : flags(versionFlags) {}

    std::shared_ptr<WindowList> windowList;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<CodeSignatures> codeSignatures;
    std::shared_ptr<const ScreenGeometry> geometry;
    std::shared_ptr<ProgramContext> program;  // holds the answering apps' verdicts
    pid_t ownPID = 0;
    OSVersionFlags flags;
};

class MenuSessionMonitor : public std::enable_shared_from_this<MenuSessionMonitor> {
public:
    using WindowRecord = ombrix::WindowRecord;

    // A system-wide menu tracking announcement.
    enum class TrackingKind { begin, end, cancel };

    // One other app's tracking event; an end and a cancel are both not begins.
    struct HistoryEvent {
        Instant at;
        bool isBegin = false;

        bool operator==(const HistoryEvent&) const = default;
    };

    // The proof that a menu or window opened.
    struct Evidence {
        std::set<uint32_t> windowIDs;  // the windows that count as the opened menu or window
        std::set<pid_t> ownerPIDs;     // their owners; for an app's answer, the answering process
        Instant openedAt;
        std::optional<Rect> frame;    // the largest counted window, window-list coordinates
        bool openedByBegin = false;   // another app's menu began tracking after the wait started
        bool isNormalWindow = false;  // only ordinary (layer 0) windows counted
        bool hasAppWindow = false;    // a counted window belongs to a process other than the window server
        bool didClose = false;        // a window the caller watched for closing went away
        bool isAppAnswer = false;     // a curated answering app responded instead of a window

        bool operator==(const Evidence&) const = default;
    };

    // What the monitor observes.
    struct Environment {
        std::shared_ptr<DistributedNotificationCenter> distributedNotifications;
        std::shared_ptr<Menus> menus;  // the program's own menus
    };
    using WindowServices = MenuSessionWindowServices;

    // An own announcement arriving this soon after the own menu ended is still the own menu's.
    static constexpr Duration kOwnAnnouncementGrace = std::chrono::milliseconds(250);
    // The most other-app events the history keeps.
    static constexpr size_t kHistoryLimit = 64;
    static constexpr Duration kOpenPoll = std::chrono::milliseconds(20);
    static constexpr Duration kClosePoll = std::chrono::milliseconds(50);
    // How long after another app's menu began, with no window, the wait takes the begin alone; longer
    // for the two owners whose menus open in another process on macOS 26.
    static constexpr Duration kBeginGrace = std::chrono::milliseconds(200);
    static constexpr Duration kBeginGraceElsewhere = std::chrono::seconds(1);
    static constexpr const char* kControlCenter = "com.apple.controlcenter";
    static constexpr const char* kSystemUIServer = "com.apple.systemuiserver";
    static constexpr const char* kNotificationCenterUI = "com.apple.notificationcenterui";
    // A raised window (pop-up menu level or above) that a strict caller takes for an open menu.
    static constexpr double kStrictMoreThanHeight = 50;
    static constexpr double kStrictMinimumWidth = 100;
    static constexpr double kStrictMinimumHeight = 60;

    // Without window services the monitor only records menu tracking.
    MenuSessionMonitor(Environment environment, WindowServices windows);
    MenuSessionMonitor(const MenuSessionMonitor&) = delete;
    MenuSessionMonitor& operator=(const MenuSessionMonitor&) = delete;
    MenuSessionMonitor(MenuSessionMonitor&&) = delete;
    MenuSessionMonitor& operator=(MenuSessionMonitor&&) = delete;
    ~MenuSessionMonitor();

    // The on-screen windows without desktop elements, front to back; empty when the list cannot be read.
    static std::vector<WindowRecord> onScreenWindows(const WindowList& windowList);
    // The menu bar strip of every screen, in the screens' order, window-list coordinates; each at least
    // 24 points high. Main thread.
    static std::vector<Rect> barStrips(const ScreenGeometry& geometry);
    // The name of a tracking announcement: "com.apple.HIToolbox.beginMenuTrackingNotification", ...
    static std::string notificationName(TrackingKind kind);

    // Once: starts observing the announcements and the program's own menus; later calls do nothing.
    // Before it every announcement is ignored.
    void start();
    bool isRunning() const { return isRunning_; }
    // Classifies and records one system-wide announcement received at `at`.
    void handleMenuTracking(TrackingKind kind, Instant at);

    // True while one of the program's own menus is open.
    bool isOwnMenuTracking() const { return isOwnMenuTracking_; }
    // The instant another app last began tracking a menu, when that is later than `after` and no end
    // followed it.
    std::optional<Instant> foreignMenuBegan(Instant after) const;
    // Whether the first other-app event after `after` is an end or cancel; false when there is none or the
    // history no longer reaches back to `after`.
    bool foreignMenuEnded(Instant after) const;
    // Whether another app's menu began less than `within` ago and has not ended.
    bool isForeignMenuOpen(Duration begunWithin) const;
    // Other apps' events, oldest first, at most `kHistoryLimit`.
    const std::deque<HistoryEvent>& foreignHistory() const { return foreignHistory_; }
    // The instant of the newest event dropped from the history.
    std::optional<Instant> historyDroppedThrough() const { return historyDroppedThrough_; }

    // Told of every begin, true for the program's own menu, on `executor` until the subscription ends.
    [[nodiscard]] Subscription addMenuTrackingBeganObserver(std::function<void(bool isOwn)> observer,
                                                            Executor executor = Executor::mainLoop());

    // -- Window rules and queries --
    // The rules of one wait, built on the main thread: `bundleID` lowercased (when not empty) is the
    // prefix, `bundlePath` is trimmed, the bar strips are read now, and on macOS 26 the two owners whose
    // menus open in another process get their rules.
    WindowCriteria windowCriteria(pid_t pid, const std::optional<std::string>& bundleID,
                                  const std::optional<std::string>& bundlePath, std::set<uint32_t> baseline,
                                  bool includesNormalWindows,
                                  std::vector<CuratedOwners::AnsweringApp> answering,
                                  std::set<pid_t> alsoOwners, bool anyPopUpWindow) const;
    // The answering apps and their checks, over this monitor's services.
    AnsweringApps answeringApps() const;
    // The running answering apps, by row in table order.
    std::vector<RunningApplicationRef> runningAnsweringApps(const AnsweringApps::Rows& answering) const;
    AnsweringBaseline answeringBaseline(const AnsweringApps::Rows& answering) const;
    std::vector<CuratedOwners::AnsweringProcess> answeringProcesses(
        const AnsweringApps::Rows& answering) const;
    bool isTrustedAnsweringApp(const RunningApplication& app, const AnsweringApps::Rows& answering) const;

    // The ids of every on-screen window.
    Task<std::set<uint32_t>> onScreenWindowIDs();
    // The ids of the app's windows of at least 100 by 100 points on screen now (ordinary windows and
    // answering apps included), for a wait's `closing` set.
    Task<std::set<uint32_t>> appWindowIDs(pid_t pid, std::optional<std::string> bundleID,
                                          std::optional<std::string> bundlePath);
    // The ids among `among` of windows on screen above alpha 0.01.
    Task<std::set<uint32_t>> visibleWindowIDs(std::set<uint32_t> among);
    // The bounds of the largest of those windows; the first of equal areas.
    Task<std::optional<Rect>> largestVisibleFrame(std::set<uint32_t> of);
    // Whether the process shows a window at the pop-up menu level or above; with `strict`, one that is
    // not at the dragging level and is larger than a menu bar's own windows.
    Task<bool> hasRaisedWindow(pid_t pid, bool strict);

    static std::set<uint32_t> visibleWindowIDs(const std::vector<WindowRecord>& windows,
                                               const std::set<uint32_t>& among);
    static std::optional<Rect> largestVisibleFrame(const std::vector<WindowRecord>& windows,
                                                   const std::set<uint32_t>& of);
    static bool hasRaisedWindow(const std::vector<WindowRecord>& windows, pid_t pid, bool strict);

    // -- The waits --
    // Waits until a press on an icon of `pid` shows a sign of an opening: windows that count by the rules,
    // another app's menu beginning after the start, an answering app launching or coming to the front, or
    // a window of `closing` going away. None at the deadline without a sign; once a begin is seen the wait
    // ends at the latest its grace after it, whatever `within` said.
    Task<std::optional<Evidence>> waitForOpen(pid_t pid, std::optional<std::string> bundleID,
                                              std::optional<std::string> bundlePath,
                                              std::set<uint32_t> baseline, Duration within,
                                              bool includesNormalWindows, std::set<uint32_t> closing,
                                              std::set<pid_t> alsoOwners, bool anyPopUpWindow);
    // True once what `evidence` proved has closed within the time: its windows are gone, or (for evidence
    // of a begin or without windows) another app's menu ended after it opened.
    Task<bool> waitForClose(Evidence evidence, Duration within);

private:
    struct Poll;

    void ownMenuBegan();
    void ownMenuEnded();
    void appendHistory(Instant at, bool isBegin);
    std::optional<Instant> beganAfter(Instant start) const;
    Evidence windowsEvidence(const std::vector<WindowRecord>& matching, std::optional<Instant> began) const;

    Environment env_;
    WindowServices windows_;
    Logger log_;
    bool isRunning_ = false;
    bool isOwnMenuTracking_ = false;
    std::optional<Instant> lastForeignBegin_;
    std::optional<Instant> lastForeignEnd_;
    std::deque<HistoryEvent> foreignHistory_;
    std::optional<Instant> historyDroppedThrough_;
    std::optional<Instant> ownMenuEndedAt_;
    bool ownBeginPending_ = false;
    bool ownEndPending_ = false;
    std::vector<Subscription> subscriptions_;
    HandlerList<void(bool isOwn)> beganObservers_;
    // Shared with announcements on their way to the main thread, which drop themselves once it is gone.
    std::shared_ptr<MenuSessionMonitor*> self_;
    SerialQueue queue_;
};

}  // namespace ombrix
