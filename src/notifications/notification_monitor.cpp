/*
 * Watches the Dock tiles of a derived set of owners and turns their badge readings into per-owner
 * tracks, published states, a counter of new notifications and the chevron's presentation. `start`
 * registers the workspace and banner observers, runs the first derivation (`refreshWatched`) under
 * an observation that re-arms itself by generation, and spawns the poll loop. Each loop pass runs
 * `readDock`, which either walks the whole Dock (`applyWalk`) or re-reads the tiles the last walk
 * found; `applyReadings` then advances the tracks and publishes. Between passes,
 * `sleepUntilNextRead` parks a continuation in `wake_`, which `requestRead` or a generation-tagged
 * timer resumes. The coroutines hold only a weak pointer and drop any strong one across each queue
 * hop, so the monitor can be destroyed while they wait.
 */
#include "notifications/notification_monitor.h"

#include <algorithm>

#include "catalog/running_apps_monitor.h"
#include "menubar/curated_owners.h"
#include "menubar/session_activity.h"
#include "notifications/moment.h"
#include "notifications/system_process.h"
#include "notifications/watched_owners.h"
#include "platform/workspace.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// Every uptime used here comes from this one clock: track times, walk ages, the brief window and
// pending clears.
Moment momentNow() {
    return Moment::now(Runtime::current().clock());
}

// Lowercased id → id; of ids that differ only in letter case the first met keeps the key.
std::map<std::string, std::string> keyed(const std::set<std::string>& ids) {
    std::map<std::string, std::string> keys;
    for (const std::string& id : ids) {
        // `emplace` never overwrites, and a `std::set` iterates in byte order, so {"App.X",
        // "app.x"} gives "app.x" → "App.X", because uppercase letters sort first.
        keys.emplace(unicode::lowercased(id), id);
    }
    return keys;
}

// How long the badge shows after a new notification when it shows only briefly.
double briefWindow(const NotificationSettings& settings) {
    constexpr double kDefault = 5, kShort = 3, kShortBelow = 4, kLongest = 30;
    // For example: unset gives 5 s, 2 gives 3 s (below 4), 4 gives 4 s, and 45 is capped at 30 s.
    if (!settings.briefSeconds) {
        return kDefault;
    }
    if (*settings.briefSeconds < kShortBelow) {
        return kShort;
    }
    return std::min(static_cast<double>(*settings.briefSeconds), kLongest);
}

// The timer of a brief badge runs this much past its window, so the badge is surely over when it fires.
constexpr double kBriefMargin = 0.05;

}  // namespace

// Sets only the six platform services; preferences, the running-apps monitor and the closures keep
// whatever they held. Returns itself so the calls can be chained.
NotificationMonitor::Services& NotificationMonitor::Services::readingFrom(const Platform& platform) {
    accessibility = platform.accessibility;
    bundles = platform.bundles;
    fileSystem = platform.fileSystem;
    workspace = platform.workspace;
    displays = platform.displays;
    loginSession = platform.loginSession;
    return *this;
}

// Services stay empty, `flags_` is unset and `banners_` is null; `start`, `refreshWatched` and
// `updatePresentation` all return early on `isDetached_`.
NotificationMonitor::NotificationMonitor() : isDetached_(true) {}

// `banners_` is declared after `services_`, so it is built from the services already moved in.
NotificationMonitor::NotificationMonitor(Services services, OSVersionFlags flags)
    : services_(std::move(services)),
      flags_(flags),
      banners_(BannerWatcher::make({services_.accessibility, services_.workspace})) {}

// `banners_` is null for a detached monitor, hence the check. The cancel comes before the resume,
// so a resumed loop sees the cancellation or the expired pointer at the top of its next iteration.
NotificationMonitor::~NotificationMonitor() {
    if (banners_) {
        banners_->stop();
    }
    // The loop waits on a continuation only this monitor holds: woken, it finds the monitor gone and
    // ends, instead of waiting for good (a relaunch would leave one such task behind each time).
    pollTask_.cancel();
    resumeWake();
}

