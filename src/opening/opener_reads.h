// OpenerReads: where a hidden icon really is now, as an open reads it at the moment it acts: its app's
// Accessibility element and frame, the frames the system menu bar agent draws, the status window a peek
// moved, and whether a menu bar is shown at a point. Every call reads afresh; nothing is kept between
// calls.
//
// Thread and ownership. The opener owns the one instance; its strategies hold it weakly. Calls are made
// on the main thread. Accessibility reads leave it: each runs as one job on the reads' serial queue, so a
// hung app costs its messaging timeout (0.5 s, set on every element touched) there while the main loop
// goes on running its timers.
//
// Waits. Every wait polls on the continuous clock (30 ms apart) against an explicit bound and ends with no
// result, never an error, on timeout or when its task is cancelled; a cancelled task gets no result at
// its next check, without another read. A frame is stable once two polls in a row agree, so a success
// needs two polls at least one step apart.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hiding/peek_landing.h"
#include "menubar/ax_element.h"
#include "menubar/drawn_items_reader.h"
#include "menubar/drawn_snapshot.h"
#include "menubar/menu_bar_item.h"
#include "menubar/screen_geometry.h"
#include "menubar/status_window.h"
#include "opening/menu_placement.h"
#include "platform/accessibility.h"
#include "platform/quartz_events.h"
#include "platform/window_list.h"
#include "platform/workspace.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/log.h"
#include "runtime/serial_queue.h"
#include "runtime/task.h"

namespace ombrix {

class OpenerReads {
public:
    // The item's status item as Accessibility shows it now.
    struct LiveItem {
        AXElement element;
        int64_t index = 0;  // among the app's status item elements
        std::vector<std::string> actions;
        std::optional<Rect> frame;  // from "AXPosition" and "AXSize"; none when unreadable
    };
    // The item's frame held still in a menu bar strip.
    struct SettledFrame {
        Rect frame;
        bool inBarAtFirstPoll = false;
    };
    // Frames an open may aim at, whether they were there at the first poll, and the wait since the call.
    struct FoundFrames {
        std::vector<Rect> frames;
        bool atOnce = false;
        Duration waited{0};
    };
    // The item's Accessibility frame once it agrees with a drawn frame.
    struct AgreeingFrame {
        Duration waited{0};
        Rect frame;
    };
    // What a watch of the drawn icons saw: the item's frames, or none and whether another hidden app was
    // drawn while it was not.
    struct DrawingWatch {
        std::optional<std::vector<Rect>> frames;
        bool atOnce = false;
        Duration waited{0};
        bool othersDrew = false;
    };

    struct Services {
        std::shared_ptr<Accessibility> accessibility;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<WindowList> windowList;
        std::shared_ptr<QuartzEvents> quartzEvents;
        // Every screen with its menu bar strip, top-left coordinates, in the screens' order.
        std::function<std::vector<MenuPlacement::Display>()> currentDisplays;
        // The macOS system item an icon is ("system:…"), none for an app's own icon.
        std::function<std::optional<std::string>(const MenuBarItem&)> systemItemID;
    };

    // The messaging timeout of every element read, in seconds.
    static constexpr float kElementTimeout = 0.5f;
    // The drawn reads' timeout, in seconds.
    static constexpr float kDrawnReadTimeout = 0.2f;
    static constexpr Duration kPoll = milliseconds(30);
    static constexpr Duration kSettledWithin = milliseconds(1500);
    static constexpr Duration kAgreeWithin = milliseconds(400);
    static constexpr Duration kLandingDeadline = std::chrono::seconds(1);
    static constexpr Duration kClickAimWithin = milliseconds(400);
    static constexpr Duration kStableClickWithin = milliseconds(400);
    static constexpr Duration kWatchAtLeast = milliseconds(1500);
    static constexpr Duration kWatchAfterOthers = std::chrono::seconds(1);
    // Two frames closer than this on every compared edge are the same.
    static constexpr double kNearlyEqual = 0.5;
    // The queue the Accessibility reads run on.
    static constexpr const char* kReadQueue = "com.velmorn.ombrix.opener-reads";

    OpenerReads(Services services, ScreenGeometry geometry);
    OpenerReads(const OpenerReads&) = delete;
    OpenerReads& operator=(const OpenerReads&) = delete;
    OpenerReads(OpenerReads&&) = delete;
    OpenerReads& operator=(OpenerReads&&) = delete;

    // Which of an app's status item children is the item, given each child's "AXIdentifier" when it
    // reads as a string (none when unreadable, absent or of another kind). Pure.
    static std::optional<size_t> matchingChild(const std::vector<std::optional<std::string>>& identifiers,
                                               const std::optional<std::string>& axIdentifier, int64_t index,
                                               bool isSystemItem);
    // Which children count as the item itself when its app's other items are read. Pure.
    static std::vector<bool> selfChildren(const std::vector<std::optional<std::string>>& identifiers,
                                          const std::optional<std::string>& axIdentifier, int64_t index,
                                          bool isSystemItem);

