// The monitor's window rules and queries: every query reads the window list once, on the monitor's
// queue, and comes back with a copy of its answer.
#include <algorithm>

#include "menubar/menu_session_monitor.h"
#include "menubar/program_context.h"
#include "runtime/main_thread.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// The pop-up menu level: a window at it or above is raised.
constexpr int kRaisedLayer = WindowCriteria::kPopUpMenuLayer;

}  // namespace

// Each call builds a fresh AnsweringApps from the workspace, code signatures and program, and each
// forwarder below builds its own.
AnsweringApps MenuSessionMonitor::answeringApps() const {
    return AnsweringApps(windows_.workspace, windows_.codeSignatures, windows_.program);
}

std::vector<RunningApplicationRef> MenuSessionMonitor::runningAnsweringApps(
    const AnsweringApps::Rows& answering) const {
    return answeringApps().runningAnsweringApps(answering);
}

AnsweringBaseline MenuSessionMonitor::answeringBaseline(const AnsweringApps::Rows& answering) const {
    return answeringApps().answeringBaseline(answering);
}

std::vector<CuratedOwners::AnsweringProcess> MenuSessionMonitor::answeringProcesses(
    const AnsweringApps::Rows& answering) const {
    return answeringApps().answeringProcesses(answering);
}

bool MenuSessionMonitor::isTrustedAnsweringApp(const RunningApplication& app,
                                               const AnsweringApps::Rows& answering) const {
    return answeringApps().isTrustedAnsweringApp(app, answering);
}

// Main thread only. A bundle ID is lowercased and kept as a prefix rule, an empty ID or path
// counts as absent, and the Control Center and System UI Server rules apply only when the flags
// report special menu owners.
WindowCriteria MenuSessionMonitor::windowCriteria(pid_t pid, const std::optional<std::string>& bundleID,
                                                  const std::optional<std::string>& bundlePath,
                                                  std::set<uint32_t> baseline, bool includesNormalWindows,
                                                  std::vector<CuratedOwners::AnsweringApp> answering,
                                                  std::set<pid_t> alsoOwners, bool anyPopUpWindow) const {
    OMBRIX_ASSERT_MAIN_THREAD();
    WindowCriteria rules;
    rules.appPID = pid;
    // An empty bundle ID becomes nullopt, so no prefix rule is set and neither special owner
    // applies.
    const std::optional<std::string> lowered =
        bundleID && !bundleID->empty() ? std::optional(unicode::lowercased(*bundleID)) : std::nullopt;
    rules.bundleIDPrefix = lowered;
    if (bundlePath && !bundlePath->empty()) {
        rules.bundlePath = WindowCriteria::trimmedPath(*bundlePath);
    }
    rules.baseline = std::move(baseline);
    // Without geometry barStrips keeps its default, and without a window list so does
    // statusWindowLevel.
    if (windows_.geometry) {
        rules.barStrips = barStrips(*windows_.geometry);
    }
    rules.ownPID = windows_.ownPID;
    rules.includesNormalWindows = includesNormalWindows;
    const bool onSpecialMajor = windows_.flags.hasSpecialMenuOwners();
    // These two fields are what waitForOpen reads when it chooses kBeginGraceElsewhere.
    if (onSpecialMajor && lowered) {
        rules.appOwnsStatusWindows = *lowered == kControlCenter;
        if (*lowered == kSystemUIServer) {
            rules.alsoOpensIn = {kNotificationCenterUI};
        }
    }
    rules.answering = std::move(answering);
    rules.alsoOwners = std::move(alsoOwners);
    rules.anyPopUpWindow = anyPopUpWindow;
    if (windows_.windowList) {
        rules.statusWindowLevel = windows_.windowList->windowLevel(WindowLevelKey::status);
    }
    return rules;
}

// The result is always a subset of among; an empty among returns at once without reading the
// windows.
std::set<uint32_t> MenuSessionMonitor::visibleWindowIDs(const std::vector<WindowRecord>& windows,
                                                        const std::set<uint32_t>& among) {
    std::set<uint32_t> ids;
    if (among.empty()) {
        return ids;
    }
    for (const WindowRecord& window : windows) {
        if (among.contains(window.id) && window.isVisible()) {
            ids.insert(window.id);
        }
    }
    return ids;
}

