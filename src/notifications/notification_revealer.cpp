/*
 * Keeps one Showing record per hidden owner, keyed by its lowercased id, and drives each through
 * its phases in a task spawned by requestShowing. Before a showing begins, busyReason names the
 * first thing keeping the menu bar busy; extendShowing stretches a begun schedule within a cap.
 * notShown drops and removes a showing that never began, finish ends a begun one's lease and tells
 * the policy, and endEarly does either and then removes the record; remove updates the proxies.
 * Hiding-state changes, watched through re-armed observation tracking, end showings early, and
 * screen changes forget failures.
 */
#include "notifications/notification_revealer.h"

#include <algorithm>

#include <fmt/format.h>

#include "menubar/session_activity.h"
#include "notifications/revealer_bar_reads.h"
#include "platform/screens.h"
#include "platform/windows.h"
#include "platform/workspace.h"
#include "runtime/observation.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// The reason logged and counted when a real pause ends every showing.
constexpr const char* kHidingPaused = "hiding is paused";

bool isNothingToHide(const HidingController::State& state) {
    return state.kind == HidingController::State::Kind::inactive &&
           state.reason.kind == HidingController::PauseReason::Kind::nothingToHide;
}

// A pause whose reason is nothingToHide does not count here, so showings survive it and
// reasonToEnd judges them instead.
bool isPausedForReal(const HidingController::State& state) {
    return state.kind == HidingController::State::Kind::inactive && !isNothingToHide(state);
}

// Where an app may run from and still show alone from macOS 27 on: the restriction lets only these
// places' apps through.
bool isApprovedLocation(InstallLocation location) {
    return location == InstallLocation::applications || location == InstallLocation::applicationsSubfolder ||
           location == InstallLocation::system;
}

}  // namespace

Task<void> NotificationRevealer::runShowing(std::weak_ptr<NotificationRevealer> weak,
                                            std::shared_ptr<Showing> showing) {
    NotificationRevealer* revealer = nullptr;
    if (auto self = weak.lock()) {
        revealer = self.get();
    }
    // Held weakly: a revealer going away cancels the run, which then never touches it again.
    if (revealer) {
        co_await revealer->run(std::move(showing));
    }
}

// Fills the platform services and builds the screen geometry from displays, screens and the status
// bar; returns itself so calls can chain.
NotificationRevealer::Services& NotificationRevealer::Services::readingFrom(const Platform& platform) {
    windows = platform.windows;
    screens = platform.screens;
    geometry = std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
    workspace = platform.workspace;
    loginSession = platform.loginSession;
    return *this;
}

NotificationRevealer::NotificationRevealer(Services services, OSVersionFlags flags)
    : services_(std::move(services)), flags_(flags) {}

NotificationRevealer::~NotificationRevealer() {
    for (const auto& [key, showing] : showings_) {
        showing->task.cancel();
    }
}

double NotificationRevealer::uptimeNow() const {
    // Seconds since the clock's origin: the unit in which a schedule's startedAt, firstSeconds and
    // until are compared.
    return toSeconds(Runtime::current().clock().now().sinceOrigin);
}

std::map<std::string, AppOverride> NotificationRevealer::overridesInForce() const {
    if (!services_.preferences) {
        return {};
    }
    return services_.preferences->panelConfig().inForce().appOverrides;
}

// ---- start

void NotificationRevealer::start() {
    // Starting twice does nothing; until start, requestShowing refuses every owner.
    if (isStarted_) {
        return;
    }
    isStarted_ = true;
    // Taken before observing, so the first screen change compares against the layout at start.
    screenSignature_ = screenSignature();
    if (services_.workspace) {
        tokens_.push_back(services_.workspace->observe(
            WorkspaceNotification::didChangeScreenParameters,
            [weak = weak_from_this()](WorkspaceNotification, RunningApplicationRef) {
                if (auto self = weak.lock()) {
                    self->screenParametersChanged();
                }
            }));
    }
    // Judges the current hiding state once and arms the observation that keeps judging it.
    applyHidingState();
}

// ---- requests

std::string NotificationRevealer::requestShowing(const std::string& ownerID, const BadgeEvent& event,
                                                 int64_t ordinal) {
    if (!isStarted_) {
        return kNotOnThisSystem;
    }
    // Keys are lowercased, so ids differing only in case share one showing; a record stays in
    // showings_ until remove, so a finished one not yet removed also gives kShowsAlready.
    const std::string key = unicode::lowercased(ownerID);
    if (showings_.contains(key)) {
        return kShowsAlready;
    }
    auto showing = std::make_shared<Showing>();
    showing->ownerID = ownerID;
    showing->key = key;
    showing->label = "notification #" + std::to_string(ordinal);
    showing->event = event;
    showing->requestedAt = Runtime::current().clock().now();
    showings_[key] = showing;
    ++counts_.requested;
    showing->task = spawn(runShowing(weak_from_this(), showing));
    return kWillShow;
}