void NotificationMonitor::start() {
    // Runs once; a detached monitor never starts.
    if (isStarted_ || isDetached_) {
        return;
    }
    isStarted_ = true;
    // Every callback captures only this weak pointer. If the monitor is not owned by a
    // `shared_ptr`, the pointer is empty and every callback does nothing.
    std::weak_ptr<NotificationMonitor> weak = weak_from_this();
    auto onWake = [weak](WorkspaceNotification, const RunningApplicationRef&) {
        if (auto self = weak.lock()) {
            self->handleWake();
        }
    };
    Workspace& workspace = *services_.workspace;
    tokens_.push_back(workspace.observe(WorkspaceNotification::didWake, onWake));
    tokens_.push_back(workspace.observe(WorkspaceNotification::screensDidWake, onWake));
    // Activation only marks a walk as needed; the next pass, however it is woken, performs it.
    tokens_.push_back(workspace.observe(WorkspaceNotification::didActivateApplication,
                                        [weak](WorkspaceNotification, const RunningApplicationRef&) {
                                            if (auto self = weak.lock()) {
                                                self->needsWalk_ = true;
                                            }
                                        }));
    tokens_.push_back(workspace.observe(WorkspaceNotification::didChangeScreenParameters,
                                        [weak](WorkspaceNotification, const RunningApplicationRef&) {
                                            if (auto self = weak.lock()) {
                                                self->handleScreenParameters();
                                            }
                                        }));
    tokens_.push_back(banners_->addBannerObserver([weak] {
        if (auto self = weak.lock()) {
            self->handleBanner();
        }
    }));
    // The first arming uses the bumped generation, so a job posted by any earlier arming finds a
    // mismatch and does nothing.
    ++observationGeneration_;
    refreshWatched();
    armObservation(observationGeneration_);
    pollTask_ = spawn(pollLoop(weak));
}

// ---- watched owners

void NotificationMonitor::touchInputs() const {
    (void)services_.preferences->hiddenOwnerIDs();
    (void)services_.preferences->panelConfig();
    (void)services_.preferences->panelIconSource();
    (void)services_.hidingState();
    (void)services_.catalogApps();
    (void)services_.running->apps();
    (void)services_.isAccessibilityTrusted();
    (void)services_.isScreenCaptureGranted();
}

// Each arming tracks the inputs once. The change handler posts a job carrying this generation; the
// first such job to run moves the generation on, derives, and arms the next one. For example, at
// generation 3, a job carrying 3 derives and arms 4, and any other job still carrying 3 then
// returns without work.
void NotificationMonitor::armObservation(int64_t generation) {
    std::weak_ptr<NotificationMonitor> weak = weak_from_this();
    withObservationTracking([this] { touchInputs(); },
                            [weak, generation] {
                                // Several changes before the job runs give one derivation.
                                Runtime::current().mainLoop().post([weak, generation] {
                                    auto self = weak.lock();
                                    if (!self || self->observationGeneration_ != generation) {
                                        return;
                                    }
                                    self->observationGeneration_ = generation + 1;
                                    self->refreshWatched();
                                    self->armObservation(generation + 1);
                                });
                            });
}

// Reads the panel document again on each call, so the settings are never cached.
NotificationSettings NotificationMonitor::settingsInForce() const {
    return services_.preferences->panelConfig().inForce().notificationSettings();
}

std::map<std::string, AppOverride> NotificationMonitor::overridesInForce() const {
    return services_.preferences->panelConfig().inForce().appOverrides;
}

// Emptying `watched_` makes every owner new at the next derivation, so each one gets a fresh
// baseline track once trust returns. `updatePresentation` runs last, with `isWatching_` already
// false, so the chevron falls back to no badge.
void NotificationMonitor::clearForLostAccessibility() {
    // Published even when nothing was tracked: the Dock owners of an idle listing would stay otherwise.
    tracks_.clear();
    tiles_.clear();
    states_.setIfChanged({});
    dockOwners_.setIfChanged({});
    lastRise_.clear();
    watched_.clear();
    watchedByKey_.clear();
    counted_.clear();
    countedByKey_.clear();
    isWatching_ = false;
    banners_->stop();
    updatePresentation();
}

