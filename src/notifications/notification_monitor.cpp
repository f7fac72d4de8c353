#include "notifications/notification_monitor.h"

#include <algorithm>

#include "catalog/running_apps_monitor.h"
#include "menubar/curated_owners.h"
#include "notifications/moment.h"
#include "notifications/watched_owners.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

Moment momentNow() {
    return Moment::now(Runtime::current().clock());
}

// Lowercased id → id; of ids that differ only in letter case the first met keeps the key.
std::map<std::string, std::string> keyed(const std::set<std::string>& ids) {
    std::map<std::string, std::string> keys;
    for (const std::string& id : ids) {
        keys.emplace(unicode::lowercased(id), id);
    }
    return keys;
}

}  // namespace

NotificationMonitor::NotificationMonitor() : isDetached_(true) {}

NotificationMonitor::NotificationMonitor(Services services)
    : services_(std::move(services)),
      banners_(BannerWatcher::make({services_.accessibility, services_.workspace})) {}

NotificationMonitor::~NotificationMonitor() {
    if (banners_) {
        banners_->stop();
    }
}

void NotificationMonitor::start() {
    if (isStarted_ || isDetached_) {
        return;
    }
    isStarted_ = true;
    banners_->setOnBanner([] {});
    ++observationGeneration_;
    refreshWatched();
    armObservation(observationGeneration_);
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

NotificationSettings NotificationMonitor::settingsInForce() const {
    return services_.preferences->panelConfig().inForce().notificationSettings();
}

std::map<std::string, AppOverride> NotificationMonitor::overridesInForce() const {
    return services_.preferences->panelConfig().inForce().appOverrides;
}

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
    if (!services_.isAccessibilityTrusted()) {
        clearForLostAccessibility();
        return;
    }
    const PanelConfig& configuration = services_.preferences->panelConfig().inForce();

    WatchedOwners::Inputs inputs;
    inputs.hiddenOwnerIDs = services_.preferences->hiddenOwnerIDs();
    inputs.isHidingActive = services_.hidingState().kind == HidingController::State::Kind::active;
    inputs.usesSeparatorMechanism = services_.usesSeparatorMechanism;
    for (const MenuBarCatalog::CatalogApp& app : services_.catalogApps()) {
        inputs.catalogApps.push_back(WatchedOwners::CatalogApp{app.id, app.isRunning, app.identity.location,
                                                               static_cast<int>(app.drawnCount)});
    }
    inputs.settings = configuration.notificationSettings();
    inputs.appOverrides = configuration.appOverrides;
    inputs.panelIconSource = services_.preferences->panelIconSource();
    inputs.isScreenCaptureGranted = services_.isScreenCaptureGranted();
    const WatchedOwners derived = WatchedOwners::derive(inputs);

    counted_ = derived.counted;
    countedByKey_ = derived.countedByKey;
    if (derived.watched != watched_) {
        const Moment now = momentNow();
        for (const std::string& id : derived.watched) {
            if (!watched_.contains(id)) {
                tracks_[id] = BadgeTrack::starting(now.uptime, kBaselineSeconds);
            }
        }
        for (const std::string& id : watched_) {
            if (!derived.watched.contains(id)) {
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

    std::set<pid_t> runningPIDs;
    for (const auto& [pid, app] : services_.running->apps()) {
        runningPIDs.insert(pid);
    }
    if (runningPIDs != lastRunningPIDs_) {
        lastRunningPIDs_ = std::move(runningPIDs);
        needsWalk_ = true;
        scheduleRunningChange(weak_from_this());
    }

    const bool wasWatching = isWatching_;
    isWatching_ = derived.isWatching;
    if (isWatching_) {
        banners_->start();
    } else {
        banners_->stop();
        states_.setIfChanged({});
    }
    updatePresentation();
    if (isWatching_ && !wasWatching) {
        needsRebaseline_ = true;
        needsWalk_ = true;
        requestRead();
    }
}

void NotificationMonitor::scheduleRunningChange(std::weak_ptr<NotificationMonitor> weak) {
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

bool NotificationMonitor::isCounted(const std::string& ownerID) const {
    if (isDetached_) {
        return false;
    }
    const std::string key = unicode::lowercased(ownerID);
    return countedByKey_.contains(key) && !ownersWithDotsOff(overridesInForce()).contains(key);
}

Subscription NotificationMonitor::addEventObserver(std::function<void(std::string, BadgeEvent)> observer) {
    return eventObservers_.add(std::move(observer));
}

void NotificationMonitor::requestRead() {
    ++readRequests_;
    isReadRequested_ = true;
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
    const bool mirrored = settings.indicator == ChevronIndicator::appIcon && settings.quietWhileMirroring &&
                          DockReader::isDisplayMirrored(*services_.displays);

    ChevronBadge badge = ChevronBadge::none();
    if (isWatching_) {
        const HidingController::State hiding = services_.hidingState();
        const bool hidingInForce = hiding.kind != HidingController::State::Kind::inactive ||
                                   hiding.reason.kind == HidingController::PauseReason::Kind::nothingToHide;
        std::set<std::string> shown;
        if (settings.indicator == ChevronIndicator::appIcon && services_.shownInBar) {
            shown = services_.shownInBar();
        }
        badge = ChevronBadge::resolve(settings.indicator, settings.countSource, badges, counted_, dotsOff,
                                      hidingInForce, lastRise_, mirrored, shown);
    }

    std::vector<std::string> names;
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

    presentation_.setIfChanged(
        ChevronPresentation{badge, settings.color, showsCountOrIcon(settings.indicator), std::move(names)});
}

// ---- the writer's side of a detached monitor

void NotificationMonitor::publish(ChevronPresentation presentation) {
    presentation_.setIfChanged(std::move(presentation));
}

void NotificationMonitor::setState(const std::string& ownerID, std::optional<OwnerNotificationState> state) {
    states_.modify([&](std::map<std::string, OwnerNotificationState>& all) {
        if (state) {
            all[ownerID] = *state;
        } else {
            all.erase(ownerID);
        }
    });
}

}  // namespace ombrix
