/*
 * Keeps the current menu bar snapshot up to date by scanning on start, launches, quits, wake, bar
 * change notifications and timed follow-ups, and feeds each published snapshot into the
 * known-owners store. requestScan runs at most one scan loop at a time. Requests arriving during a
 * scan fold into a dirty flag and reason list that the loop takes up after kFoldDelay.
 * scanGeneration_ is shared by every task: stop and each new loop bump it, and a task whose
 * generation no longer matches drops its result. An unstable reading is retried once, then
 * published with the previous drawn state kept until enough unstable scans in a row allow
 * publishing it as read.
 */
#include "catalog/menu_bar_catalog.h"

#include <algorithm>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "menubar/system_owner_bundle_ids.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// The lowercased path extension of the bundle at `path` ("" without one).
std::string bundleExtension(std::string path) {
    // Trailing slashes are stripped while keeping a lone "/". Example: "/Apps/Foo.appex/" gives
    // "appex", while a name like ".hidden" with its only dot first gives "".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return "";
    }
    return unicode::lowercased(name.substr(dot + 1));
}

// Bundles that are parts of other apps: their launches bring no icon of their own.
bool isAppPart(const RunningAppsMonitor::RunningApp& app) {
    // An app without a bundle URL is never treated as a part.
    if (!app.bundleURL) {
        return false;
    }
    const std::string extension = bundleExtension(*app.bundleURL);
    return extension == "appex" || extension == "xpc";
}

std::string launchFollowUpReason(double delay) {
    // Example: a delay of 2.5 gives "launch +2.5 s".
    return fmt::format("launch +{:.1f} s", delay);
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            text += separator;
        }
        text += parts[i];
    }
    return text;
}

}  // namespace

std::string MenuBarCatalog::rawValue(NotDrawnReason reason) {
    switch (reason) {
        case NotDrawnReason::notRunning:
            return "notRunning";
        case NotDrawnReason::outsideApplications:
            return "outsideApplications";
        case NotDrawnReason::notDrawn:
            return "notDrawn";
    }
    // Reached only for a value outside the three cases.
    return "notDrawn";
}

// The inverse of rawValue. Any string it does not produce gives nullopt.
std::optional<MenuBarCatalog::NotDrawnReason> MenuBarCatalog::notDrawnReason(const std::string& rawValue) {
    for (NotDrawnReason reason :
         {NotDrawnReason::notRunning, NotDrawnReason::outsideApplications, NotDrawnReason::notDrawn}) {
        if (MenuBarCatalog::rawValue(reason) == rawValue) {
            return reason;
        }
    }
    return std::nullopt;
}

std::shared_ptr<MenuBarCatalog> MenuBarCatalog::make(std::shared_ptr<RunningAppsMonitor> running,
                                                     std::shared_ptr<KnownOwnersStore> known,
                                                     OSVersionFlags flags, Services services) {
    OMBRIX_ASSERT_MAIN_THREAD();
    return std::shared_ptr<MenuBarCatalog>(
        new MenuBarCatalog(std::move(running), std::move(known), flags, std::move(services)));
}

MenuBarCatalog::MenuBarCatalog(std::shared_ptr<RunningAppsMonitor> running,
                               std::shared_ptr<KnownOwnersStore> known, OSVersionFlags flags,
                               Services services)
    : snapshot_(MenuBarSnapshot::empty()),
      running_(std::move(running)),
      known_(std::move(known)),
      flags_(flags),
      services_(std::move(services)),
      log_("com.velmorn.ombrix", "catalog") {}

MenuBarCatalog::~MenuBarCatalog() {
    // The three tasks hold only weak pointers, and cancelling them here stops further sleeps and
    // reads.
    for (std::optional<TaskHandle>* task : {&scanTask_, &followUpTask_, &installedAppsTask_}) {
        if (*task) {
            (*task)->cancel();
        }
    }
    if (changeObserver_) {
        changeObserver_->stop();
    }
}

Instant MenuBarCatalog::now() const {
    return Runtime::current().clock().now();
}

// ---- Starting and stopping ----

