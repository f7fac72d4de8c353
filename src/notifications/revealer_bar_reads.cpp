/*
 * Implements the revealer's menu bar reads. Each public read gathers live values from the platform
 * services and passes them to a static rule (busyVerdict, barWindowHolds, screenContaining,
 * barRead, barWindows), and that rule makes the decision, so the rules can be run on plain values.
 * busyReason builds BusyInputs through gatherBusyInputs and barIsDrawnNow, then judges the
 * on-screen windows. readDrawn runs the agent walk on queue_ and turns its snapshot into a BarRead
 * for one display. readDrawnSettled repeats readDrawn through a weak pointer, so releasing the
 * object ends the loop.
 */
#include "notifications/revealer_bar_reads.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "menubar/drawn_items_reader.h"
#include "menubar/menu_session_monitor.h"
#include "menubar/screen_geometry.h"
#include "runtime/runtime.h"
#include "separator/moves/separator_policy.h"

namespace ombrix {

namespace {

// The rectangle grown by `dy` above and below.
Rect grownVertically(const Rect& rect, double dy) {
    // Keeps the centre fixed: minY moves up by dy and the height grows by 2*dy. With dy 1, a 24 pt
    // bar at y 0 becomes y -1 with height 26.
    return Rect(rect.minX(), rect.minY() - dy, rect.width(), rect.height() + 2 * dy);
}

// Closed on every edge, as a point on a window's border still lies on it.
bool holds(const Rect& rect, Point point) {
    return point.x >= rect.minX() && point.x <= rect.maxX() && point.y >= rect.minY() &&
           point.y <= rect.maxY();
}

// "(x, y, width, height)" with one decimal at least, as a rectangle describes itself.
std::string describe(const Rect& rect) {
    // fmt prints a whole double without a point (24.0 as "24"), so ".0" is appended. Texts that
    // already hold a point, an exponent, or the n of nan and inf are left as they are.
    const auto number = [](double value) {
        std::string text = fmt::format("{}", value);
        if (text.find_first_of(".eEn") == std::string::npos)
            text += ".0";
        return text;
    };
    return "(" + number(rect.minX()) + ", " + number(rect.minY()) + ", " + number(rect.width()) + ", " +
           number(rect.height()) + ")";
}

}  // namespace

std::string RevealerBarReads::currentScreenSignature() const {
    return screenSignature(services_.screens->screens());
}

std::string RevealerBarReads::screenSignature(const std::vector<ScreenInfo>& screens) {
    std::string signature;
    // Each screen adds its frame and its notch gap, or "-", with screens joined by "; ". For
    // example: "(0.0, 0.0, 1512.0, 982.0) (662.0, 950.0, 188.0, 32.0)".
    for (const ScreenInfo& screen : screens) {
        if (!signature.empty())
            signature += "; ";
        signature += describe(screen.frame) + " ";
        const std::optional<Rect>& left = screen.auxiliaryTopLeftArea;
        const std::optional<Rect>& right = screen.auxiliaryTopRightArea;
        std::optional<Rect> gap;
        // A gap needs both auxiliary areas present and non-empty. It spans the space between them,
        // in the screen's own unflipped frame, and is as tall as the tallest of the two areas and
        // the safe-area inset. In the example, 1512 − 662 − 662 gives a width of 188.
        if (left && right && !left->isEmpty() && !right->isEmpty()) {
            const double minX = screen.frame.minX() + left->width();
            const double maxX = screen.frame.maxX() - right->width();
            const double height = std::max({left->height(), right->height(), screen.safeAreaTopInset});
            // A gap under 1 pt wide or tall is written as "-".
            if (maxX - minX >= 1 && height >= 1)
                gap = Rect(minX, screen.frame.maxY() - height, maxX - minX, height);
        }
        signature += gap ? describe(*gap) : "-";
    }
    return signature;
}

// Copies only the six platform services; sessions, appItemPIDs, barContext and ownPID keep their
// values. Returning *this lets calls be chained.
RevealerBarReads::Services& RevealerBarReads::Services::readingFrom(const Platform& platform) {
    windowList = platform.windowList;
    accessibility = platform.accessibility;
    workspace = platform.workspace;
    screens = platform.screens;
    displays = platform.displays;
    statusBar = platform.statusBar;
    return *this;
}

RevealerBarReads::RevealerBarReads(Services services, OSVersionFlags flags)
    : services_(std::move(services)), flags_(flags), queue_(kQueueLabel) {}

std::vector<Rect> RevealerBarReads::screenFrames() const {
    const std::vector<ScreenInfo> screens = services_.screens->screens();
    // Every frame is flipped against the first screen's height, the origin of top-left
    // coordinates. With no screens the result is empty.
    const double firstHeight = screens.empty() ? 0 : screens.front().frame.height();
    std::vector<Rect> frames;
    frames.reserve(screens.size());
    for (const ScreenInfo& screen : screens)
        frames.push_back(flippedRect(screen.frame, firstHeight));
    return frames;
}

RevealerBarReads::BusyInputs RevealerBarReads::gatherBusyInputs() {
    BusyInputs inputs;
    const Instant now = Runtime::current().clock().now();
    if (services_.sessions) {
        // Only a foreign menu begun within kForeignMenuLookBack (60 s) is considered; its age
        // feeds busyVerdict's freshness test.
        const std::optional<Instant> began =
            services_.sessions->foreignMenuBegan(now - seconds(kForeignMenuLookBack));
        if (began)
            inputs.foreignMenuAge = toSeconds(now - *began);
    }
    if (services_.appItemPIDs)
        inputs.watched = services_.appItemPIDs();
    // The program's own pid is watched even when the catalog callback is absent.
    inputs.watched.insert(services_.ownPID);
    for (const RunningApplicationRef& app : services_.workspace->runningApplications()) {
        if (app->bundleIdentifier() == kControlCenterBundleID) {
            inputs.watched.insert(app->processIdentifier());
            break;
        }
    }
    inputs.screenFrames = screenFrames();
    // Prefers the chevron's height as the bar height and falls back to the status bar's thickness.
    const std::optional<Rect> chevron = services_.barContext ? services_.barContext().chevron : std::nullopt;
    inputs.barHeight = chevron ? chevron->height() : services_.statusBar->thickness();
    inputs.statusLevel = StatusWindow::level(*services_.windowList);
    return inputs;
}

Task<std::pair<std::optional<std::string>, std::set<uint32_t>>> RevealerBarReads::busyReason(Point barPoint) {
    BusyInputs inputs = gatherBusyInputs();
    // Filled here, from the showing's own point, rather than in gatherBusyInputs.
    inputs.barDrawn = barIsDrawnNow(barPoint);
    const std::vector<WindowRecord> windows = MenuSessionMonitor::onScreenWindows(*services_.windowList);
    std::set<uint32_t> ids;
    // Every on-screen window id is returned whatever the verdict, since it becomes the showing's
    // window baseline.
    for (const WindowRecord& window : windows)
        ids.insert(window.id);
    co_return std::make_pair(busyVerdict(inputs, windows), std::move(ids));
}

std::optional<std::string> RevealerBarReads::busyVerdict(const BusyInputs& inputs,
                                                         const std::vector<WindowRecord>& windows) {
    // First match wins: hidden bar, then an open foreign menu, then a popover.
    if (!inputs.barDrawn)
        return kBarHidden;
    if (inputs.foreignMenuAge) {
        const bool menuWindowShows = std::any_of(windows.begin(), windows.end(), [](const WindowRecord& w) {
            return w.layer == kMenuLayer && w.isVisible();
        });
        // Age 0.4 s with no menu window still gives kMenuOpen; age 5 s with none falls through to
        // the popover check.
        if (menuWindowShows || *inputs.foreignMenuAge < kFreshMenuBegin)
            return kMenuOpen;
    }
    for (const WindowRecord& window : windows) {
        // Only visible windows of watched processes, above layer 0, off the status item level and
        // not owned by the window server, can count as popovers.
        if (inputs.watched.count(window.ownerPID) == 0 || window.layer < 1 ||
            window.layer == inputs.statusLevel || window.isWindowServers() || !window.isVisible()) {
            continue;
        }
        if (SeparatorPolicy::hangsFromBar(window.bounds, inputs.screenFrames, inputs.barHeight))
            return kPopoverOpen;
    }
    return std::nullopt;
}

Task<bool> RevealerBarReads::barIsDrawn(Point point) {
    // Its body never suspends; it only wraps the synchronous test so callers can await it like the
    // other reads.
    co_return barIsDrawnNow(point);
}

bool RevealerBarReads::barIsDrawnNow(Point point) const {
    // With the separator mechanism, the status window found with the chevron answers directly. If
    // none is found, or without that mechanism, the window-server bar test decides.
    if (flags_.usesSeparatorMechanism()) {
        const std::optional<Rect> chevron =
            services_.barContext ? services_.barContext().chevron : std::nullopt;
        const std::vector<Rect> displays =
            ScreenGeometry(services_.displays, services_.screens, services_.statusBar).displayBounds();
        const std::optional<StatusWindow> window =
            StatusWindow::window(chevron, StatusWindow::all(*services_.windowList), displays);
        if (window)
            return window->isInMenuBar(displays);
    }
    return barWindowHolds(MenuSessionMonitor::onScreenWindows(*services_.windowList), point);
}

bool RevealerBarReads::barWindowHolds(const std::vector<WindowRecord>& windows, Point point) {
    return std::any_of(windows.begin(), windows.end(), [&](const WindowRecord& window) {
        // Growing by 1 pt keeps points on the bar's edge rows: for a bar spanning y 0 to 24, a
        // point at y 24.5 still holds.
        return window.layer == kMenuBarLayer && window.isWindowServers() && window.isVisible() &&
               holds(grownVertically(window.bounds, 1), point);
    });
}

Rect RevealerBarReads::display(const std::optional<Rect>& containing) const {
    if (containing) {
        // With no rectangle given, or a centre that lies on no screen, the main display's bounds
        // are used.
        if (std::optional<Rect> screen = screenContaining(services_.screens->screens(), *containing))
            return *screen;
    }
    return services_.displays->displayBounds(services_.displays->mainDisplayID());
}

std::optional<Rect> RevealerBarReads::screenContaining(const std::vector<ScreenInfo>& screens,
                                                       const Rect& rect) {
    if (screens.empty() || rect.isNull())
        return std::nullopt;
    // Both in top-left coordinates: comparing with the Cocoa frames would pick the wrong one of two
    // stacked screens.
    const double firstHeight = screens.front().frame.height();
    // Only the centre is tested, so a rectangle straddling two screens goes to the first screen,
    // in order, that holds its middle.
    const Point centre = rect.center();
    for (const ScreenInfo& screen : screens) {
        const Rect frame = flippedRect(screen.frame, firstHeight);
        if (frame.contains(centre))
            return frame;
    }
    return std::nullopt;
}

Task<std::optional<BarRead>> RevealerBarReads::readDrawn(Rect display, bool withDetails) {
    // The lambda captures the service pointers and the flag by value, not this, so the walk on
    // queue_ never touches the object.
    auto read = [accessibility = services_.accessibility, workspace = services_.workspace, withDetails] {
        return DrawnItemsReader::read(accessibility, *workspace, withDetails, kAgentTimeout);
    };
    const std::optional<DrawnSnapshot> snapshot = co_await queue_.run(std::move(read));
    // Only a failed walk gives none; a partial one still yields a read whose isComplete says so.
    if (!snapshot)
        co_return std::nullopt;
    co_return barRead(*snapshot, display, withDetails);
}

Task<std::optional<BarRead>> RevealerBarReads::readDrawnSettled(Rect display) {
    // Only a weak pointer is held across the pauses. If the object is released between tries, the
    // loop returns none instead of touching it.
    std::weak_ptr<RevealerBarReads> weak = weak_from_this();
    for (int attempt = 0; attempt < kSettledTries; ++attempt) {
        // Pauses 0.03 s before every try but the first, so three tries wait about 0.06 s in all.
        if (attempt > 0)
            (void)co_await sleepFor(seconds(kSettledPause));
        std::shared_ptr<RevealerBarReads> self = weak.lock();
        if (!self)
            co_return std::nullopt;
        std::optional<BarRead> read = co_await self->readDrawn(display, true);
        // Incomplete reads are retried and never returned; after kSettledTries misses the result
        // is none.
        if (read && read->isComplete)
            co_return read;
    }
    co_return std::nullopt;
}

BarRead RevealerBarReads::barRead(const DrawnSnapshot& snapshot, const Rect& display, bool withDetails) {
    BarRead read;
    bool anySystem = false;
    bool everySystemNamed = true;
    for (const DrawnItem& item : snapshot.items) {
        // An item is kept only by the display holding its frame's centre.
        if (!display.contains(item.frame.center()))
            continue;
        std::string base;
        if (item.isSystem) {
            anySystem = true;
            everySystemNamed = everySystemNamed && item.systemIdentifier.has_value();
            // Unidentified system items all share the base "system" and cannot be told apart, so
            // one of them clears namesItems.
            base = item.systemIdentifier.value_or("system");
        } else {
            base = item.bundleID ? *item.bundleID : BarRead::pidBase(item.pid);
        }
        read.items.push_back(BarRead::Item{item.pid, std::move(base), item.frame});
    }
    // A read with no system item on this display is never complete, whatever the snapshot says.
    read.isComplete = snapshot.isComplete && anySystem;
    read.hasOverflowButton = snapshot.hasOverflowButton;
    // A read without any system item keeps everySystemNamed true, so only withDetails decides.
    read.namesItems = withDetails && everySystemNamed;
    return read;
}

std::set<uint32_t> RevealerBarReads::barWindowIDs(const std::vector<Rect>& ownFrames,
                                                  const std::vector<Rect>& notches) const {
    const std::vector<Rect> displays =
        ScreenGeometry(services_.displays, services_.screens, services_.statusBar).displayBounds();
    return barWindows(StatusWindow::all(*services_.windowList), displays, ownFrames, notches);
}

std::set<uint32_t> RevealerBarReads::barWindows(const std::vector<StatusWindow>& windows,
                                                const std::vector<Rect>& displays,
                                                const std::vector<Rect>& ownFrames,
                                                const std::vector<Rect>& notches) {
    std::set<uint32_t> ids;
    for (const StatusWindow& window : windows) {
        const Rect& frame = window.frame;
        // Skips off-screen windows and any window under 1 pt or over 50 pt tall.
        if (!window.isOnScreen || frame.height() < 1 || frame.height() > 50)
            continue;
        // Uses the first display that overlaps the frame horizontally (strictly). The window's top
        // must then lie within 2 pt of that display's top: minY 1.5 on a display at 0 passes, 3
        // does not.
        const auto display = std::find_if(displays.begin(), displays.end(), [&](const Rect& d) {
            return frame.minX() < d.maxX() && d.minX() < frame.maxX();
        });
        if (display == displays.end() || std::abs(frame.minY() - display->minY()) > 2)
            continue;
        const bool overOwn = std::any_of(ownFrames.begin(), ownFrames.end(),
                                         [&](const Rect& own) { return own.intersects(frame); });
        // Windows that intersect any of the program's own frames, or whose middle is under a
        // notch, are left out.
        if (!overOwn && !isUnderNotch(frame, notches))
            ids.insert(window.id);
    }
    return ids;
}

}  // namespace ombrix