// Only a strictly larger area replaces the pick, so the first of equal-area windows wins; no
// visible window in of gives nullopt.
std::optional<Rect> MenuSessionMonitor::largestVisibleFrame(const std::vector<WindowRecord>& windows,
                                                            const std::set<uint32_t>& of) {
    std::optional<Rect> largest;
    for (const WindowRecord& window : windows) {
        if (!of.contains(window.id) || !window.isVisible()) {
            continue;
        }
        const double area = window.bounds.width() * window.bounds.height();
        if (!largest || area > largest->width() * largest->height()) {
            largest = window.bounds;
        }
    }
    return largest;
}

// Loose mode accepts any visible window of pid at or above the pop-up menu layer. Strict mode also
// drops the dragging layer and needs the height above kStrictMoreThanHeight and the width and
// height at least their minimums.
bool MenuSessionMonitor::hasRaisedWindow(const std::vector<WindowRecord>& windows, pid_t pid, bool strict) {
    return std::any_of(windows.begin(), windows.end(), [&](const WindowRecord& w) {
        if (w.ownerPID != pid || w.layer < kRaisedLayer || !w.isVisible()) {
            return false;
        }
        if (!strict) {
            return true;
        }
        const Rect& b = w.bounds;
        return w.layer != WindowCriteria::kDraggingLayer && b.height() > kStrictMoreThanHeight &&
               b.width() >= kStrictMinimumWidth && b.height() >= kStrictMinimumHeight;
    });
}

// Every window in the on-screen list counts, visible or not.
Task<std::set<uint32_t>> MenuSessionMonitor::onScreenWindowIDs() {
    const std::shared_ptr<MenuSessionMonitor> keep = shared_from_this();
    co_return co_await queue_.run([windowList = windows_.windowList] {
        std::set<uint32_t> ids;
        for (const WindowRecord& window : WindowRecord::onScreen(*windowList)) {
            ids.insert(window.id);
        }
        return ids;
    });
}

// The rules take an empty baseline, include normal windows, and use the curated answering rows
// when the bundle ID has an entry; only windows with both sides at least kLargeSide can match. The
// rules and AnsweringApps are moved or built into the closure, so it holds its own copies.
Task<std::set<uint32_t>> MenuSessionMonitor::appWindowIDs(pid_t pid, std::optional<std::string> bundleID,
                                                          std::optional<std::string> bundlePath) {
    const std::shared_ptr<MenuSessionMonitor> keep = shared_from_this();
    std::optional<CuratedOwners::Entry> entry = CuratedOwners::entry(bundleID);
    WindowCriteria rules = windowCriteria(pid, bundleID, bundlePath, {}, true,
                                          entry ? entry->answeringApps : AnsweringApps::Rows{}, {}, false);
    co_return co_await queue_.run(
        [rules = std::move(rules), apps = answeringApps(), windowList = windows_.windowList] {
            std::set<uint32_t> ids;
            for (const WindowRecord& window : WindowRecord::onScreen(*windowList)) {
                if (window.bounds.width() >= WindowCriteria::kLargeSide &&
                    window.bounds.height() >= WindowCriteria::kLargeSide && rules.matches(window, apps)) {
                    ids.insert(window.id);
                }
            }
            return ids;
        });
}

// Runs the list-based overload on the queue against a fresh on-screen read; among is moved into
// the closure.
Task<std::set<uint32_t>> MenuSessionMonitor::visibleWindowIDs(std::set<uint32_t> among) {
    const std::shared_ptr<MenuSessionMonitor> keep = shared_from_this();
    co_return co_await queue_.run([among = std::move(among), windowList = windows_.windowList] {
        return visibleWindowIDs(WindowRecord::onScreen(*windowList), among);
    });
}

// One fresh read on the queue, then the list-based largest visible frame.
Task<std::optional<Rect>> MenuSessionMonitor::largestVisibleFrame(std::set<uint32_t> of) {
    const std::shared_ptr<MenuSessionMonitor> keep = shared_from_this();
    co_return co_await queue_.run([of = std::move(of), windowList = windows_.windowList] {
        return largestVisibleFrame(WindowRecord::onScreen(*windowList), of);
    });
}

// One fresh read on the queue, then the list-based check with the same pid and strictness.
Task<bool> MenuSessionMonitor::hasRaisedWindow(pid_t pid, bool strict) {
    const std::shared_ptr<MenuSessionMonitor> keep = shared_from_this();
    co_return co_await queue_.run([pid, strict, windowList = windows_.windowList] {
        return hasRaisedWindow(WindowRecord::onScreen(*windowList), pid, strict);
    });
}

}  // namespace ombrix