void MenuBarCatalog::start() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // A second start is ignored, so observers and tasks are installed once per start/stop pair.
    if (isStarted_) {
        return;
    }
    isStarted_ = true;
    std::weak_ptr<MenuBarCatalog> weak = weak_from_this();
    launchToken_ = running_->addLaunchObserver([weak](const RunningAppsMonitor::RunningApp& app) {
        if (auto self = weak.lock()) {
            self->handleLaunch(app);
        }
    });
    terminateToken_ = running_->addTerminateObserver([weak](const RunningAppsMonitor::RunningApp& app) {
        if (auto self = weak.lock()) {
            self->handleQuit(app);
        }
    });
    if (services_.makeChangeObserver) {
        // Change notifications ask for layout-only scans, which may skip reading when nothing
        // moved.
        changeObserver_ = services_.makeChangeObserver([weak] {
            if (auto self = weak.lock()) {
                self->requestScan("menu bar changed", true);
            }
        });
        if (changeObserver_) {
            changeObserver_->start();
        }
    }
    if (services_.workspace) {
        wakeToken_ = services_.workspace->observe(WorkspaceNotification::didWake,
                                                  [weak](WorkspaceNotification, RunningApplicationRef) {
                                                      if (auto self = weak.lock()) {
                                                          self->requestScan("wake", false);
                                                      }
                                                  });
    }
    // Runs alongside scans: it refreshes the index when there is one, notifies update observers,
    // then sleeps kInstalledAppsPeriod.
    installedAppsTask_ = spawn(installedAppsLoop(weak, services_.installedApps));
    requestScan("start", false);
}

void MenuBarCatalog::stop() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!isStarted_) {
        return;
    }
    isStarted_ = false;
    launchToken_.cancel();
    terminateToken_.cancel();
    if (changeObserver_) {
        changeObserver_->stop();
        changeObserver_.reset();
    }
    wakeToken_.cancel();
    for (std::optional<TaskHandle>* task : {&installedAppsTask_, &followUpTask_}) {
        if (*task) {
            (*task)->cancel();
            task->reset();
        }
    }
    followUps_.clear();
    // Bumping the generation makes the running loop and any reading still in flight drop out at
    // their next check.
    ++scanGeneration_;
    if (scanTask_) {
        scanTask_->cancel();
        scanTask_.reset();
    }
    setScanning(false);
    // The folded state goes back to its defaults: not dirty, and layout-only until a full request
    // arrives.
    isDirty_ = false;
    dirtyIsLayoutOnly_ = true;
    dirtyReasons_.clear();
    unstableScans_ = 0;
}

Task<void> MenuBarCatalog::installedAppsLoop(std::weak_ptr<MenuBarCatalog> weak,
                                             std::shared_ptr<InstalledAppsIndex> index) {
    while (true) {
        if (co_await isCancelled()) {
            co_return;
        }
        if (index) {
            co_await index->refresh();
        }
        {
            auto self = weak.lock();
            if (!self) {
                co_return;
            }
            self->updateObservers_.notify();
        }
        co_await sleepFor(kInstalledAppsPeriod);
    }
}

// ---- Launches and quits ----

void MenuBarCatalog::handleLaunch(const RunningAppsMonitor::RunningApp& app) {
    // Launch observers are told before the filter below, so they also see this process and app
    // parts.
    launchObservers_.notify(app);
    if (app.pid == services_.ownPID || isAppPart(app)) {
        return;
    }
    requestScan("launch", false);
    const Instant launchedAt = now();
    std::vector<FollowUp> followUps;
    // Besides the immediate scan, one follow-up is queued per entry of kLaunchFollowUpDelays,
    // timed from the launch.
    for (double delay : kLaunchFollowUpDelays) {
        followUps.push_back({launchedAt + seconds(delay), launchFollowUpReason(delay)});
    }
    addFollowUps(std::move(followUps));
}

void MenuBarCatalog::handleQuit(const RunningAppsMonitor::RunningApp& app) {
    terminateObservers_.notify(app);
    // The quitting pid is forgotten even when no scan follows.
    undrawnUnlistedPIDs_.modify([&](std::set<pid_t>& pids) { pids.erase(app.pid); });
    const auto& items = snapshot_.peek().items;
    const bool hadItem =
        std::any_of(items.begin(), items.end(), [&](const MenuBarItem& item) { return item.pid == app.pid; });
    // A quit rescans only when the current snapshot holds an item of that pid. Otherwise the apps
    // are only rebuilt.
    if (hadItem) {
        requestScan("quit", false);
    } else {
        rebuildApps();
    }
}

// ---- Scans ----

void MenuBarCatalog::setScanning(bool scanning) {
    isScanning_.setIfChanged(scanning);
}