void NotificationMonitor::refreshWatched() {
    if (isDetached_) {
        return;
    }
    // Without Accessibility nothing is derived: everything is cleared and the function returns.
    if (!services_.isAccessibilityTrusted()) {
        clearForLostAccessibility();
        return;
    }
    const PanelConfig& configuration = services_.preferences->panelConfig().inForce();

    WatchedOwners::Inputs inputs;
    inputs.hiddenOwnerIDs = services_.preferences->hiddenOwnerIDs();
    inputs.isHidingActive = services_.hidingState().kind == HidingController::State::Kind::active;
    for (const MenuBarCatalog::CatalogApp& app : services_.catalogApps()) {
        inputs.catalogApps.push_back(WatchedOwners::CatalogApp{app.id, app.isRunning, app.identity.location,
                                                               static_cast<int>(app.drawnCount)});
    }
    inputs.settings = configuration.notificationSettings();
    inputs.appOverrides = configuration.appOverrides;
    inputs.panelIconSource = services_.preferences->panelIconSource();
    inputs.isScreenCaptureGranted = services_.isScreenCaptureGranted();
    // `flags_` is always set here, because only the detached constructor leaves it empty and a
    // detached monitor has already returned.
    const WatchedOwners derived = WatchedOwners::derive(inputs, *flags_);

    // The counted owners are replaced on every derivation, even when the watched set is unchanged.
    counted_ = derived.counted;
    countedByKey_ = derived.countedByKey;
    if (derived.watched != watched_) {
        const Moment now = momentNow();
        for (const std::string& id : derived.watched) {
            if (!watched_.contains(id)) {
                // A joining owner's first readings within `kBaselineSeconds` only learn what is
                // already there.
                tracks_[id] = BadgeTrack::starting(now.uptime, kBaselineSeconds);
            }
        }
        for (const std::string& id : watched_) {
            if (!derived.watched.contains(id)) {
                // A leaving owner loses its track, its tiles and its last rise.
                tracks_.erase(id);
                tiles_.erase(id);
                lastRise_.erase(id);
            }
        }
        watched_ = derived.watched;
        watchedByKey_ = keyed(watched_);
        needsWalk_ = true;
        publishStates();
    }

    // The first derivation compares against an empty set, so any running process counts as a
    // change and starts a walk.
    std::set<pid_t> runningPIDs;
    for (const auto& [pid, app] : services_.running->apps()) {
        runningPIDs.insert(pid);
    }
    if (runningPIDs != lastRunningPIDs_) {
        lastRunningPIDs_ = std::move(runningPIDs);
        needsWalk_ = true;
        // Owners that had no tile at the last clean walk may have one now, so they are looked for
        // again.
        absentAtLastWalk_.clear();
        scheduleRunningChange(weak_from_this());
    }

    const bool wasWatching = isWatching_;
    isWatching_ = derived.isWatching;
    // While watching, `states_` is filled by `publishStates`; otherwise it is emptied here.
    if (isWatching_) {
        banners_->start();
    } else {
        banners_->stop();
        states_.setIfChanged({});
    }
    updatePresentation();
    // Only the switch from idle to watching rebaselines and asks for an immediate pass.
    if (isWatching_ && !wasWatching) {
        needsRebaseline_ = true;
        needsWalk_ = true;
        requestRead();
    }
}

void NotificationMonitor::scheduleRunningChange(std::weak_ptr<NotificationMonitor> weak) {
    // The task's handle is not kept, so nothing cancels it; it holds only the weak pointer.
    spawn(runningChangeFollowUp(std::move(weak)));
}

Task<void> NotificationMonitor::runningChangeFollowUp(std::weak_ptr<NotificationMonitor> weak) {
    // Also when cancelled: the walk is wanted all the same.
    (void)co_await sleepFor(kRunningChangeDelay);
    if (auto self = weak.lock()) {
        self->needsWalk_ = true;
        self->requestRead();
    }
}

// ---- states and queries

void NotificationMonitor::publishStates() {
    // Only tracks that report a state appear. The map stays empty while not watching, even if
    // tracks exist.
    std::map<std::string, OwnerNotificationState> states;
    if (isWatching_) {
        for (const auto& [id, track] : tracks_) {
            if (std::optional<OwnerNotificationState> state = track.notificationState()) {
                states.emplace(id, *state);
            }
        }
    }
    states_.setIfChanged(std::move(states));
}

// The exact id is tried first, then the watched id with the same lowercase key. For example,
// asking for "app.x" finds the state stored under "App.X".
std::optional<OwnerNotificationState> NotificationMonitor::state(const std::string& ownerID) const {
    const auto& all = states_.get();
    if (auto it = all.find(ownerID); it != all.end()) {
        return it->second;
    }
    if (auto key = watchedByKey_.find(unicode::lowercased(ownerID)); key != watchedByKey_.end()) {
        if (auto it = all.find(key->second); it != all.end()) {
            return it->second;
        }
    }
    return std::nullopt;
}

// A detached monitor counts nothing. The lowercased id must be a counted key and must not appear
// among the owners with dots switched off.
bool NotificationMonitor::isCounted(const std::string& ownerID) const {
    if (isDetached_) {
        return false;
    }
    const std::string key = unicode::lowercased(ownerID);
    return countedByKey_.contains(key) && !ownersWithDotsOff(overridesInForce()).contains(key);
}

Subscription NotificationMonitor::addEventObserver(std::function<void(std::string, BadgeEvent)> observer,
                                                   Executor executor) {
    return eventObservers_.add(std::move(observer), std::move(executor));
}

// Every request is counted. If the loop is parked, it resumes now; otherwise the flag makes its
// next pause return without sleeping, so a request made during a pass is not lost.
void NotificationMonitor::requestRead() {
    ++readRequests_;
    if (wake_) {
        resumeWake();
    } else {
        isReadRequested_ = true;
    }
}