std::string NotificationRevealer::extendShowing(const std::string& ownerID) {
    const std::shared_ptr<Showing> found = showing(ownerID);
    if (!found || found->isFinished) {
        return kNothingShows;
    }
    // A showing whose run has not yet set a schedule cannot be stretched.
    if (!found->schedule) {
        return kNotBegun;
    }
    RevealSchedule& schedule = *found->schedule;
    const double now = uptimeNow();
    // The new end is the later of the current end and now plus the owner's showing length, capped
    // at startedAt + firstSeconds + kLongestLengthening. With startedAt 100, firstSeconds 10, now
    // 105, a length of 8 and until 110, until becomes 113 unless the cap is lower; when the result
    // equals until nothing changes.
    const double candidate = std::min(schedule.startedAt + schedule.firstSeconds + kLongestLengthening,
                                      now + showingSeconds(ownerID));
    const double end = std::max(schedule.until, candidate);
    if (end == schedule.until) {
        return kLastsAsLongAsItMay;
    }
    schedule.until = end;
    ++counts_.extended;
    return kLastsLonger;
}

// ---- facts

std::shared_ptr<NotificationRevealer::Showing> NotificationRevealer::showing(
    const std::string& ownerID) const {
    const auto it = showings_.find(unicode::lowercased(ownerID));
    return it == showings_.end() ? nullptr : it->second;
}

int NotificationRevealer::activeShowingCount(const std::optional<std::string>& excluding) const {
    // The excluded id is lowercased to match the keys; finished records still in the map are not
    // counted.
    const std::optional<std::string> left =
        excluding ? std::optional(unicode::lowercased(*excluding)) : std::nullopt;
    int count = 0;
    for (const auto& [key, showing] : showings_) {
        if (!showing->isFinished && key != left) {
            ++count;
        }
    }
    return count;
}

bool NotificationRevealer::hasUnfinishedShowing(const std::string& ownerID) const {
    const std::shared_ptr<Showing> found = showing(ownerID);
    return found && !found->isFinished;
}

int NotificationRevealer::failedShowings(const std::string& ownerID) const {
    // Counted per lowercased owner and cleared only when the screen signature changes.
    const auto it = failures_.find(unicode::lowercased(ownerID));
    return it == failures_.end() ? 0 : it->second;
}

void NotificationRevealer::countFailure(const std::string& ownerID) {
    ++failures_[unicode::lowercased(ownerID)];
}

std::optional<MenuBarCatalog::CatalogApp> NotificationRevealer::catalogApp(const std::string& ownerID) const {
    if (!services_.catalogApps) {
        return std::nullopt;
    }
    const std::string key = unicode::lowercased(ownerID);
    std::optional<MenuBarCatalog::CatalogApp> first;
    // Among entries sharing the id case-insensitively, the first running one wins; otherwise the
    // first entry of any state, or none.
    for (MenuBarCatalog::CatalogApp& app : services_.catalogApps()) {
        if (unicode::lowercased(app.id) != key) {
            continue;
        }
        if (app.isRunning) {
            return std::move(app);
        }
        if (!first) {
            first = std::move(app);
        }
    }
    return first;
}

bool NotificationRevealer::hasRunningAppOutsideApplications() const {
    if (!services_.catalogApps) {
        return false;
    }
    for (const MenuBarCatalog::CatalogApp& app : services_.catalogApps()) {
        // Only running apps with items count; an app at an approved location never does.
        if (app.isRunning && !app.items.empty() && !isApprovedLocation(app.identity.location)) {
            return true;
        }
    }
    return false;
}

bool NotificationRevealer::passesKeyFilter(const std::string& key,
                                           const std::set<std::string>& lowercasedKeys) {
    // Only the key is lowercased here: callers must pass a set already in lower case.
    return !lowercasedKeys.contains(unicode::lowercased(key));
}