void MenuBarCatalog::requestScan(const std::string& reason, bool layoutOnly) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // During a scan the request is folded. One full request makes the whole folded pass full.
    // Reasons past kMaxFoldedReasons are dropped, but they still mark the pass dirty. Example:
    // "launch" and then "menu bar changed" arriving during a scan give one full pass with the
    // reason "launch, menu bar changed".
    if (isScanning_.peek()) {
        isDirty_ = true;
        if (!layoutOnly) {
            dirtyIsLayoutOnly_ = false;
        }
        if (dirtyReasons_.size() < kMaxFoldedReasons) {
            dirtyReasons_.push_back(reason);
        }
        return;
    }
    // The new generation makes any older loop still sleeping stop at its next check.
    const int64_t generation = ++scanGeneration_;
    setScanning(true);
    scanTask_ = spawn(scanLoop(weak_from_this(), reason, layoutOnly, generation));
}

Task<void> MenuBarCatalog::scanLoop(std::weak_ptr<MenuBarCatalog> weak, std::string reason, bool layoutOnly,
                                    int64_t generation) {
    auto isCurrent = [&weak, generation] {
        auto self = weak.lock();
        return self && self->scanGeneration_ == generation;
    };
    while (isCurrent()) {
        bool reads = true;
        // A layout-only pass reads only when layoutMayHaveChanged does not rule it out.
        if (layoutOnly) {
            reads = co_await layoutMayHaveChanged(weak);
            if (!isCurrent()) {
                break;
            }
        }
        if (reads) {
            co_await scanOnce(weak, reason, generation);
        }
        {
            auto self = weak.lock();
            if (!self) {
                co_return;
            }
            // The loop ends when another generation took over or nothing was folded during the
            // pass.
            if (self->scanGeneration_ != generation || !self->isDirty_) {
                break;
            }
        }
        // A cancelled sleep counts as finished: the generation test decides.
        co_await sleepFor(kFoldDelay);
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        if (self->scanGeneration_ != generation) {
            break;
        }
        // The folded state is taken and reset before the next pass, so requests arriving during
        // that pass fold again.
        layoutOnly = self->dirtyIsLayoutOnly_;
        self->isDirty_ = false;
        self->dirtyIsLayoutOnly_ = true;
        reason = self->dirtyReasons_.empty() ? "dirty" : joined(self->dirtyReasons_, ", ");
        self->dirtyReasons_.clear();
    }
    auto self = weak.lock();
    // Only the current loop clears the scanning flag and its task. A stale loop leaves them to the
    // loop or the stop that replaced it.
    if (self && self->scanGeneration_ == generation) {
        self->setScanning(false);
        self->scanTask_.reset();
    }
}

Task<bool> MenuBarCatalog::layoutMayHaveChanged(std::weak_ptr<MenuBarCatalog> weak) {
    std::shared_ptr<Readings> readings;
    bool separator = true;
    {
        auto self = weak.lock();
        // A read is required when no scan has started yet, when the last one started
        // kLayoutCheckWindow or more ago, or when nothing stable was published for the mode in
        // use.
        if (!self || !self->lastScanStarted_ || self->now() - *self->lastScanStarted_ >= kLayoutCheckWindow) {
            co_return true;
        }
        separator = self->flags_.usesSeparatorMechanism();
        if (separator ? !self->publishedSignature_ : !self->publishedOwners_) {
            co_return true;
        }
        readings = self->services_.readings;
    }
    if (separator) {
        const std::vector<uint32_t> ids = co_await readings->statusWindowsInBar();
        auto self = weak.lock();
        // Separator mode compares status window ids with the published window signature. Otherwise
        // the drawn pids are compared with the published owners, and an unavailable pid list
        // forces a read.
        co_return !self || !self->publishedSignature_ || ids != *self->publishedSignature_;
    }
    const std::optional<std::vector<pid_t>> pids = co_await readings->drawnPIDs();
    auto self = weak.lock();
    co_return !self || !pids || !self->publishedOwners_ || *pids != *self->publishedOwners_;
}

Task<void> MenuBarCatalog::scanOnce(std::weak_ptr<MenuBarCatalog> weak, std::string reason,
                                    int64_t generation) {
    std::shared_ptr<Readings> readings;
    BarContext context;
    Instant started;
    {
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        started = self->now();
        // Recorded before reading, so layoutMayHaveChanged measures its window from the start of
        // this scan.
        self->lastScanStarted_ = started;
        readings = self->services_.readings;
        context = readings->barContext();
    }
    const MenuBarSnapshot first = co_await readings->read(context);
    {
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        if (first.isStable) {
            self->handleReading(first, generation, reason, started, false);
            co_return;
        }
    }
    // An unstable first reading gets one retry after kRetryDelay. The second reading is handled
    // whatever its stability.
    co_await sleepFor(kRetryDelay);
    {
        auto self = weak.lock();
        if (!self || self->scanGeneration_ != generation) {
            co_return;
        }
        // The bar context is read again because the bar may have changed during the wait.
        context = readings->barContext();
    }
    const MenuBarSnapshot second = co_await readings->read(context);
    if (auto self = weak.lock()) {
        self->handleReading(second, generation, reason, started, true);
    }
}