    // ---- Live item reads ----

    // The item's element, index, actions and frame now; none when no child matches.
    Task<std::optional<LiveItem>> liveItem(MenuBarItem item);
    // The readable frames of the app's other status items, in order.
    Task<std::vector<Rect>> otherItemFrames(MenuBarItem item);
    // The item's frame once it holds still with its centre in a menu bar strip; none after `within`.
    Task<std::optional<SettledFrame>> waitForSettledFrame(MenuBarItem item, Duration within);
    // `waitForSettledFrame` within 1.5 s, as found frames.
    Task<std::optional<FoundFrames>> settledFrames(MenuBarItem item);
    // The item's Accessibility frame once two polls in a row find it inside a drawn frame; none after
    // 400 ms.
    Task<std::optional<AgreeingFrame>> waitForAgreeingFrame(MenuBarItem item);

    // ---- Landing checks after a peek beside the chevron ----

    // A note for the press's log line: "" without a window id, else it says whether the item's frame
    // agreed with the landed window (or that the window is not in the bar) and how long after the
    // landing; none when cancelled. Never waits past one second after the landing.
    Task<std::optional<std::string>> landingNote(MenuBarItem item, PeekLanding landing);
    // The status window's frame once two polls in a row find it in a menu bar nearly unmoved.
    Task<std::optional<Rect>> waitForSteadyWindow(uint32_t windowID, Duration within);
    // Where to aim a click after a peek: the steady window the peek moved, else the item's settled frame.
    Task<std::optional<Rect>> clickFrame(std::optional<uint32_t> afterPeek, MenuBarItem item,
                                         std::string label);

    // ---- Drawn frames ----

    // Every icon the menu bar agent draws; none when the read fails.
    Task<std::optional<DrawnSnapshot>> drawnSnapshot();
    // The frames the menu bar agent draws for `pid`, in its order (possibly none); none when the read
    // fails.
    Task<std::optional<std::vector<Rect>>> drawnFrames(pid_t pid);
    // The item's app's drawn frames once there are any; none after `within`.
    Task<std::optional<FoundFrames>> waitUntilDrawn(MenuBarItem item, Duration within);
    // Watches the drawn icons until the item's app is drawn, for at least 1.5 s, and for 1 s after one of
    // `others` (hidden apps not drawn at the first good read) was drawn.
    Task<DrawingWatch> watchDrawing(MenuBarItem item, std::set<pid_t> others);
    // The one candidate on the pointer's display, else the one holding the item's live frame's centre.
    Task<std::optional<Rect>> frameToClick(std::vector<Rect> candidates, MenuBarItem item);
    // The frame to click once two polls choose frames with the same left edge and width; none after
    // 400 ms, or at once when nothing is drawn.
    Task<std::optional<Rect>> stableClickFrame(MenuBarItem item);
    // The wrapper of a system item in the menu bar agent with `agentPID`, nearest the pointer's display;
    // none when not found.
    Task<std::optional<DrawnItemsReader::PressTarget>> pressWrapper(std::string elementIdentifier,
                                                                    pid_t agentPID);

    // ---- Where things are on screen ----

    // The frame's centre lies in a menu bar strip and not in a camera housing's gap.
    bool isInReachableBar(const Rect& frame) const;
    // The strict bar test: a shown bar window of the window server lies at the point.
    Task<bool> isOnShownMenuBar(Point point);
    // The lenient one: the point lies on a status window, and on a shown bar window unless the window
    // server lists none.
    Task<bool> isOnWindowServerStatusWindow(Point point);
    // The frame of the display that holds the pointer; none when the pointer is on no display.
    std::optional<Rect> displayUnderPointer() const;
    // Every screen with its menu bar strip; none known gives none.
    std::vector<MenuPlacement::Display> displays() const;
    const ScreenGeometry& geometry() const { return geometry_; }
    bool isSystemItem(const MenuBarItem& item) const;

    // Every other read of the opener's (a signature check) runs on the same queue, one after another.
    SerialQueue& queue() { return queue_; }

private:
    // The item's live element read on the calling thread.
    static std::optional<LiveItem> readLiveItem(const std::shared_ptr<Accessibility>& accessibility,
                                                const MenuBarItem& item, bool isSystemItem);
    static std::vector<Rect> readOtherFrames(const std::shared_ptr<Accessibility>& accessibility,
                                             const MenuBarItem& item, bool isSystemItem);
    std::optional<StatusWindow> barWindow(uint32_t windowID) const;

    Services services_;
    ScreenGeometry geometry_;
    Logger log_;
    SerialQueue queue_;
};

// Two frames whose edges each differ by less than half a point.
bool framesNearlyEqual(const Rect& a, const Rect& b);
// One of an app's drawn frames: the only one; the one nearest `near` horizontally (the first on a tie);
// else the one at `index` from the left, the index clamped into range.
std::optional<Rect> chooseDrawnFrame(const std::vector<Rect>& frames, const std::optional<Rect>& near,
                                     int64_t index);

}  // namespace ombrix
