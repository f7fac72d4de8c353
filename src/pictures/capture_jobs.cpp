// The parts of a capture job the coordinator computes anew for every job, and the waits before it.
#include <algorithm>
#include <functional>

#include "menubar/drawn_items_reader.h"
#include "menubar/status_window.h"
#include "pictures/capture_coordinator.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

// The bundle identifier matched against running apps to find the single process that owns the
// status windows when apps do not own their own.
constexpr const char* kControlCenter = "com.apple.controlcenter";
// Status windows are between these heights, in points, and their top lies this near a display's top.
constexpr double kMinWindowHeight = 1;
constexpr double kMaxWindowHeight = 50;
// With the slack, a display whose bounds start at y 0 accepts a window whose top is at y 1.5 but
// not one at y 3.
constexpr double kTopSlack = 2;

// The loop both waits share: readings every 120 ms while everything is there, every 50 ms while not,
// true at the second reading in a row that is complete and matches the one before.
template <class Reading>
Task<bool> settle(Duration limit, std::function<std::optional<Reading>()> read,
                  std::function<bool(const Reading&)> complete,
                  std::function<bool(const Reading&, const Reading&)> same) {
    // The deadline is fixed once, so time spent inside read() also counts against the limit; with
    // a limit of zero the wait reads once and returns false, because two readings are needed.
    const Instant deadline = Runtime::current().clock().now() + limit;
    std::optional<Reading> previous;
    while (true) {
        // Checked before every reading, so a cancelled task returns false without reading again.
        if (co_await isCancelled()) {
            co_return false;
        }
        std::optional<Reading> reading = read();
        // Any reading that is missing or incomplete uses the shorter absent interval and starts
        // the run of matching readings over.
        Duration interval = CaptureCoordinator::kAbsentInterval;
        if (reading && complete(*reading)) {
            // Complete A then complete A' with same(A, A') ends the wait at the second reading;
            // complete A, then incomplete, then complete A needs one more matching reading,
            // because the incomplete one cleared `previous`.
            if (previous && same(*previous, *reading)) {
                co_return true;
            }
            previous = std::move(reading);
            interval = CaptureCoordinator::kSettleInterval;
        } else {
            previous.reset();
        }
        const Instant next = Runtime::current().clock().now() + interval;
        // The wait gives up rather than sleep past the deadline, so it can return false up to one
        // interval before the limit runs out.
        if (next >= deadline) {
            co_return false;
        }
        (void)co_await sleepUntil(next);
    }
}

}  // namespace

std::optional<CaptureCoordinator::DisplayBar> CaptureCoordinator::displayBar(const ScreenInfo& screen,
                                                                             const ScreenGeometry& geometry,
                                                                             bool screensHaveSeparateSpaces) {
    // Only the screen at the global origin has a bar, unless screens have separate spaces, in
    // which case every screen does; screens without a screen number are skipped either way.
    const bool hasBar = (screen.frame.minX() == 0 && screen.frame.minY() == 0) || screensHaveSeparateSpaces;
    if (!hasBar || !screen.hasScreenNumber) {
        return std::nullopt;
    }
    const double height = geometry.menuBarHeight(screen);
    // The bar is the top strip of the screen in Cocoa coordinates, where y grows upward, converted
    // to AX afterwards; a 900 pt tall screen at the origin with a 24 pt bar gives y 876 before
    // conversion.
    const Rect cocoaBar(screen.frame.minX(), screen.frame.maxY() - height, screen.frame.size.width, height);
    DisplayBar bar{screen.displayID, geometry.toAX(cocoaBar), height, std::nullopt};
    if (std::optional<Rect> notch = ScreenGeometry::notchRect(screen)) {
        bar.notch = geometry.toAX(*notch);
    }
    return bar;
}

std::vector<CaptureCoordinator::DisplayBar> CaptureCoordinator::displayBars(const ScreenGeometry& geometry,
                                                                            const Screens& screens) {
    std::vector<DisplayBar> bars;
    const bool separate = screens.screensHaveSeparateSpaces();
    for (const ScreenInfo& screen : screens.screens()) {
        if (std::optional<DisplayBar> bar = displayBar(screen, geometry, separate)) {
            bars.push_back(*bar);
        }
    }
    return bars;
}

