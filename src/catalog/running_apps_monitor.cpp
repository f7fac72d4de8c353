/*
 * Keeps a pid-keyed table of the running applications and turns the differences between successive
 * reads into termination and launch notifications. start reads the list once synchronously,
 * without notifying, then subscribes to the running list's change and to launch and termination
 * notifications, each of which only asks for a read. requestRead lets one readOnce run at a time
 * on a private queue and folds any requests that arrive meanwhile into a single later read.
 * applyRead diffs the fresh table against the current one and notifies terminations before
 * launches, and the queries read whatever table was last applied.
 */
#include "catalog/running_apps_monitor.h"

#include <algorithm>

#include "runtime/main_loop.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"
#include "runtime/value_hash.h"

namespace ombrix {

namespace {

// The queue the reads of the running list run on, away from the main thread.
constexpr const char* kReadQueueLabel = "com.velmorn.ombrix.running-apps";

}  // namespace

// The name is left out: a record counts as a new process only when its pid, bundle identifier,
// bundle path or launch date differs, so a reused pid with a new launch date is a different
// process.
bool RunningAppsMonitor::RunningApp::isSameProcess(const RunningApp& other) const {
    return pid == other.pid && bundleID == other.bundleID && bundleURL == other.bundleURL &&
           launchDate == other.launchDate;
}

std::shared_ptr<RunningAppsMonitor> RunningAppsMonitor::make(std::shared_ptr<Workspace> workspace,
                                                             Source source, OwnProcess own,
                                                             OSVersionFlags flags) {
    return std::shared_ptr<RunningAppsMonitor>(
        new RunningAppsMonitor(std::move(workspace), std::move(source), std::move(own), flags));
}

RunningAppsMonitor::Source RunningAppsMonitor::sourceOf(std::shared_ptr<RunningApplicationList> list) {
    // The source keeps the list alive for as long as the source itself lives.
    return [list = std::move(list)] { return list->apps(); };
}

RunningAppsMonitor::RunningAppsMonitor(std::shared_ptr<Workspace> workspace, Source source, OwnProcess own,
                                       OSVersionFlags flags)
    : workspace_(std::move(workspace)),
      source_(std::move(source)),
      own_(std::move(own)),
      flags_(flags),
      queue_(kReadQueueLabel) {}

std::vector<RunningAppsMonitor::RunningApp> RunningAppsMonitor::readRunningApps(
    const std::vector<RunningApplicationRef>& applications) {
    std::vector<RunningApp> read;
    read.reserve(applications.size());
    for (const RunningApplicationRef& application : applications) {
        // Null handles, terminated applications and pids below 1 are skipped, so the table holds
        // live processes only.
        if (!application || application->isTerminated() || application->processIdentifier() < 1) {
            continue;
        }
        read.push_back(RunningApp{application->processIdentifier(), application->bundleIdentifier(),
                                  application->localizedName(), application->bundlePath(),
                                  application->launchDate()});
    }
    return read;
}

RunningAppsMonitor::Table RunningAppsMonitor::tableOf(const std::vector<RunningApp>& read) {
    Table table;
    for (const RunningApp& app : read) {
        table.emplace(app.pid, app);  // the first record of a pid wins
    }
    return table;
}

void RunningAppsMonitor::setApps(Table table) {
    // An equal table is not assigned, so the table's observers hear only of real changes.
    if (table == apps_.peek()) {
        return;
    }
    apps_.set(std::move(table));
}

void RunningAppsMonitor::start() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (isStarted_) {
        return;
    }
    isStarted_ = true;
    // The first table is set directly rather than through applyRead, so apps already running at
    // start raise no launch notifications.
    setApps(tableOf(readRunningApps(*source_())));

    std::weak_ptr<RunningAppsMonitor> weak = weak_from_this();
    // The running list's change may be reported on any thread: the read is asked for on the main thread.
    // A change already delivered through the main loop asks at once, so that changes that arrive during
    // a read all fold into the one read after it.
    observation_ = workspace_->observeRunningApplications([weak] {
        auto ask = [weak] {
            if (auto self = weak.lock()) {
                self->requestRead();
            }
        };
        if (isMainThread()) {
            ask();
        } else {
            Runtime::current().mainLoop().post(ask);
        }
    });
    for (WorkspaceNotification notification :
         {WorkspaceNotification::didLaunchApplication, WorkspaceNotification::didTerminateApplication}) {
        tokens_.push_back(
            workspace_->observe(notification, [weak](WorkspaceNotification, RunningApplicationRef) {
                if (auto self = weak.lock()) {
                    self->requestRead();
                }
            }));
    }
}

void RunningAppsMonitor::requestRead() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Requests that come before start are dropped.
    if (!isStarted_) {
        return;
    }
    // Any number of requests during a read set the same flag, so together they cause exactly one
    // more read.
    if (isReading_) {
        readsAgain_ = true;
        return;
    }
    isReading_ = true;
    // The task holds the monitor strongly, so it lives until the read in flight is applied.
    spawn(readOnce(shared_from_this()));
}