// The continuation is copied and cleared before resuming. If the resumed loop runs in place and
// parks again, clearing it afterwards would erase the new continuation.
void NotificationMonitor::resumeWake() {
    if (wake_) {
        const Continuation<void> wake = *wake_;
        wake_.reset();
        wake.resume();
    }
}

std::optional<pid_t> NotificationMonitor::currentDockPID() const {
    // The table is ordered by pid, so the first match is the lowest.
    for (const auto& [pid, app] : services_.running->apps()) {
        if (app.bundleID == kDockBundleID && app.bundleURL && isSystemBundlePath(*app.bundleURL)) {
            return pid;
        }
    }
    return std::nullopt;
}

// An owner id matches a running app's bundle id, or "path:" followed by its bundle URL, in any
// letter case; failing both, it matches a running catalog app with that id.
bool NotificationMonitor::ownerRuns(const std::string& ownerID) const {
    const std::string key = unicode::lowercased(ownerID);
    for (const auto& [pid, app] : services_.running->apps()) {
        if ((app.bundleID && unicode::lowercased(*app.bundleID) == key) ||
            (app.bundleURL && unicode::lowercased("path:" + *app.bundleURL) == key)) {
            return true;
        }
    }
    for (const MenuBarCatalog::CatalogApp& app : services_.catalogApps()) {
        if (app.isRunning && unicode::lowercased(app.id) == key) {
            return true;
        }
    }
    return false;
}

// Only shared service handles are copied, so a job on the queue touches no state of the monitor.
DockReader::Services NotificationMonitor::dockServices() const {
    return {services_.accessibility, services_.bundles, services_.fileSystem};
}

// ---- the poll loop

Task<void> NotificationMonitor::pollLoop(std::weak_ptr<NotificationMonitor> weak) {
    // The loop holds no strong reference between steps. A cancelled task or a destroyed monitor
    // ends it at the top of an iteration.
    for (;;) {
        const bool cancelled = co_await isCancelled();
        if (cancelled || weak.expired()) {
            co_return;
        }
        const bool didRead = co_await readDock(weak);
        co_await sleepUntilNextRead(weak, didRead);
    }
}

// `didRead` is false when no readings were applied; a pending clear then cannot shorten the pause.
Task<void> NotificationMonitor::sleepUntilNextRead(std::weak_ptr<NotificationMonitor> weak, bool didRead) {
    auto self = weak.lock();
    if (!self) {
        co_return;
    }
    double interval = self->isPanelVisible_ ? kPanelOpenInterval : kInterval;
    // Failing reads take precedence: 10 s, whether or not the panel is open.
    if (self->failures_ >= kFailuresBeforeSlowing) {
        interval = kFailingInterval;
    } else if (self->isWatching_ && didRead) {
        // A pass right after a pending clear ripens, so a badge that went is cleared on time.
        std::optional<double> earliest;
        for (const auto& [id, track] : self->tracks_) {
            if (track.pendingClearSince && (!earliest || *track.pendingClearSince < *earliest)) {
                earliest = track.pendingClearSince;
            }
        }
        if (earliest) {
            // For example, a clear pending since uptime 100.0, seen at 100.7, gives 100 + 1.5 −
            // 100.7 = 0.8 s. An overdue clear is floored at 0.1 s.
            const double due = *earliest + kClearDelaySeconds - momentNow().uptime;
            interval = std::min(interval, std::max(due, kShortestInterval));
        }
    }
    // A request that arrived during the pass is consumed here, and the next pass starts at once.
    if (self->isReadRequested_) {
        self->isReadRequested_ = false;
        co_return;
    }
    // The generation tags this pause, so a late timer from an earlier pause cannot end it.
    const int64_t generation = ++self->sleepGeneration_;
    const bool timed = self->isWatching_;
    // The strong reference is dropped before suspending, so the monitor can be destroyed while the
    // loop is parked.
    self.reset();
    co_await withContinuation<void>([weak, generation, timed, interval](Continuation<void> wake) {
        auto monitor = weak.lock();
        if (!monitor) {
            return;
        }
        monitor->wake_ = wake;
        // Nothing watched: no timer; only a request wakes the loop.
        if (timed) {
            spawn(wakeAfter(weak, generation, seconds(interval)));
        }
    });
}

// The result of the sleep is ignored; the generation check alone decides whether to wake the loop.
Task<void> NotificationMonitor::wakeAfter(std::weak_ptr<NotificationMonitor> weak, int64_t generation,
                                          Duration interval) {
    (void)co_await sleepFor(interval);
    auto self = weak.lock();
    // A newer pause has its own timer.
    if (self && self->sleepGeneration_ == generation) {
        self->resumeWake();
    }
}