bool NotificationRevealer::canShowAlone(const std::string& ownerID) const {
    const std::optional<MenuBarCatalog::CatalogApp> app = catalogApp(ownerID);
    // The app must be listed, running, have items and have a non-empty bundle id.
    if (!app || !app->isRunning || app->items.empty() || app->identity.bundleID.value_or("").empty()) {
        return false;
    }
    if (flags_.usesSeparatorMechanism()) {
        // A picture of one icon beside the chevron shows nothing else.
        return true;
    }
    if (!isApprovedLocation(app->identity.location)) {
        return false;
    }
    // The app's keys that no other hidden owner claims: allowing those shows this app alone.
    const std::set<std::string> keys = leaseKeys(app->identity, app->id);
    if (keys.empty()) {
        return false;
    }
    AllowlistInputs inputs = services_.allowlistInputs ? services_.allowlistInputs() : AllowlistInputs{};
    inputs.temporarilyAllowed.insert(keys.begin(), keys.end());
    // Allowing the app's own keys must yield an allowlist; when it does not, the app still shows
    // alone only if no running app with items sits outside the approved locations.
    if (Allowlist::compute(inputs)) {
        return true;
    }
    // Without a restriction every app shows, and the apps outside Applications would show with it.
    return !hasRunningAppOutsideApplications();
}

std::shared_ptr<RevealProxyHost> NotificationRevealer::host() const {
    return services_.proxyHost ? services_.proxyHost() : nullptr;
}

bool NotificationRevealer::chevronHasWindow() const {
    const std::shared_ptr<RevealProxyHost> chevron = host();
    const std::shared_ptr<StatusItem> item = chevron ? chevron->statusItem() : nullptr;
    // The chevron counts only when its status item is visible and its button has a non-empty
    // window frame.
    if (!item || !item->isVisible()) {
        return false;
    }
    const StatusBarButton* button = item->button();
    if (!button) {
        return false;
    }
    const std::optional<Rect> frame = button->windowFrame();
    return frame && !frame->isEmpty();
}

bool NotificationRevealer::isSessionActive() const {
    // Without a login session service the session counts as active.
    return !services_.loginSession || ombrix::isSessionActive(*services_.loginSession);
}

std::optional<std::string> NotificationRevealer::busyReason() {
    // Reasons are checked in a fixed order and the first found is returned; none means the bar is
    // quiet.
    const Instant now = Runtime::current().clock().now();
    // The pointer is recorded before any check, so every call refreshes pointerSeenAt_, and the
    // pointer reason holds for kPointerMemory after the last sighting.
    if (services_.windows) {
        const bool atBar =
            services_.geometry && services_.geometry->isInMenuBar(services_.windows->mouseLocation());
        if (atBar || services_.windows->pressedMouseButtons() != 0) {
            pointerSeenAt_ = now;
        }
    }
    const auto holds = [](const std::function<bool()>& fact) { return fact && fact(); };
    if (holds(services_.isPanelOpen)) {
        return "the panel is open";
    }
    if (pointerSeenAt_ && now - *pointerSeenAt_ < kPointerMemory) {
        return "the pointer is at the menu bar";
    }
    if (holds(services_.isOwnMenuTracking)) {
        return "a Ombrix menu is open";
    }
    if (holds(services_.isOpenerBusy)) {
        return "an icon is being opened";
    }
    if (holds(services_.isRefreshing)) {
        return "pictures are being refreshed";
    }
    if (isCapturing()) {
        return "a picture is being taken";
    }
    // Either the applying flag or a hiding state of applying keeps the bar busy.
    if (holds(services_.isHidingApplying) ||
        (services_.hidingState && services_.hidingState().kind == HidingController::State::Kind::applying)) {
        return "hiding is being applied";
    }
    // Any one showing in the revealing or ending phase blocks every other start.
    for (const auto& [key, showing] : showings_) {
        if (showing->phase == Phase::revealing || showing->phase == Phase::ending) {
            return "another showing is starting or ending";
        }
    }
    // Only with the separator mechanism does the chevron need a window.
    if (flags_.usesSeparatorMechanism() && !chevronHasWindow()) {
        return "the chevron has no window";
    }
    if (!isSessionActive()) {
        return "the screen is locked";
    }
    return std::nullopt;
}

// ---- what others read

std::set<std::string> NotificationRevealer::shownOwnerIDs() const {
    std::set<std::string> shown;
    for (const auto& [key, showing] : showings_) {
        // Started showings count even when finished, until remove takes them out; the ids are the
        // lowercased keys.
        if (showing->didStart) {
            shown.insert(key);
        }
    }
    return shown;
}

bool NotificationRevealer::hasRevealingShowing() const {
    return std::any_of(showings_.begin(), showings_.end(),
                       [](const auto& entry) { return entry.second->phase == Phase::revealing; });
}

int NotificationRevealer::showingSeconds(const std::string& ownerID) const {
    return NotificationOverrides::showingSeconds(overridesInForce(), ownerID);
}

Subscription NotificationRevealer::addShownChangeObserver(std::function<void()> observer, Executor executor) {
    return shownChangeObservers_.add(std::move(observer), std::move(executor));
}