Task<void> RunningAppsMonitor::readOnce(std::shared_ptr<RunningAppsMonitor> self) {
    // The job is a named local: a lambda made inside the co_await expression would be a temporary
    // that the compiler may destroy twice.
    auto job = [source = self->source_] { return readRunningApps(*source()); };
    std::vector<RunningApp> read = co_await self->queue_.run(std::move(job));
    // isReading_ is cleared before the follow-up request, otherwise that request would fold into
    // the finished read and be lost.
    self->isReading_ = false;
    self->applyRead(read);
    if (self->readsAgain_) {
        self->readsAgain_ = false;
        self->requestRead();
    }
}

void RunningAppsMonitor::applyRead(const std::vector<RunningApp>& read) {
    if (!isStarted_) {
        return;
    }
    Table fresh = tableOf(read);
    const Table& current = apps_.peek();
    std::vector<RunningApp> terminated;
    std::vector<RunningApp> launched;
    // With current {100: A, 200: B} and fresh {200: B with a new launch date, 300: C}, A and the
    // old B are terminated, and the new B and C are launched.
    for (const auto& [pid, old] : current) {
        auto found = fresh.find(pid);
        if (found == fresh.end()) {
            terminated.push_back(old);
        } else if (!found->second.isSameProcess(old)) {
            terminated.push_back(old);
            launched.push_back(found->second);
        }
    }
    for (const auto& [pid, app] : fresh) {
        if (!current.contains(pid)) {
            launched.push_back(app);
        }
    }
    // Both lists can be empty while the tables differ, as when only a name changed; the table is
    // then updated without any notification.
    if (terminated.empty() && launched.empty() && fresh == current) {
        return;
    }
    setApps(std::move(fresh));
    // Terminations are told first, so a reused pid's old process is reported gone before its new
    // one arrives.
    for (const RunningApp& app : terminated) {
        terminateObservers_.notify(app);
    }
    // A record without a launch date counts as launched at the earliest possible moment.
    std::stable_sort(launched.begin(), launched.end(), [](const RunningApp& a, const RunningApp& b) {
        // Undated records sort before dated ones and compare equal to each other; stable_sort
        // keeps their pid order.
        if (!a.launchDate || !b.launchDate) {
            return !a.launchDate && b.launchDate;
        }
        return *a.launchDate < *b.launchDate;
    });
    for (const RunningApp& app : launched) {
        launchObservers_.notify(app);
    }
}

Subscription RunningAppsMonitor::addLaunchObserver(AppObserver observer, Executor executor) {
    return launchObservers_.add(std::move(observer), std::move(executor));
}

Subscription RunningAppsMonitor::addTerminateObserver(AppObserver observer, Executor executor) {
    return terminateObservers_.add(std::move(observer), std::move(executor));
}

// The match ignores letter case, and an app without a bundle identifier is compared as the empty
// string.
std::optional<pid_t> RunningAppsMonitor::pid(const std::string& bundleID) const {
    std::string wanted = unicode::lowercased(bundleID);
    for (const auto& [pid, app] : apps_.get()) {  // ascending pids: the first match is the lowest
        if (unicode::lowercased(app.bundleID.value_or("")) == wanted) {
            return pid;
        }
    }
    return std::nullopt;
}

std::map<std::string, pid_t> RunningAppsMonitor::lowestPIDs() const {
    std::map<std::string, pid_t> pids;
    for (const auto& [pid, app] : apps_.get()) {  // ascending pids: the first of a key is the lowest
        // emplace keeps the first pid of each key; apps without a bundle identifier all share the
        // empty-string key.
        pids.emplace(unicode::lowercased(app.bundleID.value_or("")), pid);
    }
    return pids;
}

std::set<std::string> RunningAppsMonitor::runningBundleIDs() const {
    std::set<std::string> ids;
    for (const auto& [pid, app] : apps_.get()) {
        if (app.bundleID) {
            ids.insert(*app.bundleID);
        }
    }
    return ids;
}

// Every running app becomes a candidate with its pid, bundle identifier and name (empty when
// missing). The program's own pid and bundle identifier and the below-27 flag go to the detector
// along with them.
std::vector<ConflictDetector::Conflict> RunningAppsMonitor::conflicts() const {
    std::vector<ConflictDetector::Candidate> candidates;
    for (const auto& [pid, app] : apps_.get()) {
        candidates.push_back(ConflictDetector::Candidate{pid, app.bundleID, app.name.value_or("")});
    }
    return ConflictDetector::conflicts(candidates, own_.pid, own_.bundleID, flags_.usesSeparatorMechanism());
}

}  // namespace ombrix

// The hash covers the pid, bundle identifier, name, path and launch date, the date taken as its
// count since the epoch.
std::size_t std::hash<ombrix::RunningAppsMonitor::RunningApp>::operator()(
    const ombrix::RunningAppsMonitor::RunningApp& app) const noexcept {
    std::optional<int64_t> launched;
    if (app.launchDate) {
        launched = app.launchDate->sinceEpoch.count();
    }
    return ombrix::ValueHash::all(app.pid, app.bundleID, app.name, app.bundleURL, launched);
}
