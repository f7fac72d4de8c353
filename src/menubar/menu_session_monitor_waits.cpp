// The monitor's two waits. Each poll reads the window list, matches it against the wait's rules, picks
// an answering process and counts the watched windows on the monitor's queue; the main thread then
// weighs that copy against the tracking record, which only it touches.
#include <algorithm>

#include "menubar/menu_session_monitor.h"
#include "runtime/runtime.h"

namespace ombrix {

// What one poll found off the main thread.
struct MenuSessionMonitor::Poll {
    std::vector<WindowRecord> matching;  // in list order
    std::optional<pid_t> answering;      // an answering app that launched or came to the front
    // Set when fewer of the closing IDs are visible than were passed in, so one of those windows
    // hiding or leaving the list is enough.
    bool closingShrank = false;
};

// Only a foreign begin strictly later than start counts: with start at 10.0, a begin recorded at
// 10.0, or none at all, gives no value.
std::optional<Instant> MenuSessionMonitor::beganAfter(Instant start) const {
    return lastForeignBegin_ && *lastForeignBegin_ > start ? lastForeignBegin_ : std::nullopt;
}

// If any matched window sits above the normal layer, only the raised windows are used and every
// normal-layer match is dropped. The frame comes from the largest-area candidate, with the first
// of equal areas kept, and openedAt falls back to now when no begin is given.
MenuSessionMonitor::Evidence MenuSessionMonitor::windowsEvidence(const std::vector<WindowRecord>& matching,
                                                                 std::optional<Instant> began) const {
    std::vector<WindowRecord> raised;
    std::copy_if(matching.begin(), matching.end(), std::back_inserter(raised),
                 [](const WindowRecord& w) { return w.layer > WindowCriteria::kNormalLayer; });
    const std::vector<WindowRecord>& candidates = raised.empty() ? matching : raised;
    Evidence evidence;
    double largestArea = 0;
    for (const WindowRecord& window : candidates) {
        evidence.windowIDs.insert(window.id);
        evidence.ownerPIDs.insert(window.ownerPID);
        const double area = window.bounds.width() * window.bounds.height();
        if (!evidence.frame || area > largestArea) {
            evidence.frame = window.bounds;
            largestArea = area;
        }
        evidence.hasAppWindow = evidence.hasAppWindow || !window.isWindowServers();
    }
    evidence.openedAt = began.value_or(Runtime::current().clock().now());
    evidence.openedByBegin = began.has_value();
    // True only when no raised window matched, so the evidence rests on normal-layer windows.
    evidence.isNormalWindow = raised.empty();
    return evidence;
}

// Each poll is weighed in a fixed order: matching windows win, then an answering process, then a
// closing window going away, then a foreign begin or the deadline. The first that holds ends the
// wait, and nullopt means cancellation, an unfinished sleep, or a deadline with nothing found.
Task<std::optional<MenuSessionMonitor::Evidence>> MenuSessionMonitor::waitForOpen(
    pid_t pid, std::optional<std::string> bundleID, std::optional<std::string> bundlePath,
    std::set<uint32_t> baseline, Duration within, bool includesNormalWindows, std::set<uint32_t> closing,
    std::set<pid_t> alsoOwners, bool anyPopUpWindow) {
    const std::shared_ptr<MenuSessionMonitor> keep = shared_from_this();
    const Instant start = Runtime::current().clock().now();
    const Instant deadline = start + within;
    AnsweringApps::Rows answering;
    if (includesNormalWindows) {
        if (std::optional<CuratedOwners::Entry> entry = CuratedOwners::entry(bundleID)) {
            answering = entry->answeringApps;
        }
    }
    const WindowCriteria rules =
        windowCriteria(pid, bundleID, bundlePath, std::move(baseline), includesNormalWindows, answering,
                       std::move(alsoOwners), anyPopUpWindow);
    const AnsweringApps apps = answeringApps();
    std::optional<AnsweringBaseline> answeringStart;
    // With no rows or a zero window there is no answering baseline, so neither the per-poll pick
    // nor the late check at the deadline runs.
    if (!answering.empty() && within != Duration::zero()) {
        answeringStart = apps.answeringBaseline(answering);
    }
    // Apps whose menus open in status windows they own, or in another process, get
    // kBeginGraceElsewhere as the time a seen begin waits for matching windows.
    const Duration grace =
        rules.appOwnsStatusWindows || !rules.alsoOpensIn.empty() ? kBeginGraceElsewhere : kBeginGrace;
    std::optional<Instant> began;
    if (co_await isCancelled()) {
        co_return std::nullopt;
    }
    while (true) {
        Poll poll = co_await queue_.run(
            [&rules, &apps, &answeringStart, &closing, &answering, windowList = windows_.windowList] {
                Poll found;
                const std::vector<WindowRecord> windows = WindowRecord::onScreen(*windowList);
                for (const WindowRecord& window : windows) {
                    if (rules.matches(window, apps)) {
                        found.matching.push_back(window);
                    }
                }
                if (answeringStart) {
                    found.answering = CuratedOwners::pickAnsweringProcess(
                        apps.answeringProcesses(answering), answeringStart->running, answeringStart->active);
                }
                if (!closing.empty()) {
                    found.closingShrank = visibleWindowIDs(windows, closing).size() < closing.size();
                }
                return found;
            });
        if (!poll.matching.empty()) {
            // A begin already latched is preferred; otherwise one recorded since start may still
            // date the windows.
            co_return windowsEvidence(poll.matching, began ? began : beganAfter(start));
        }
        // An answering process counts only while no foreign begin has been seen; once one has, the
        // wait looks only at windows, closing and the grace.
        if (poll.answering && !began && !beganAfter(start)) {
            Evidence answer;
            answer.ownerPIDs = {*poll.answering};
            answer.openedAt = Runtime::current().clock().now();
            answer.isNormalWindow = true;
            answer.hasAppWindow = true;
            answer.isAppAnswer = true;
            co_return answer;
        }
        if (poll.closingShrank) {
            Evidence closed;
            closed.openedAt = Runtime::current().clock().now();
            closed.isNormalWindow = true;
            closed.didClose = true;
            co_return closed;
        }
        const Instant polledAt = Runtime::current().clock().now();
        if (!began) {
            began = beganAfter(start);
        }
        if (!began) {
            // The deadline applies only while no begin has been seen; after one, the wait runs
            // until began plus grace whatever the deadline.
            if (polledAt >= deadline) {
                if (!answeringStart) {
                    co_return std::nullopt;
                }
                // At the deadline a last read collects the owners of large visible normal-layer
                // windows and hands them, with the starting active state, to
                // activeAnsweringProcess; no process gives nullopt.
                const std::optional<pid_t> late = co_await queue_.run(
                    [&apps, &answering, &answeringStart, windowList = windows_.windowList] {
                        std::set<pid_t> owners;
                        for (const WindowRecord& w : WindowRecord::onScreen(*windowList)) {
                            if (w.layer == WindowCriteria::kNormalLayer && w.isVisible() &&
                                w.bounds.width() >= WindowCriteria::kLargeSide &&
                                w.bounds.height() >= WindowCriteria::kLargeSide) {
                                owners.insert(w.ownerPID);
                            }
                        }
                        return CuratedOwners::activeAnsweringProcess(apps.answeringProcesses(answering),
                                                                     answeringStart->active, owners);
                    });
                if (!late) {
                    co_return std::nullopt;
                }
                Evidence answer;
                answer.ownerPIDs = {*late};
                answer.openedAt = Runtime::current().clock().now();
                answer.isNormalWindow = true;
                answer.hasAppWindow = true;
                answer.isAppAnswer = true;
                co_return answer;
            }
        } else if (polledAt >= *began + grace) {
            Evidence begin;
            begin.openedAt = *began;
            begin.openedByBegin = true;
            co_return begin;
        }
        // A sleep that does not complete, or a cancellation during it, ends the wait with nothing.
        const bool slept = co_await sleepFor(kOpenPoll);
        if (!slept || co_await isCancelled()) {
            co_return std::nullopt;
        }
    }
}

// True means closed; false means cancelled or past the deadline. Evidence from a begin, or with no
// window IDs such as closing evidence, ends when foreignMenuEnded reports it for openedAt;
// evidence with windows also ends once none of its IDs is visible.
Task<bool> MenuSessionMonitor::waitForClose(Evidence evidence, Duration within) {
    const std::shared_ptr<MenuSessionMonitor> keep = shared_from_this();
    const Instant deadline = Runtime::current().clock().now() + within;
    const bool beginLike = evidence.openedByBegin || evidence.windowIDs.empty();
    while (true) {
        if (co_await isCancelled()) {
            co_return false;
        }
        if (beginLike && foreignMenuEnded(evidence.openedAt)) {
            co_return true;
        }
        if (!evidence.windowIDs.empty()) {
            const std::set<uint32_t> visible = co_await visibleWindowIDs(evidence.windowIDs);
            if (visible.empty()) {
                co_return true;
            }
        }
        // The deadline is tested after both close checks, so a close seen on the last poll still
        // returns true; the sleep's result is ignored and cancellation is caught at the top of the
        // next round.
        if (Runtime::current().clock().now() >= deadline) {
            co_return false;
        }
        (void)co_await sleepFor(kClosePoll);
    }
}

}  // namespace ombrix