void NotificationRevealer::notifyShownChange() {
    shownChangeObservers_.notify();
}

// ---- ending

void NotificationRevealer::notShown(const std::shared_ptr<Showing>& showing, const std::string& reason) {
    // A showing is dropped once: the finished flag stops a second count, and the reason is counted
    // under dropped.
    if (showing->isFinished) {
        return;
    }
    showing->isFinished = true;
    ++counts_.dropped[reason];
    log_.info("{}: not shown, {}", showing->label, reason);
    remove(showing);
}

void NotificationRevealer::finish(const std::shared_ptr<Showing>& showing, const std::string& reason) {
    // finish leaves the record in showings_; endEarly removes it afterwards.
    showing->isFinished = true;
    // The lease first, so the icons go back to hiding before anyone hears of the end.
    if (showing->lease) {
        showing->lease->end(reason);
    }
    // Only showings that began tell the policy; under the separator mechanism, one never drawn
    // reports showingNeverShown instead of showingDidEnd.
    if (showing->didStart) {
        if (auto policy = policy_.lock()) {
            // A proxy the chevron never drew showed the person nothing: no cooldown for it.
            if (flags_.usesSeparatorMechanism() && !showing->drawnAt) {
                policy->showingNeverShown(showing->ownerID);
            } else {
                policy->showingDidEnd(showing->ownerID);
            }
        }
    }
    // A showing drawn for more than kOverSeventySeconds by its end counts once in overSeventy.
    if (showing->drawnAt &&
        toSeconds(Runtime::current().clock().now() - *showing->drawnAt) > kOverSeventySeconds) {
        ++counts_.overSeventy;
    }
    log_.info("{}: ended, {}", showing->label, reason);
}

void NotificationRevealer::remove(const std::shared_ptr<Showing>& showing) {
    const auto it = showings_.find(showing->key);
    // Only this very record: a newer showing of the same owner stays.
    if (it != showings_.end() && it->second == showing) {
        showings_.erase(it);
        // Proxies are updated whether or not the record matched; observers hear of a change only
        // when a started showing leaves.
        updateProxies();
        if (showing->didStart) {
            notifyShownChange();
        }
        return;
    }
    updateProxies();
}

void NotificationRevealer::endEarly(const std::shared_ptr<Showing>& showing, const std::string& reason) {
    // The task is cancelled first, so its run takes no further step. A begun showing counts under
    // endedEarly and finishes with kEndedEarly; one that never began is dropped with the given
    // reason; an already finished one is only removed.
    showing->task.cancel();
    if (!showing->isFinished) {
        if (showing->didStart) {
            ++counts_.endedEarly[reason];
            finish(showing, kEndedEarly);
        } else {
            notShown(showing, reason);
        }
    }
    // When notShown has already removed the record, this call finds no match and only updates the
    // proxies again.
    remove(showing);
}

std::set<std::string> NotificationRevealer::lowercasedHiddenOwners() const {
    std::set<std::string> owners;
    if (services_.preferences) {
        for (const std::string& id : services_.preferences->hiddenOwnerIDs()) {
            owners.insert(unicode::lowercased(id));
        }
    }
    return owners;
}

std::optional<std::string> NotificationRevealer::reasonToEnd(const Showing& showing) const {
    // Checks in order: the owner is no longer hidden, every process the showing began with has
    // quit, or, under the restriction service, nothing is left to hide while an app outside the
    // approved locations runs.
    if (!lowercasedHiddenOwners().contains(showing.key)) {
        return "the app is no longer hidden";
    }
    // The processes the showing began with: an app that quit and started again is a new process whose
    // icons and menus the showing never saw, though the catalog lists the app as running again.
    if (!showing.pids.empty() &&
        std::ranges::none_of(showing.pids, [this](pid_t pid) { return isRunning(pid); })) {
        return "the app quit";
    }
    // With nothing to hide no restriction holds, so the apps outside Applications are in the bar too.
    if (flags_.usesRestrictionService() && services_.hidingState &&
        isNothingToHide(services_.hidingState()) && hasRunningAppOutsideApplications()) {
        return "it would show the apps outside Applications";
    }
    return std::nullopt;
}

bool NotificationRevealer::isRunning(pid_t pid) const {
    // Without a running-apps service every pid counts as running, so the quit check never fires.
    return !services_.running || services_.running->apps().contains(pid);
}

bool NotificationRevealer::isCapturing() const {
    return services_.captures && services_.captures->isRefreshing();
}

// ---- hiding pauses, displays change