// Yields true only when readings were applied, which `sleepUntilNextRead` uses to consider pending
// clears.
Task<bool> NotificationMonitor::readDock(std::weak_ptr<NotificationMonitor> weak) {
    auto self = weak.lock();
    if (!self || !self->isWatching_ || self->watched_.empty()) {
        co_return false;
    }
    // The session going inactive is remembered, so the first usable pass afterwards rebaselines
    // every track.
    if (!isSessionActive(*self->services_.loginSession)) {
        self->wasSessionUsable_ = false;
        co_return false;
    }
    if (!self->wasSessionUsable_) {
        self->needsRebaseline_ = true;  // the session came back
    }
    const std::optional<pid_t> pid = self->currentDockPID();
    if (!pid) {
        self->wasSessionUsable_ = true;
        co_return false;
    }
    // A new Dock pid means the old tile elements are stale; the tracks are rebaselined and the
    // Dock walked.
    if (self->dockPID_ && *self->dockPID_ != *pid) {
        self->log_.info("notifications: the Dock restarted; baselines start again");
        self->needsRebaseline_ = true;
        self->needsWalk_ = true;
    }
    self->dockPID_ = pid;

    // Taken before the walk; it becomes `lastWalk_` only if the walk reads every item.
    const double started = momentNow().uptime;
    if (self->lastWalk_) {
        const double age = started - *self->lastWalk_;
        if (age > kWalkAge) {
            self->needsWalk_ = true;
        }
        // For example, 12 s after the last walk, a watched catalog app that runs, has no tile and
        // was not absent at that walk forces a walk.
        if (age > kMissingTileAge) {
            const std::vector<MenuBarCatalog::CatalogApp> apps = self->services_.catalogApps();
            for (const std::string& owner : self->watched_) {
                if (self->tiles_.contains(owner) || self->absentAtLastWalk_.contains(owner)) {
                    continue;
                }
                if (std::any_of(apps.begin(), apps.end(), [&](const MenuBarCatalog::CatalogApp& app) {
                        return app.isRunning && app.id == owner;
                    })) {
                    self->needsWalk_ = true;
                    break;
                }
            }
        }
    }

    // No tile to re-read and no reason to walk: an owner without a tile (an app that lives in the menu
    // bar only) is looked for by the walks the minute, a wake, an activation or a changed set of running
    // apps ask for, not by a walk of the whole Dock every pass.
    if (!self->needsWalk_ && self->tiles_.empty()) {
        co_return false;
    }
    SerialQueue& queue = self->queue_;
    if (self->needsWalk_) {
        ++self->dockWalks_;
        // The job captures copies of the services, the pid and the grouping cache, so it runs on
        // the queue without the monitor.
        auto job = [services = self->dockServices(), dockPID = *pid, cache = self->groupingCache_] {
            return DockReader::walk(services, dockPID, cache);
        };
        // Not held across the hop: a monitor that goes takes its queue and the job along.
        self.reset();
        const std::optional<DockReader::Walk> walk = co_await queue.run(std::move(job));
        self = weak.lock();
        if (!self || !self->isWatching_) {
            co_return false;
        }
        // A failed walk leaves `needsWalk_` set, so the next pass walks again, and it counts
        // toward slowing the loop.
        if (!walk) {
            self->noteFailure();
            self->wasSessionUsable_ = true;
            co_return false;
        }
        self->applyReadings(self->applyWalk(*walk, started));
        co_return true;
    }

    ++self->dockRereads_;
    // The tiles are flattened into one read and split back in the same order, one reading per
    // element. For example, A with 2 elements and B with 1 give readings 0–1 for A and 2 for B.
    std::vector<std::pair<std::string, size_t>> owners;
    std::vector<AXElement> elements;
    for (const auto& [owner, ownerElements] : self->tiles_) {
        owners.emplace_back(owner, ownerElements.size());
        elements.insert(elements.end(), ownerElements.begin(), ownerElements.end());
    }
    self.reset();
    const DockReader::BadgeReadings read =
        co_await queue.run([elements = std::move(elements)] { return DockReader::readBadges(elements); });
    self = weak.lock();
    if (!self || !self->isWatching_) {
        co_return false;
    }
    self->lastReadMicroseconds_ = read.microseconds;
    // An unreadable tile forces a walk on the next pass, but this pass's readings are still
    // applied.
    if (read.anyUnreadable) {
        self->needsWalk_ = true;
    }
    Readings readings;
    size_t next = 0;
    for (const auto& [owner, count] : owners) {
        const std::vector<DockReading> part(
            read.readings.begin() + static_cast<std::ptrdiff_t>(next),
            read.readings.begin() + static_cast<std::ptrdiff_t>(next + count));
        readings[owner] = DockReading::combined(part);
        next += count;
    }
    self->applyReadings(readings);
    co_return true;
}

