// RunningAppsMonitor: the main thread's table of running applications, and the record of which apps
// launched and which ended, one callback per process.
//
// Owner and thread. The application environment makes one and starts it before the catalog; it lives for
// the life of the process. Everything here runs on the main thread, except the reads of the running list,
// which run on the monitor's own queue and hand their result back to the main thread.
//
// Source. The monitor never reads the workspace's list itself: it reads the copy the running-applications
// list keeps behind its lock (`sourceOf`). The workspace is used only to hear that the list changed: its
// running-list observation and its did-launch and did-terminate notifications each ask for a read.
//
// Guarantees.
// - `apps` holds one record per process with a pid of 1 or more that the workspace does not report as
//   terminated; when a pid is listed twice the first record wins. It is the one observable property and
//   notifies its observers only when the table really changed (a changed name alone included).
// - Apps running at `start()` enter `apps` without a callback. After that, every read that differs from
//   the table stores it first, then tells the terminate observers of each record gone (or replaced: a
//   pid taken over by another process), then the launch observers of each new record, earliest launch
//   first, a record without a launch date before all others. A record whose name alone changed tells
//   neither.
// - At most one read is in flight and at most one more waits: any number of requests during a read
//   costs exactly one further read, started once the current one has been applied.
// - Observers are called on the executor they registered with (the main loop by default), after the
//   apply, in that order; each registration ends with its subscription. Handlers of the workspace hold
//   the monitor weakly and do nothing once it is gone.
//
// Never: stops observing (there is no stop), reads before `start()`, or tells an observer of a process
// that did not change.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/conflict_detector.h"
#include "menubar/os_version_flags.h"
#include "menubar/running_application_list.h"
#include "platform/workspace.h"
#include "runtime/clock.h"
#include "runtime/executor.h"
#include "runtime/handler_list.h"
#include "runtime/observation.h"
#include "runtime/serial_queue.h"
#include "runtime/subscription.h"
#include "runtime/task.h"

namespace ombrix {

class RunningAppsMonitor : public std::enable_shared_from_this<RunningAppsMonitor> {
public:
    // One running application as the main thread last read it.
    struct RunningApp {
        pid_t pid = 0;  // always 1 or more
        std::optional<std::string> bundleID;
        std::optional<std::string> name;       // the localized name
        std::optional<std::string> bundleURL;  // the bundle's path
        std::optional<Date> launchDate;

        bool operator==(const RunningApp&) const = default;
        // Whether both describe one process: the name may differ.
        bool isSameProcess(const RunningApp& other) const;
    };

    using Table = std::map<pid_t, RunningApp>;
    // The running applications' current copy, taken under the list's lock; callable on any thread.
    using Source = std::function<std::shared_ptr<const std::vector<RunningApplicationRef>>()>;

    // The program's own process, which the conflict detector leaves out.
    struct OwnProcess {
        pid_t pid = 0;
        std::optional<std::string> bundleID;
    };

    // Main thread, runtime installed.
    static std::shared_ptr<RunningAppsMonitor> make(std::shared_ptr<Workspace> workspace, Source source,
                                                    OwnProcess own, OSVersionFlags flags);
    // The source that reads `list`'s copy.
    static Source sourceOf(std::shared_ptr<RunningApplicationList> list);

    RunningAppsMonitor(const RunningAppsMonitor&) = delete;
    RunningAppsMonitor& operator=(const RunningAppsMonitor&) = delete;

    // Reads once, at once, and starts observing; a second call does nothing.
    void start();

    // The current table; registers the read for observation.
    const Table& apps() const { return apps_.get(); }
    // The lowest pid of the running apps whose bundle identifier equals `bundleID` ignoring case (an app
    // without one compares as ""); none when nothing matches.
    std::optional<pid_t> pid(const std::string& bundleID) const;
    // The same for every running app at once, by lower-cased bundle identifier: one pass, for callers
    // that look up many identifiers.
    std::map<std::string, pid_t> lowestPIDs() const;
    // The bundle identifiers of the running apps that have one, exact case.
    std::set<std::string> runningBundleIDs() const;
    // The other menu bar managers among the running apps, as the conflict detector finds them.
    std::vector<ConflictDetector::Conflict> conflicts() const;

    // Observers of launches and terminations; see the guarantees above.
    using AppObserver = std::function<void(const RunningApp&)>;
    [[nodiscard]] Subscription addLaunchObserver(AppObserver observer,
                                                 Executor executor = Executor::mainLoop());
    [[nodiscard]] Subscription addTerminateObserver(AppObserver observer,
                                                    Executor executor = Executor::mainLoop());

    // One read of `applications`: terminated entries and pids below 1 dropped, the rest in list order.
    // Any thread.
    static std::vector<RunningApp> readRunningApps(const std::vector<RunningApplicationRef>& applications);

private:
    RunningAppsMonitor(std::shared_ptr<Workspace> workspace, Source source, OwnProcess own,
                       OSVersionFlags flags);

    void requestRead();
    void applyRead(const std::vector<RunningApp>& read);
    // Stores the table, notifying only when it differs.
    void setApps(Table table);
    static Table tableOf(const std::vector<RunningApp>& read);
    static Task<void> readOnce(std::shared_ptr<RunningAppsMonitor> self);

    std::shared_ptr<Workspace> workspace_;
    Source source_;
    OwnProcess own_;
    OSVersionFlags flags_;
    SerialQueue queue_;

    Observable<Table> apps_;
    HandlerList<void(const RunningApp&)> launchObservers_;
    HandlerList<void(const RunningApp&)> terminateObservers_;
    Subscription observation_;
    std::vector<Subscription> tokens_;
    bool isStarted_ = false;
    bool isReading_ = false;
    bool readsAgain_ = false;
};

}  // namespace ombrix

template <>
struct std::hash<ombrix::RunningAppsMonitor::RunningApp> {
    std::size_t operator()(const ombrix::RunningAppsMonitor::RunningApp& app) const noexcept;
};