void NotificationRevealer::applyHidingState() {
    // Each call raises the generation, so a callback armed by an earlier call finds a newer number
    // and does nothing.
    ++observationGeneration_;
    const HidingController::State state =
        services_.hidingState ? services_.hidingState() : HidingController::State::inactive({});
    if (isPausedForReal(state)) {
        // A copy is walked because endEarly erases from showings_; a real pause ends every
        // showing, begun or not.
        const auto snapshot = showings_;
        for (const auto& [key, showing] : snapshot) {
            endEarly(showing, kHidingPaused);
        }
    } else {
        const auto snapshot = showings_;
        for (const auto& [key, showing] : snapshot) {
            // Otherwise only begun, unfinished showings are judged; pending ones wait.
            if (!showing->didStart || showing->isFinished) {
                continue;
            }
            if (std::optional<std::string> reason = reasonToEnd(*showing)) {
                endEarly(showing, *reason);
            }
        }
    }
    armHidingObservation(observationGeneration_);
}

void NotificationRevealer::armHidingObservation(int64_t generation) {
    if (!services_.hidingState) {
        return;
    }
    // The first closure reads the hiding state for tracking; the second posts to the main loop,
    // where a matching generation reruns applyHidingState, which arms the next observation.
    withObservationTracking([this] { (void)services_.hidingState(); },
                            [weak = weak_from_this(), generation] {
                                Runtime::current().mainLoop().post([weak, generation] {
                                    auto self = weak.lock();
                                    if (self && self->observationGeneration_ == generation) {
                                        self->applyHidingState();
                                    }
                                });
                            });
}

std::string NotificationRevealer::screenSignature() const {
    return RevealerBarReads::screenSignature(services_.screens ? services_.screens->screens()
                                                               : std::vector<ScreenInfo>{});
}

const char* NotificationRevealer::text(Phase phase) {
    switch (phase) {
        case Phase::pending:
            return "pending";
        case Phase::revealing:
            return "revealing";
        case Phase::shown:
            return "shown";
        case Phase::holding:
            return "holding";
        case Phase::ending:
            return "ending";
    }
    // A value outside the enumeration yields an empty string, which phase never matches.
    return "";
}

std::optional<NotificationRevealer::Phase> NotificationRevealer::phase(const std::string& value) {
    // The inverse of text: an unknown string yields none.
    for (Phase phase : {Phase::pending, Phase::revealing, Phase::shown, Phase::holding, Phase::ending}) {
        if (value == text(phase))
            return phase;
    }
    return std::nullopt;
}

void NotificationRevealer::screenParametersChanged() {
    std::string signature = screenSignature();
    // Failures are forgotten only when the arrangement really differs; a repeated notification
    // with the same signature keeps them.
    if (signature != screenSignature_) {
        screenSignature_ = std::move(signature);
        // Apps whose showings failed on the old arrangement may show on the new one.
        failures_.clear();
    }
}

// ---- diagnostics

std::string NotificationRevealer::describeCounts(const std::map<std::string, int64_t>& counts) {
    // Entries follow the map's key order as count then reason, joined by commas: counts a 2 and b
    // 1 give "2 a, 1 b".
    if (counts.empty()) {
        return "none";
    }
    std::vector<std::string> entries;
    for (const auto& [reason, count] : counts) {
        entries.push_back(fmt::format("{} {}", count, reason));
    }
    return fmt::format("{}", fmt::join(entries, ", "));
}

std::string NotificationRevealer::statusLine() const {
    if (!isStarted_) {
        return "Notification showings: off on this system";
    }
    int showingNow = 0;
    int waiting = 0;
    for (const auto& [key, showing] : showings_) {
        if (showing->isFinished) {
            continue;
        }
        // Unfinished records split into showing now when begun and waiting when not.
        ++(showing->didStart ? showingNow : waiting);
    }
    // Owners with more than one failure count as not shown again this session.
    const auto notAgain =
        std::count_if(failures_.begin(), failures_.end(), [](const auto& entry) { return entry.second > 1; });
    return fmt::format(
        "Notification showings: {} asked, {} shown, {} extended; not shown: {}; held: {}; ended early: {}; "
        "dropped while waiting: {}; {} unjudged, {} over 70 s, {} still drawn 3 s after the end, {} clicked; "
        "{} showing now, {} waiting, {} apps not shown again this session",
        counts_.requested, counts_.shown, counts_.extended, describeCounts(counts_.notShown),
        describeCounts(counts_.held), describeCounts(counts_.endedEarly), describeCounts(counts_.dropped),
        counts_.unjudged, counts_.overSeventy, counts_.stillDrawn, counts_.clicked, showingNow, waiting,
        notAgain);
}

}  // namespace ombrix