NotificationMonitor::Readings NotificationMonitor::applyWalk(const DockReader::Walk& walk, double started) {
    // The grouping cache from this walk is kept and passed to the next one.
    groupingCache_ = walk.groupingCache;
    lastWalkMicroseconds_ = walk.microseconds;

    std::set<std::string> withTile;
    std::map<std::string, std::vector<AXElement>> groups;
    std::map<std::string, std::vector<DockReading>> groupReadings;
    for (const DockReader::Tile& tile : walk.tiles) {
        // Tiles are matched by lowercased grouping id. A counted owner is listed as having a tile
        // only when its reading is not `noTile`.
        const std::string key = unicode::lowercased(tile.groupingID);
        if (tile.reading.kind != DockReading::Kind::noTile) {
            if (auto counted = countedByKey_.find(key); counted != countedByKey_.end()) {
                withTile.insert(counted->second);
            }
        }
        if (auto owner = watchedByKey_.find(key); owner != watchedByKey_.end()) {
            groups[owner->second].push_back(tile.element);
            groupReadings[owner->second].push_back(tile.reading);
        }
    }
    Readings readings;
    // A watched owner found in this walk resets its run of misses.
    for (const auto& [owner, ownerReadings] : groupReadings) {
        readings[owner] = DockReading::combined(ownerReadings);
        misses_.erase(owner);
    }

    if (walk.unreadable > 0) {
        // An owner missing from a walk that could not read every tile may be behind one of those; but an
        // owner without a process has no tile worth waiting for, and one missing walk after walk has
        // none either, or its badge would never clear and every pass would walk.
        for (const std::string& owner : watched_) {
            if (groups.contains(owner)) {
                continue;
            }
            // With `kMissesBeforeNoTile` at 3, the third unreadable walk in a row that misses a
            // running owner reads it as having no tile. Until then it reads as unreadable and
            // keeps its earlier tiles for re-reads.
            if (!ownerRuns(owner) || ++misses_[owner] >= kMissesBeforeNoTile) {
                readings[owner] = DockReading::noTile();
                continue;
            }
            readings[owner] = DockReading::unreadable();
            if (auto earlier = tiles_.find(owner); earlier != tiles_.end()) {
                groups[owner] = earlier->second;
            }
        }
        needsWalk_ = true;
    } else {
        // Only a walk that reads every item clears the need to walk, stamps the walk time,
        // rebuilds the set of absent owners and publishes the Dock owners.
        needsWalk_ = false;
        lastWalk_ = started;
        misses_.clear();
        absentAtLastWalk_.clear();
        for (const std::string& owner : watched_) {
            if (!groups.contains(owner)) {
                absentAtLastWalk_.insert(owner);
            }
        }
        dockOwners_.setIfChanged(std::move(withTile));
    }
    // Replaced in both branches; owners kept from earlier tiles are in `groups` already.
    tiles_ = std::move(groups);
    return readings;
}

void NotificationMonitor::noteFailure() {
    ++failures_;
    // Logged once, on reaching the threshold, not on each later failure.
    if (failures_ == kFailuresBeforeSlowing) {
        log_.info("notifications: the Dock could not be read {} times; reading every {} s",
                  kFailuresBeforeSlowing, static_cast<long>(kFailingInterval));
    }
}

void NotificationMonitor::applyReadings(const Readings& readings) {
    // Any applied pass, a re-read included, ends the run of failures.
    failures_ = 0;
    const Moment now = momentNow();
    if (needsRebaseline_) {
        needsRebaseline_ = false;
        // A rebaseline drops every pending clear too, so no clear ripens from before the wake or
        // restart.
        for (auto& [id, track] : tracks_) {
            track.rebaseline(now.uptime, kBaselineSeconds);
            track.pendingClearSince.reset();
        }
    }
    bool newCounted = false;
    const std::set<std::string> owners = watched_;
    for (const std::string& owner : owners) {
        auto track = tracks_.find(owner);
        if (track == tracks_.end()) {
            continue;
        }
        const auto reading = readings.find(owner);
        // A watched owner without a reading in this pass advances as having no tile, which after
        // `kGoneLimitSeconds` forgets its badge.
        const std::optional<BadgeEvent> event =
            track->second.advance(reading == readings.end() ? DockReading::noTile() : reading->second, now,
                                  kClearDelaySeconds, kBaselineSeconds, kGoneLimitSeconds);
        if (!event) {
            continue;
        }
        log_.info("notification state: {}{}", badgeChangeText(event->change),
                  event->isBaseline ? " (baseline)" : "");
        // Only a rise past the baseline stamps `lastRise_` and can count as news. Baselines and
        // falls still reach the observers.
        if (isNewNotification(event->change) && !event->isBaseline) {
            lastRise_[owner] = now.uptime;
            newCounted = newCounted || isCounted(owner);
        }
        eventObservers_.notify(owner, *event);
    }
    if (newCounted) {
        // The stamp and the timer come before `updatePresentation`, so a brief badge shows in this
        // same pass.
        lastNewNotification_ = now.uptime;
        restartBriefTimer();
        publishStates();
        updatePresentation();
        // Once per pass, however many owners brought news.
        newNotifications_.set(newNotifications_.peek() + 1);
    } else {
        publishStates();
        updatePresentation();
    }
    wasSessionUsable_ = true;
}