void MenuBarCatalog::handleReading(const MenuBarSnapshot& reading, int64_t generation,
                                   const std::string& reason, Instant started, bool isRetry) {
    // A reading from a replaced generation is dropped without publishing or counting.
    if (generation != scanGeneration_) {
        return;
    }
    if (reading.lacksAccessibility && services_.requestPermissionRead) {
        services_.requestPermissionRead();
    }
    // Logged only outside separator mode for a stable reading with drawn items that map to no app
    // item. Names are listed unless withholdsNotifiedApp says to give only the count.
    if (!flags_.usesSeparatorMechanism() && reading.isStable && !reading.unmappedDrawn.empty()) {
        if (services_.withholdsNotifiedApp && services_.withholdsNotifiedApp(reading)) {
            log_.notice("drawn wrappers without an app item on a stable layout: {}",
                        reading.unmappedDrawn.size());
        } else {
            std::vector<std::string> names;
            for (const DrawnItem& item : reading.unmappedDrawn) {
                names.push_back(item.bundleID ? *item.bundleID : fmt::format("pid {}", item.pid));
            }
            log_.notice("drawn wrappers without an app item on a stable layout: {}", joined(names, ", "));
        }
    }
    std::string suffix;
    if (reading.isStable) {
        unstableScans_ = 0;
        publish(reading);
    } else {
        ++unstableScans_;
        // Once kPublishAsReadAfter unstable scans have come in a row, a reading that has system
        // items is published unchanged. Otherwise the previous drawn state is carried over.
        if (!reading.systemItems.empty() && unstableScans_ >= kPublishAsReadAfter) {
            publish(reading);
            suffix = ", published as read";
        } else {
            publish(keptDrawnState(snapshot_.peek(), reading));
            suffix = ", drawn state kept";
            // Follow-ups stop once the counter reaches kPublishAsReadAfter. After that, an
            // unstable reading without system items waits for other triggers.
            if (unstableScans_ < kPublishAsReadAfter) {
                addFollowUps({{now() + kUnstableFollowUpDelay, "unstable"}});
            }
        }
    }
    // Counts every handled reading, stable or not.
    scanCount_.set(scanCount_.peek() + 1);
    // Measured from the start of scanOnce, so the retry sleep is included.
    const auto milliseconds = static_cast<int64_t>(toMilliseconds(now() - started));
    const std::string state =
        std::string(reading.isStable ? "stable" : "unstable") + (isRetry ? " after retry" : "") + suffix;
    log_.info("scan {} ({}): {} items in {} ms, {}, {} unresponsive", scanCount_.peek(), reason,
              reading.items.size(), milliseconds, state, reading.unresponsivePIDs.size());
}

// Items come from the reading, but each takes the drawn frame of the previous item with the same
// id description. Items new in the reading keep their own frame. The system items, unmapped drawn
// items and overflow button come from the reading only when it has system items. drawnStateReadAt
// keeps pointing at the last real read across a chain of kept snapshots.
MenuBarSnapshot MenuBarCatalog::keptDrawnState(const MenuBarSnapshot& previous,
                                               const MenuBarSnapshot& reading) {
    std::map<std::string, std::optional<Rect>> drawnFrames;
    for (const MenuBarItem& item : previous.items) {
        drawnFrames.emplace(item.id.description(), item.drawnFrame);
    }
    MenuBarSnapshot kept;
    kept.items = reading.items;
    for (MenuBarItem& item : kept.items) {
        if (auto found = drawnFrames.find(item.id.description()); found != drawnFrames.end()) {
            item.drawnFrame = found->second;
        }
    }
    std::stable_sort(kept.items.begin(), kept.items.end(), MenuBarItem::barOrder);
    const MenuBarSnapshot& drawnBase = reading.systemItems.empty() ? previous : reading;
    kept.systemItems = drawnBase.systemItems;
    kept.unmappedDrawn = drawnBase.unmappedDrawn;
    kept.hasOverflowButton = drawnBase.hasOverflowButton;
    kept.takenAt = reading.takenAt;
    kept.duration = reading.duration;
    kept.unresponsivePIDs = reading.unresponsivePIDs;
    kept.separatorLayout = reading.separatorLayout;
    kept.statusWindowIDs = reading.statusWindowIDs;
    kept.unitWindowIDs = reading.unitWindowIDs;
    kept.windowSignature = reading.windowSignature;
    kept.isStable = false;
    kept.lacksAccessibility = false;
    kept.drawnStateReadAt = previous.drawnStateReadAt ? previous.drawnStateReadAt : previous.takenAt;
    return kept;
}