ItemLayoutMatching::WindowOwner CaptureCoordinator::statusWindowOwner(const OSVersionFlags& flags,
                                                                      const Workspace* workspace) {
    // Where apps own their status windows, the owner is each item's app; otherwise one process
    // owns them all, and it is none when there is no workspace or no running app carries that
    // bundle identifier.
    if (flags.appsOwnStatusWindows()) {
        return ItemLayoutMatching::WindowOwner::itemApp();
    }
    if (!workspace) {
        return ItemLayoutMatching::WindowOwner::process(std::nullopt);
    }
    for (const RunningApplicationRef& app : workspace->runningApplications()) {
        if (app && !app->isTerminated() && app->bundleIdentifier() == kControlCenter) {
            return ItemLayoutMatching::WindowOwner::process(app->processIdentifier());
        }
    }
    return ItemLayoutMatching::WindowOwner::process(std::nullopt);
}

std::set<pid_t> CaptureCoordinator::competitorPIDs(const ItemLayoutMatching::WindowOwner& owner,
                                                   const MenuBarSnapshot& snapshot, pid_t ownPID) {
    // When each item's app owns its windows, the result is empty.
    if (owner == ItemLayoutMatching::WindowOwner::itemApp()) {
        return {};
    }
    std::set<pid_t> pids;
    for (const MenuBarItem& item : snapshot.items) {
        pids.insert(item.pid);
    }
    // The set holds every process that owns an item, minus this program and the processes the
    // snapshot lists as unresponsive; duplicate pids collapse.
    pids.erase(ownPID);
    for (pid_t unresponsive : snapshot.unresponsivePIDs) {
        pids.erase(unresponsive);
    }
    return pids;
}

Task<bool> CaptureCoordinator::waitForStatusWindows(std::set<uint32_t> windowIDs, Duration limit,
                                                    std::shared_ptr<WindowList> windowList,
                                                    std::shared_ptr<Displays> displays) {
    std::vector<Rect> bounds;
    // The bounds are read once; if the display list cannot be read they are empty, no window
    // counts as in a bar, and a non-empty set of IDs never completes.
    for (DisplayID display : displays->activeDisplayList().value_or(std::vector<DisplayID>{})) {
        bounds.push_back(displays->displayBounds(display));
    }
    auto inBar = [bounds](const StatusWindow& window) {
        // A window is in a bar when it is on screen, its height lies within the bounds inclusive,
        // it overlaps a display horizontally and its top is within the slack of that display's
        // top.
        if (!window.isOnScreen || window.frame.size.height < kMinWindowHeight ||
            window.frame.size.height > kMaxWindowHeight) {
            return false;
        }
        return std::any_of(bounds.begin(), bounds.end(), [&](const Rect& display) {
            const bool overlaps =
                window.frame.minX() < display.maxX() && window.frame.maxX() > display.minX();
            return overlaps && std::abs(window.frame.minY() - display.minY()) <= kTopSlack;
        });
    };
    co_return co_await settle<std::vector<StatusWindow>>(
        limit, [windowList] { return std::optional(StatusWindow::all(*windowList)); },
        [windowIDs, inBar](const std::vector<StatusWindow>& windows) {
            // Complete only when every awaited ID is among the windows and in a bar; an empty ID
            // set is complete at once, so the wait can end at the second reading if the frames
            // match.
            return std::all_of(windowIDs.begin(), windowIDs.end(), [&](uint32_t id) {
                return std::any_of(windows.begin(), windows.end(),
                                   [&](const StatusWindow& w) { return w.id == id && inBar(w); });
            });
        },
        [](const std::vector<StatusWindow>& a, const std::vector<StatusWindow>& b) {
            return StatusWindow::sameFrames(a, b);
        });
}

Task<bool> CaptureCoordinator::waitForDrawnItems(std::set<pid_t> pids, Duration limit,
                                                 std::shared_ptr<Accessibility> accessibility,
                                                 std::shared_ptr<Workspace> workspace) {
    co_return co_await settle<std::vector<DrawnItem>>(
        limit,
        [accessibility, workspace]() -> std::optional<std::vector<DrawnItem>> {
            // A failed read gives none, which resets the run just like an incomplete reading.
            std::optional<DrawnSnapshot> read =
                DrawnItemsReader::read(accessibility, *workspace, false, DrawnItemsReader::kTimeout);
            return read ? std::optional(read->items) : std::nullopt;
        },
        [pids](const std::vector<DrawnItem>& items) {
            // Complete when each awaited process has at least one drawn item; how many items it
            // has is not checked.
            return std::all_of(pids.begin(), pids.end(), [&](pid_t pid) {
                return std::any_of(items.begin(), items.end(),
                                   [&](const DrawnItem& i) { return i.pid == pid; });
            });
        },
        [](const std::vector<DrawnItem>& a, const std::vector<DrawnItem>& b) {
            return DrawnItem::sameLayout(a, b);
        });
}

}  // namespace ombrix