// ---- events

void NotificationMonitor::handleWake() {
    // After a wake the old readings are not trusted: every track is rebaselined and the whole Dock
    // walked at once.
    needsRebaseline_ = true;
    needsWalk_ = true;
    requestRead();
}

void NotificationMonitor::handleBanner() {
    // Banners are ignored while not watching or while reads keep failing.
    if (!isWatching_ || failures_ >= kFailuresBeforeSlowing) {
        return;
    }
    requestRead();
    // Each banner restarts the follow-up, so a burst of banners leads to one more read, 1 s after
    // the last.
    bannerFollowUp_.cancel();
    bannerFollowUp_ =
        spawn(runLater(weak_from_this(), kFollowUpDelay, &NotificationMonitor::readAfterBanner));
}

void NotificationMonitor::readAfterBanner() {
    // The badge often changes a moment after the banner shows.
    if (isWatching_ && failures_ < kFailuresBeforeSlowing) {
        requestRead();
    }
}

Task<void> NotificationMonitor::runLater(std::weak_ptr<NotificationMonitor> weak, Duration delay,
                                         void (NotificationMonitor::*then)()) {
    // A false result from the sleep, or a cancellation, ends the task without calling `then`.
    if (!co_await sleepFor(delay) || co_await isCancelled()) {
        co_return;
    }
    if (auto self = weak.lock()) {
        ((*self).*then)();
    }
}

void NotificationMonitor::handleScreenParameters() {
    // The presentation is recomputed now and again 1 s later, each new screen change replacing the
    // pending follow-up.
    updatePresentation();
    mirroringTask_.cancel();
    // A mirror set is reported a moment after the screens change.
    mirroringTask_ =
        spawn(runLater(weak_from_this(), kFollowUpDelay, &NotificationMonitor::updatePresentation));
}

void NotificationMonitor::refreshDockOwnersIfIdle() {
    // Runs only when started, idle and trusted; while watching, the clean walks of `applyWalk`
    // publish the Dock owners instead.
    if (!isStarted_ || isWatching_ || !services_.isAccessibilityTrusted()) {
        return;
    }
    if (const std::optional<pid_t> pid = currentDockPID()) {
        spawn(listDockOwners(weak_from_this(), *pid));
    }
}

// The same walk as `readDock`, but it publishes only `dockOwners_`. It leaves the tiles, the
// grouping cache and the counters alone, and it discards a walk with unreadable items.
Task<void> NotificationMonitor::listDockOwners(std::weak_ptr<NotificationMonitor> weak, pid_t dockPID) {
    auto self = weak.lock();
    if (!self) {
        co_return;
    }
    auto job = [services = self->dockServices(), dockPID, cache = self->groupingCache_] {
        return DockReader::walk(services, dockPID, cache);
    };
    SerialQueue& queue = self->queue_;
    self.reset();
    const std::optional<DockReader::Walk> walk = co_await queue.run(std::move(job));
    self = weak.lock();
    if (!self || !walk || walk->unreadable > 0) {
        co_return;
    }
    std::set<std::string> withTile;
    for (const DockReader::Tile& tile : walk->tiles) {
        if (tile.reading.kind == DockReading::Kind::noTile) {
            continue;
        }
        if (auto counted = self->countedByKey_.find(unicode::lowercased(tile.groupingID));
            counted != self->countedByKey_.end()) {
            withTile.insert(counted->second);
        }
    }
    self->dockOwners_.setIfChanged(std::move(withTile));
}

// ---- presentation