void MenuBarCatalog::publish(const MenuBarSnapshot& snapshot) {
    snapshot_.set(snapshot);
    // Only a stable snapshot sets the values that layoutMayHaveChanged compares against. Clearing
    // them forces the next layout-only pass to read.
    if (snapshot.isStable) {
        publishedOwners_ = snapshot.drawnPlacements();
        publishedSignature_ = snapshot.windowSignature;
    } else {
        publishedOwners_.reset();
        publishedSignature_.reset();
    }
    // Taken before the merge so that the first fill of an empty store reports no new owners.
    const size_t knownBefore = known_->owners().size();
    std::vector<MenuBarItem> items;
    const bool mergesSystemOwners = !flags_.usesSeparatorMechanism();
    for (const MenuBarItem& item : snapshot.items) {
        if (item.pid == services_.ownPID) {
            continue;
        }
        // In separator mode, items whose lowercased bundle id is a system owner are kept out of
        // the store. An item without a bundle id is looked up as "".
        if (!mergesSystemOwners &&
            systemOwnerBundleIDs().contains(unicode::lowercased(item.owner.bundleID.value_or("")))) {
            continue;
        }
        items.push_back(item);
    }
    const std::vector<std::string> added = known_->merge(items, snapshot.takenAt);
    // rebuildApps runs after the merge, and update observers are notified last.
    rebuildApps();
    if (knownBefore > 0 && !added.empty()) {
        newOwnersObservers_.notify(added);
    }
    updateObservers_.notify();
}

Subscription MenuBarCatalog::addNewOwnersObserver(
    std::function<void(const std::vector<std::string>&)> observer, Executor executor) {
    return newOwnersObservers_.add(std::move(observer), std::move(executor));
}

Subscription MenuBarCatalog::addUpdateObserver(std::function<void()> observer, Executor executor) {
    return updateObservers_.add(std::move(observer), std::move(executor));
}

Subscription MenuBarCatalog::addLaunchObserver(RunningAppsMonitor::AppObserver observer, Executor executor) {
    return launchObservers_.add(std::move(observer), std::move(executor));
}

Subscription MenuBarCatalog::addTerminateObserver(RunningAppsMonitor::AppObserver observer,
                                                  Executor executor) {
    return terminateObservers_.add(std::move(observer), std::move(executor));
}

// ---- Follow-ups ----

void MenuBarCatalog::addFollowUps(std::vector<FollowUp> followUps) {
    // The stable sort keeps insertion order for equal deadlines. A single task sleeps until the
    // earliest deadline.
    followUps_.insert(followUps_.end(), followUps.begin(), followUps.end());
    std::stable_sort(followUps_.begin(), followUps_.end(),
                     [](const FollowUp& a, const FollowUp& b) { return a.deadline < b.deadline; });
    rescheduleFollowUps();
}

void MenuBarCatalog::rescheduleFollowUps() {
    // The timer is always replaced, so it tracks the front of the queue after each change.
    if (followUpTask_) {
        followUpTask_->cancel();
        followUpTask_.reset();
    }
    if (!followUps_.empty()) {
        followUpTask_ = spawn(followUpSleep(weak_from_this(), followUps_.front().deadline));
    }
}

Task<void> MenuBarCatalog::followUpSleep(std::weak_ptr<MenuBarCatalog> weak, Instant deadline) {
    // A sleep that reports false or a cancelled task fires nothing.
    if (!co_await sleepUntil(deadline) || co_await isCancelled()) {
        co_return;
    }
    if (auto self = weak.lock()) {
        self->fireFollowUps();
    }
}

void MenuBarCatalog::fireFollowUps() {
    // Every follow-up due within kFollowUpGrouping of now fires as one full scan. Example: three
    // due entries led by "launch +1.0 s" give the reason "launch +1.0 s and 2 more". An early wake
    // with none due just sleeps again.
    const Instant limit = now() + kFollowUpGrouping;
    size_t due = 0;
    while (due < followUps_.size() && followUps_[due].deadline <= limit) {
        ++due;
    }
    if (due == 0) {
        rescheduleFollowUps();
        return;
    }
    std::string reason = followUps_.front().reason;
    if (due > 1) {
        reason += fmt::format(" and {} more", due - 1);
    }
    followUps_.erase(followUps_.begin(), followUps_.begin() + static_cast<std::ptrdiff_t>(due));
    requestScan(reason, false);
    rescheduleFollowUps();
}

}  // namespace ombrix