void NotificationMonitor::updatePresentation() {
    if (isDetached_) {
        return;
    }
    const NotificationSettings settings = settingsInForce();
    const std::set<std::string> dotsOff = ownersWithDotsOff(overridesInForce());

    std::map<std::string, DockBadge> badges;
    for (const auto& [id, state] : states_.peek()) {
        if (state.badge) {
            badges.emplace(id, *state.badge);
        }
    }
    // Mirroring quiets only the app-icon indicator, and only when that option is on.
    const bool mirrored = settings.indicator == ChevronIndicator::appIcon && settings.quietWhileMirroring &&
                          DockReader::isDisplayMirrored(*services_.displays);

    ChevronBadge badge = ChevronBadge::none();
    if (isWatching_) {
        const HidingController::State hiding = services_.hidingState();
        // Hiding is taken to be in force unless it is inactive for a reason other than nothing to
        // hide.
        const bool hidingInForce = hiding.kind != HidingController::State::Kind::inactive ||
                                   hiding.reason.kind == HidingController::PauseReason::Kind::nothingToHide;
        std::set<std::string> shown;
        if (settings.indicator == ChevronIndicator::appIcon && services_.shownInBar) {
            shown = services_.shownInBar();
        }
        badge = ChevronBadge::resolve(settings.indicator, settings.countSource, badges, counted_, dotsOff,
                                      hidingInForce, lastRise_, mirrored, shown);
    }

    const double now = momentNow().uptime;
    // For example, with a 5 s window and the last news at uptime 100, 103 is recent and 105 is
    // not. Without the brief option the badge is always recent.
    const bool isRecent = !settings.showsBriefly || (lastNewNotification_ && *lastNewNotification_ <= now &&
                                                     now - *lastNewNotification_ < briefWindow(settings));

    std::vector<std::string> names;
    // Names are gathered before the brief cut below, from counted badged owners whose dot is on.
    // The catalog's display name is used when the app is listed; otherwise the raw id.
    if (badge.kind != ChevronBadge::Kind::none) {
        std::set<std::string> countedKeys;
        for (const auto& [key, id] : countedByKey_) {
            countedKeys.insert(key);
        }
        const std::vector<MenuBarCatalog::CatalogApp> apps = services_.catalogApps();
        for (const auto& entry : badges) {
            const std::string& id = entry.first;
            const std::string key = unicode::lowercased(id);
            if (!countedKeys.contains(key) || dotsOff.contains(key)) {
                continue;
            }
            auto app = std::find_if(apps.begin(), apps.end(),
                                    [&](const MenuBarCatalog::CatalogApp& app) { return app.id == id; });
            names.push_back(app == apps.end()
                                ? id
                                : CuratedOwners::displayName(app->identity.bundleID, app->identity.parentName,
                                                             app->identity.name));
        }
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return unicode::localizedStandardCompare(a, b) < 0;
        });
    }

    // A brief badge goes when its window is over; the names stay for the tooltip.
    if (!isRecent) {
        badge = ChevronBadge::none();
    }
    presentation_.setIfChanged(
        ChevronPresentation{badge, settings.color, showsCountOrIcon(settings.indicator), std::move(names)});
}

void NotificationMonitor::restartBriefTimer() {
    // For example, a 5 s window arms a timer for 5.05 s, whose `updatePresentation` finds the
    // window over and drops the badge.
    briefTask_.cancel();
    const NotificationSettings settings = settingsInForce();
    if (settings.showsBriefly) {
        briefTask_ = spawn(runLater(weak_from_this(), seconds(briefWindow(settings) + kBriefMargin),
                                    &NotificationMonitor::updatePresentation));
    }
}

std::string NotificationMonitor::statusLine() const {
    // Reports the monitor as off when not started, which includes a detached monitor whose writer
    // never set it started.
    if (!isStarted_) {
        return "Notification monitor: off on this system";
    }
    size_t badged = 0;
    for (const auto& [id, state] : states_.peek()) {
        badged += state.badge ? 1 : 0;
    }
    return fmt::format(
        "Notification monitor: {}, {} apps, {} with a Dock icon, {} with a notification; last walk {} µs, "
        "last "
        "read {} µs, {} failures in a row, {} banner wake-ups",
        isWatching_ ? "watching" : "idle", watched_.size(), dockOwners_.peek().size(), badged,
        lastWalkMicroseconds_, lastReadMicroseconds_, failures_, banners_ ? banners_->wakeUps() : 0);
}

// ---- the writer's side of a detached monitor

void NotificationMonitor::publish(ChevronPresentation presentation) {
    presentation_.setIfChanged(std::move(presentation));
}

void NotificationMonitor::setState(const std::string& ownerID, std::optional<OwnerNotificationState> state) {
    // An empty state removes the owner's entry; otherwise the entry is set or replaced.
    states_.modify([&](std::map<std::string, OwnerNotificationState>& all) {
        if (state) {
            all[ownerID] = *state;
        } else {
            all.erase(ownerID);
        }
    });
}

}  // namespace ombrix
