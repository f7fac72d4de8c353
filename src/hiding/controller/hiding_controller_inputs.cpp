// The controller as an object: construction, start, the inputs that turn outside events into reconcile
// requests, the request queue with its task, the engine events and the state setter.
#include <algorithm>

#include "catalog/installed_apps_index.h"
#include "catalog/known_owners_store.h"
#include "catalog/menu_bar_catalog.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "menubar/system_owner_bundle_ids.h"
#include "platform/bundle.h"
#include "platform/distributed_notifications.h"
#include "platform/file_system.h"
#include "platform/login_session.h"
#include "platform/workspace.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"
#include "runtime/standardised_path.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"

namespace ombrix {

using unicode::lowercased;

namespace {

constexpr const char* kControlCenterBundleID = "com.apple.controlcenter";
constexpr const char* kReasonSeparator = ", ";

}  // namespace

// Builds the controller and wires its collaborators before anything can call back. It must run on
// the main thread. The lease book and the system item tracker get callbacks that hold only a weak
// pointer, so neither keeps the controller alive, and each callback does nothing, or answers false
// or null, once the controller is gone.
std::shared_ptr<HidingController> HidingController::make(std::shared_ptr<MenuBarCatalog> catalog,
                                                         std::shared_ptr<Preferences> preferences,
                                                         std::shared_ptr<KnownOwnersStore> known,
                                                         std::shared_ptr<RunningAppsMonitor> running,
                                                         std::shared_ptr<SystemItemLedgerStore> systemItems,
                                                         OSVersionFlags flags, Services services) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // The shared_ptr has to own the controller before the weak pointer below is taken; a weak
    // pointer taken from a controller with no owner would never lock.
    std::shared_ptr<HidingController> controller(
        new HidingController(std::move(catalog), std::move(preferences), std::move(known), std::move(running),
                             std::move(systemItems), flags, std::move(services)));
    const std::weak_ptr<HidingController> weak = controller;
    // When leases end, the controller first takes in which leases ended and only then asks for a
    // pass, so the pass sees the allowances already gone.
    controller->leases_ = LeaseBook::make([weak](const auto& ended) {
        if (auto self = weak.lock()) {
            self->leasesExpired(ended);
            self->requestReconcile("temporary allow expired");
        }
    });
    SystemItemTracker::Owner owner;
    owner.noteEvent = [weak](const std::string& text) {
        if (auto self = weak.lock()) {
            self->noteEvent(text);
        }
    };
    owner.requestReconcile = [weak](const std::string& reason) {
        if (auto self = weak.lock()) {
            self->requestReconcile(reason);
        }
    };
    // A tracker that asks after the controller is gone gets false, so it hides nothing on its own.
    owner.isHideable = [weak](const std::string& unitID) {
        auto self = weak.lock();
        return self && self->isHideable(unitID);
    };
    owner.ownerRestarted = [weak] {
        if (auto self = weak.lock()) {
            self->systemItemOwnerRestarted();
        }
    };
    // Null can come from two places: the controller is gone, or the mechanism offers no system
    // item moves. Callers must handle both.
    owner.moves = [weak]() -> SystemItemMoves* {
        auto self = weak.lock();
        return self ? self->services_.mechanism->systemItemMoves() : nullptr;
    };
    controller->systemItemTracker_ =
        SystemItemTracker::make(controller->catalog_, controller->preferences_, controller->running_,
                                controller->flags_, controller->services_.systemItemAccess, std::move(owner));
    return controller;
}

// The pause conditions are lambdas over this, so each one reads the live state at the moment
// PauseReasons asks, not a copy taken here. log_ reads services_.ownBundleID, so services_ must be
// declared before log_; members are initialised in declaration order. When that ID is empty, log_
// uses the default ID directly.
HidingController::HidingController(std::shared_ptr<MenuBarCatalog> catalog,
                                   std::shared_ptr<Preferences> preferences,
                                   std::shared_ptr<KnownOwnersStore> known,
                                   std::shared_ptr<RunningAppsMonitor> running,
                                   std::shared_ptr<SystemItemLedgerStore> systemItems, OSVersionFlags flags,
                                   Services services)
    : catalog_(std::move(catalog)),
      preferences_(std::move(preferences)),
      known_(std::move(known)),
      running_(std::move(running)),
      systemItems_(std::move(systemItems)),
      flags_(flags),
      services_(std::move(services)),
      state_(State::inactive(PauseReason::nothingToHide())),
      pauseReasons_(PauseReasons::Conditions{
          .isStopLatched = [this] { return services_.mechanism->isStopLatched(); },
          .availabilityProblem = [this] { return services_.mechanism->availabilityProblem(); },
          .locationProblem = [this] { return locationProblem_; },
          .isAccessibilityUntrusted = [this] { return !isAccessibilityTrusted(); },
          .isSessionInactive = [this] { return !isSessionActive_; },
          .isExamReported = [this] { return assessmentWatcher_ && assessmentWatcher_->lastActive(); },
          .conflicts = [this] { return running_->conflicts(); },
          .isPrivacyGuardBlocking =
              [this] { return preferences_->privacyGuardEnabled() && isCaptureActive(); },
      }),
      log_(services_.ownBundleID.empty() ? "com.velmorn.ombrix" : services_.ownBundleID, "hiding") {
    // Puts the same default into services_, so the owner checks and allowlistInputs compare
    // against the controller's real bundle ID and not an empty one.
    if (services_.ownBundleID.empty()) {
        services_.ownBundleID = "com.velmorn.ombrix";
    }
}

// Each running task holds only a weak pointer, but cancelling here stops it at its next wait
// instead of leaving it to find the controller gone.
HidingController::~HidingController() {
    for (std::optional<TaskHandle>* task : {&reconcileTask_, &controlCenterTask_, &verifyTask_,
                                            &autoResumeTask_, &retryTask_, &quietRetryTask_}) {
        if (*task) {
            (*task)->cancel();
        }
    }
}

// now() feeds the deadlines (controlCenterSettlesAt_, inactiveSince_, waitingForQuietSince_),
// while date() feeds the event timestamps and quietSettledAt_.
Instant HidingController::now() const {
    return Runtime::current().clock().now();
}

Date HidingController::date() const {
    return Runtime::current().clock().date();
}

// ---- Start

void HidingController::start(bool safe) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // A second start is ignored, along with its safe flag, so observers are never registered
    // twice.
    if (isStarted_) {
        return;
    }
    isStarted_ = true;
    pauseReasons_.setSafeMode(safe);
    // The migration runs before any observer or pass reads the preferences.
    preferences_->migrateSpotlightOwner();
    // Gives the first pass a session state; the workspace handlers below keep it current after
    // that.
    isSessionActive_ = readSessionOnConsole();
    std::optional<LocationProblem> location;
    if (services_.locationProblem) {
        location = services_.locationProblem();
    }
    // locationProblem_ is set only when a problem was reported. It uses the reported text, or the
    // localized default when the report has none, and the locationProblem pause condition reads
    // it.
    if (location) {
        locationProblem_ =
            location->text.value_or(localized("Ombrix must run from the Applications folder to hide icons."));
    }

    // Every observer below captures this weak pointer, so the registrations in inputObservations_
    // never keep the controller alive.
    std::weak_ptr<HidingController> weak = weak_from_this();
    // Releases come from any thread (the watchdog's queue, the signal queue); the reaction runs on the
    // main thread.
    inputObservations_.push_back(services_.mechanism->addReleaseObserver(
        [weak, post = Runtime::current().mainLoop().poster()](ReleaseReason reason) {
            // Hops to the main thread, because mechanismReleased touches state that only the main
            // thread may change.
            post([weak, reason] {
                if (auto self = weak.lock()) {
                    self->mechanismReleased(reason);
                }
            });
        }));

    // The catalog and the controller share the main thread, and the controller's bar check and system
    // item tracking read the publish they are told of before the catalog reads again: they hear the
    // catalog at once, inside its publish.
    inputObservations_.push_back(catalog_->addLaunchObserver(
        [weak](const RunningAppsMonitor::RunningApp& app) {
            // Runs inside the catalog's own call, through the immediate executor, so the handler
            // sees exactly the snapshot that caused it.
            if (auto self = weak.lock()) {
                self->appLaunched(app);
            }
        },
        Executor::immediate()));
    inputObservations_.push_back(catalog_->addTerminateObserver(
        [weak](const RunningAppsMonitor::RunningApp& app) {
            if (auto self = weak.lock()) {
                self->appQuit(app);
            }
        },
        Executor::immediate()));
    inputObservations_.push_back(catalog_->addNewOwnersObserver(
        [weak](const std::vector<std::string>& owners) {
            if (auto self = weak.lock()) {
                self->newOwnersSeen(owners);
            }
        },
        Executor::immediate()));
    inputObservations_.push_back(catalog_->addUpdateObserver(
        [weak] {
            if (auto self = weak.lock()) {
                self->catalogChanged();
            }
        },
        Executor::immediate()));
    if (services_.observeAccessibility) {
        // Accessibility and capture observers exist only when their services do. Without them, the
        // probes in isAccessibilityTrusted and isCaptureActive supply fixed defaults.
        inputObservations_.push_back(services_.observeAccessibility([weak](bool trusted) {
            if (auto self = weak.lock()) {
                self->accessibilityChanged(trusted);
            }
        }));
    }
    if (services_.observeCapture) {
        inputObservations_.push_back(services_.observeCapture([weak](bool inUse) {
            if (auto self = weak.lock()) {
                self->captureChanged(inUse);
            }
        }));
    }

    // The tokens are collected in a local vector and then replace notificationTokens_ as a whole.
    std::vector<Subscription> tokens;
    if (services_.workspace) {
        // A table of workspace notification paired with a member-function pointer. Each entry
        // becomes one observer that calls its handler through ->* on the locked controller.
        const std::pair<WorkspaceNotification, void (HidingController::*)()> observed[] = {
            {WorkspaceNotification::sessionDidResignActive, &HidingController::sessionResignedActive},
            {WorkspaceNotification::sessionDidBecomeActive, &HidingController::sessionBecameActive},
            {WorkspaceNotification::didWake, &HidingController::didWake},
        };
        for (const auto& [notification, handler] : observed) {
            tokens.push_back(services_.workspace->observe(
                notification, [weak, handler = handler](WorkspaceNotification, RunningApplicationRef) {
                    if (auto self = weak.lock()) {
                        ((*self).*handler)();
                    }
                }));
        }
    }
    notificationTokens_ = std::move(tokens);
    // Bar geometry and ⌘-drags matter only to a mechanism that moves icons; other mechanisms never
    // get a drag monitor.
    if (services_.mechanism->movesIcons()) {
        observeBarEnvironment();
        startDragMonitor();
    }
    // Preferences are observed before the privacy client is set, so the first value sent matches
    // what the observers will track.
    observePreferences();
    updatePrivacyClient();

    if (services_.fileSystem) {
        auto post = Runtime::current().mainLoop().poster();
        // The watcher polls the store at services_.assessmentPollInterval. Its answers are posted
        // to the main loop before assessmentChanged runs.
        assessmentWatcher_ = std::make_shared<AssessmentModeWatcher>(
            services_.fileSystem, AssessmentModeWatcher::defaultStorePath(*services_.fileSystem),
            services_.assessmentPollInterval, [weak, post](bool active) {
                // The watcher answers on its own queue.
                post([weak, active] {
                    if (auto self = weak.lock()) {
                        self->assessmentChanged(active);
                    }
                });
            });
        assessmentWatcher_->start();
    }

    // Builds the start event text. Dereferencing location is guarded: locationProblem_ is set only
    // when location holds a value.
    std::string started = "started";
    if (safe) {
        started += " in safe mode";
    }
    if (locationProblem_) {
        started += "; cannot hide from here (" + std::string(rawValue(location->location)) +
                   "): " + *locationProblem_;
    }
    noteEvent(started);
    // The first pass starts only once every observer is in place, so no input arriving during
    // start is missed.
    requestReconcile("start");
}

// Counts the session as on console unless the login session dictionary plainly says otherwise. A
// missing service, a missing dictionary, a value that is not a dictionary, a missing key or a
// non-boolean value all yield true.
bool HidingController::readSessionOnConsole() const {
    if (!services_.loginSession) {
        return true;
    }
    const std::optional<PropertyListValue> dictionary = services_.loginSession->copyCurrentDictionary();
    if (!dictionary) {
        return true;
    }
    const std::optional<PropertyListDictionary> entries = dictionary->asDictionary();
    if (!entries) {
        return true;
    }
    const auto found = entries->find(LoginSessionKey::onConsole);
    if (found == entries->end()) {
        return true;
    }
    return found->second.asBool().value_or(true);
}

// Sends the current privacy guard setting; called again whenever hidden owners change.
void HidingController::updatePrivacyClient() {
    if (services_.setPrivacyClient) {
        services_.setPrivacyClient(preferences_->privacyGuardEnabled());
    }
}

// With no probe, Accessibility counts as trusted. With no probe, isCaptureActive counts capture as
// inactive. Both defaults lean toward hiding.
bool HidingController::isAccessibilityTrusted() const {
    return !services_.isAccessibilityTrusted || services_.isAccessibilityTrusted();
}

bool HidingController::isCaptureActive() const {
    return services_.isCaptureActive && services_.isCaptureActive();
}

// ---- Inputs

bool HidingController::isExtensionOrService(const std::optional<std::string>& bundleURL) const {
    // Example: "/X.app/Contents/PlugIns/Y.appex/" loses its final slash, is lowercased, ends with
    // ".appex" and yields true. A missing URL yields false, so the app counts as a normal app.
    if (!bundleURL) {
        return false;
    }
    const std::string path = lowercased(droppingFinalSlash(*bundleURL));
    return path.ends_with(".appex") || path.ends_with(".xpc");
}

// A restart of Control Center on macOS 26 redraws every system item; hiding waits for it there.
bool HidingController::isControlCenterOnMacOS26(const RunningAppsMonitor::RunningApp& app) const {
    // Only the Control Center bundle ID counts, and only when flags say system units are drawn in
    // their own windows. The comparison is done in lowercase, so kControlCenterBundleID must stay
    // lowercase.
    return flags_.drawsControlCenterUnitsInOwnWindows() && app.bundleID &&
           lowercased(*app.bundleID) == kControlCenterBundleID;
}

// Launches of extensions, services and the controller's own process are ignored. Every other
// launch ends in a pass, whether or not a branch below matched.
void HidingController::appLaunched(const RunningAppsMonitor::RunningApp& app) {
    if (!isStarted_ || isExtensionOrService(app.bundleURL) || app.pid == services_.ownPID) {
        return;
    }
    if (isControlCenterOnMacOS26(app)) {
        // Moves the hiding wait to kControlCenterSettle from now, which replaces the longer
        // kControlCenterGone deadline set when Control Center quit.
        controlCenterSettlesAt_ = now() + kControlCenterSettle;
    }
    if (app.bundleID) {
        const std::string launched = lowercased(*app.bundleID);
        bool hidden = false;
        // Compares case-insensitively, because hidden owner keys may differ in case from the
        // launched bundle ID. launchedHiddenKeys_ stores the lowercased form.
        for (const std::string& key : hiddenOwnerKeys()) {
            if (lowercased(key) == launched) {
                hidden = true;
                break;
            }
        }
        if (hidden) {
            launchedHiddenKeys_.insert(launched);
            if (services_.pictures) {
                services_.pictures->endBeforeHidingWait();
            }
            noteEvent("a hidden app launched");
        } else if (heldTarget_ && heldTarget_->allowlist &&
                   !Allowlist::admitsBundleID(heldTarget_->allowlist, *app.bundleID)) {
            // Only logs; the reconcile requested below does the re-applying.
            noteEvent("an app launched outside the allowlist: re-applying");
        }
    }
    requestReconcile("launch");
}

// Quits of extensions and services are ignored; every other quit ends in a pass.
void HidingController::appQuit(const RunningAppsMonitor::RunningApp& app) {
    if (!isStarted_ || isExtensionOrService(app.bundleURL)) {
        return;
    }
    if (isControlCenterOnMacOS26(app)) {
        // Hiding waits until Control Center runs again; its launch brings the wait back to 2 s.
        controlCenterSettlesAt_ = now() + kControlCenterGone;
    }
    requestReconcile("quit");
}

// Acts only under the hide policy for new apps. Owners the known-owners store lacks are skipped.
// Example: "com.example.tool", known and installed in Applications, not system-owned and not yet
// hidden, is set hidden and named in the event.
void HidingController::newOwnersSeen(const std::vector<std::string>& ownerIDs) {
    if (!isStarted_ || preferences_->newAppPolicy() != NewAppPolicy::hide) {
        return;
    }
    // macOS 27 is recognised by the absence of the separator mechanism. There, only apps installed
    // in Applications, in a subfolder of it, or in a system location are auto-hidden.
    const bool onMacOS27 = !flags_.usesSeparatorMechanism();
    std::vector<std::string> hidden;
    for (const std::string& id : ownerIDs) {
        const auto knownOwner = known_->owners().find(id);
        if (knownOwner == known_->owners().end()) {
            continue;
        }
        const InstallLocation location = knownOwner->second.location;
        if (onMacOS27 && location != InstallLocation::applications &&
            location != InstallLocation::applicationsSubfolder && location != InstallLocation::system) {
            continue;
        }
        if (id.empty() || std::string_view(id).starts_with("path:") ||
            std::string_view(id).starts_with(SystemItemUnits::kUnitIDPrefix)) {
            continue;
        }
        // The owner is never auto-hidden if it is the controller itself, a system owner or any
        // "com.apple." ID. An ID already hidden is skipped too; that lookup uses the unlowered ID.
        const std::string lower = lowercased(id);
        if (lower == lowercased(services_.ownBundleID) || systemOwnerBundleIDs().contains(lower) ||
            std::string_view(lower).starts_with("com.apple.") ||
            preferences_->hiddenOwnerIDs().contains(id)) {
            continue;
        }
        preferences_->setHidden(id, true);
        hidden.push_back(id);
    }
    if (hidden.empty()) {
        return;
    }
    // Joins the hidden IDs with kReasonSeparator: ["a", "b"] gives "a, b".
    std::string joined;
    for (const std::string& id : hidden) {
        joined += (joined.empty() ? "" : kReasonSeparator) + id;
    }
    noteEvent("new-app policy hid " + joined);
    updatePrivacyClient();
    requestReconcile("preferences changed");
}

// Runs on every catalog publish.
void HidingController::catalogChanged() {
    if (!isStarted_) {
        return;
    }
    const std::vector<pid_t> placements = catalog_->snapshot().drawnPlacements();
    if (std::find(placements.begin(), placements.end(), services_.ownPID) != placements.end()) {
        // This flag latches: once the own icon has been seen drawn, it stays true.
        ownIconSeenDrawn_ = true;
    }
    // Schedules a verification with no delay, but only when the own icon still needs a check, no
    // verification is already running and hiding is active.
    if (ownIconNeedsCheck_ && !verifyTask_ && state_.peek().kind == State::Kind::active) {
        scheduleVerification({Duration{0}});
    }
    if (services_.mechanism->movesIcons()) {
        // The bar check and the unit tracking read this very publish, before the catalog publishes
        // again.
        checkBarLayout();
        trackSystemItemUnits();
    }
    AllowlistInputs inputs = allowlistInputs();
    // A pass is requested only when the allowlist inputs differ from the last ones seen, so
    // unchanged publishes cost nothing.
    if (!lastInputs_ || *lastInputs_ != inputs) {
        lastInputs_ = std::move(inputs);
        requestReconcile("catalog changed");
    }
}

void HidingController::accessibilityChanged(bool trusted) {
    requestReconcile(trusted ? "Accessibility granted" : "Accessibility revoked");
}

void HidingController::captureChanged(bool inUse) {
    if (!preferences_->privacyGuardEnabled()) {
        return;
    }
    requestReconcile(inUse ? "capture started" : "capture ended");
}

void HidingController::sessionResignedActive() {
    if (!isStarted_) {
        return;
    }
    isSessionActive_ = false;
    noteEvent("session resigned active");
    // Pauses at once instead of waiting for the queued pass, then still queues the pass.
    pauseIfNeeded();
    requestReconcile("session inactive");
}

void HidingController::sessionBecameActive() {
    if (!isStarted_) {
        return;
    }
    isSessionActive_ = true;
    noteEvent("session became active");
    requestReconcile("session active");
}

void HidingController::didWake() {
    if (!isStarted_) {
        return;
    }
    if (services_.mechanism->movesIcons()) {
        // When icons move, a wake is treated as a bar layout change, so the mechanism hears of it
        // before the pass runs.
        barChanged("wake", BarChange::layout);
    } else {
        requestReconcile("wake");
    }
}

void HidingController::assessmentChanged(bool active) {
    if (active) {
        noteEvent("an exam session began");
        requestReconcile("an exam session began");
        return;
    }
    // When the exam ends, any overrule of the exam pause is dropped, so the next exam pauses
    // again.
    pauseReasons_.setAssessmentOverruled(false);
    noteEvent("the exam session ended");
    requestReconcile("the exam session ended");
}

void HidingController::barChanged(const std::string& reason, BarChange change) {
    if (!isStarted_) {
        return;
    }
    // The mechanism hears of the change before the pass is queued.
    services_.mechanism->barMayHaveChanged(change);
    if (waitingForQuietSince_) {
        // If a quiet wait is running, its start moves to now; a change seen during the wait begins
        // it afresh.
        waitingForQuietSince_ = now();
        log_.info("{} while changing the menu bar waits: asking again at once", reason);
    }
    requestReconcile(reason);
}

void HidingController::scheduleControlCenterSettle(Instant at) {
    // Only one settle task runs at a time. Deadlines at or beyond now + kControlCenterTaskLimit
    // get no task here.
    if (controlCenterTask_ || at >= now() + kControlCenterTaskLimit) {
        return;
    }
    controlCenterTask_ = spawn(controlCenterSettle(weak_from_this(), at));
}

Task<void> HidingController::controlCenterSettle(std::weak_ptr<HidingController> weak, Instant at) {
    // Cancelled or not, the pass looks again: the wait it ends may be over either way.
    co_await sleepUntil(at);
    auto self = weak.lock();
    if (!self) {
        co_return;
    }
    // The handle is cleared before the pass is requested, so that pass can schedule a new settle
    // task.
    self->controlCenterTask_.reset();
    self->requestReconcile("Control Center settled");
}

// ---- The request queue

void HidingController::requestReconcile(const std::string& reason) {
    // Coalesces requests. needsReconcile_ is set even when the reason is a duplicate or the list
    // already holds kMaxPendingReasons, so no request is dropped; only its text is. While a pass
    // is applying, no new task starts: the running loop sees needsReconcile_ again after the pass.
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!isStarted_) {
        return;
    }
    needsReconcile_ = true;
    if (pendingReasons_.size() < kMaxPendingReasons &&
        std::find(pendingReasons_.begin(), pendingReasons_.end(), reason) == pendingReasons_.end()) {
        pendingReasons_.push_back(reason);
    }
    if (isApplying_) {
        pauseIfNeeded();
        return;
    }
    if (reconcileTask_) {
        return;
    }
    reconcileTask_ = spawn(reconcileLoop(weak_from_this()));
}

// Runs passes while requests keep arriving. The strong pointer is released before every co_await,
// so a sleeping loop never keeps the controller alive. needsReconcile_ is cleared before the pass,
// so a request made during the pass triggers one more turn. Example: "launch" then "quit" in one
// turn make a single pass with the reasons "launch, quit".
Task<void> HidingController::reconcileLoop(std::weak_ptr<HidingController> weak) {
    while (true) {
        {
            auto self = weak.lock();
            if (!self || !self->isStarted_ || !self->needsReconcile_) {
                break;
            }
        }
        // One turn of the main loop first, so that requests made in the same turn coalesce.
        co_await sleepFor(Duration{0});
        std::string reasons;
        if (auto self = weak.lock()) {
            if (!self->isStarted_) {
                break;
            }
            self->needsReconcile_ = false;
            for (const std::string& reason : self->pendingReasons_) {
                reasons += (reasons.empty() ? "" : kReasonSeparator) + reason;
            }
            self->pendingReasons_.clear();
        } else {
            co_return;
        }
        co_await reconcile(weak, std::move(reasons));
    }
    // Clears the handle before settleQuietPass, so a request made there starts a fresh loop.
    if (auto self = weak.lock()) {
        self->reconcileTask_.reset();
        self->settleQuietPass();
    }
}

// ---- Events and state

void HidingController::noteEvent(const std::string& text) {
    // Logs the event, then stores it with a local time of day. Only the newest kMaxEvents lines
    // are kept. Example: at kMaxEvents lines, a push makes kMaxEvents + 1, and the oldest line is
    // erased.
    log_.info("{}", text);
    const Date at = date();
    const std::string line = at.timeOfDay(Runtime::current().clock().localUtcOffset()) + "  " + text;
    events_.modify([&](std::vector<std::string>& events) {
        events.push_back(line);
        if (events.size() > kMaxEvents) {
            events.erase(events.begin(), events.begin() + static_cast<long>(events.size() - kMaxEvents));
        }
    });
}

// An unchanged state is ignored, so no duplicate event is logged. inactiveSince_ keeps the first
// moment of inactivity, even across changes between inactive reasons.
void HidingController::setState(State state) {
    if (state == state_.peek()) {
        return;
    }
    if (state.kind == State::Kind::inactive) {
        if (!inactiveSince_) {
            inactiveSince_ = now();
        }
    } else {
        inactiveSince_.reset();
    }
    const std::string text = stateText(state);
    state_.set(std::move(state));
    noteEvent("state: " + text);
}

void HidingController::setUpdating(bool updating) {
    pauseReasons_.setUpdating(updating);
}

// Forgets the held target together with what it had applied, and reports zero hidden units.
void HidingController::dropHeldTarget() {
    heldTarget_.reset();
    appliedHidden_.clear();
    hiddenUnitCount_.setIfChanged(int64_t{0});
}

// ---- What the pass reads

std::set<std::string> HidingController::runningAppBundleIDs() const {
    // Running extensions, services and apps with no bundle ID are left out.
    std::set<std::string> ids;
    for (const auto& [pid, app] : running_->apps()) {
        if (isExtensionOrService(app.bundleURL) || !app.bundleID) {
            continue;
        }
        ids.insert(*app.bundleID);
    }
    return ids;
}

// Not const, because it grows sessionUniverse_. The universe only gains IDs during a session:
// installed, running and known-owner IDs add to it, and IDs that disappear stay in it. The empty
// string is removed each time.
AllowlistInputs HidingController::allowlistInputs() {
    AllowlistInputs inputs;
    inputs.hiddenBundleIDs = hiddenOwnerKeys();
    inputs.runningBundleIDs = runningAppBundleIDs();
    std::set<std::string> universe = sessionUniverse_;
    if (services_.installedApps) {
        const std::set<std::string> installed = services_.installedApps->bundleIDs();
        universe.insert(installed.begin(), installed.end());
    }
    universe.insert(inputs.runningBundleIDs.begin(), inputs.runningBundleIDs.end());
    for (const auto& [id, owner] : known_->owners()) {
        if (owner.bundleID) {
            universe.insert(*owner.bundleID);
        }
        if (owner.parentBundleID) {
            universe.insert(*owner.parentBundleID);
        }
        universe.insert(owner.ownerBundleIDs.begin(), owner.ownerBundleIDs.end());
    }
    universe.erase("");
    sessionUniverse_ = universe;
    inputs.allowedUniverse = std::move(universe);
    inputs.temporarilyAllowed = leases_->allowedBundleIDs();
    inputs.temporarilyAllowedSystemItems = leases_->allowedSystemItems();
    // Which system items and bundle IDs are omitted depends on the hidden system items, on whether
    // the separator mechanism is in use and on the OS flags in the preferences.
    const SystemItemOmissions omissions = systemItemOmissions(
        preferences_->hiddenSystemItemIDs(), flags_.usesSeparatorMechanism(), preferences_->osVersionFlags());
    inputs.omittedSystemItems = omissions.systemItems;
    inputs.omittedBundleIDs = omissions.bundleIDs;
    inputs.ownBundleID = services_.ownBundleID;
    return inputs;
}

// Caches by bundle path, including failed lookups, which are stored as an empty identifier and
// returned as nullopt. A failed path is never looked up again.
std::optional<std::string> HidingController::enclosingAppBundleID(const std::string& bundlePath) {
    auto cached = enclosingAppBundleIDs_.find(bundlePath);
    if (cached == enclosingAppBundleIDs_.end()) {
        std::string identifier;
        if (services_.bundles) {
            const BundleLookup lookup = services_.bundles->bundle(bundlePath);
            if (const BundleInfo* info = std::get_if<BundleInfo>(&lookup)) {
                identifier = info->identifier().value_or("");
            }
        }
        cached = enclosingAppBundleIDs_.emplace(bundlePath, identifier).first;
    }
    if (cached->second.empty()) {
        return std::nullopt;
    }
    return cached->second;
}

// Combines the peeks still returning with the current peek; a key in both appears once in the set.
std::set<std::string> HidingController::peekKeysShown() const {
    std::set<std::string> keys = peeksReturning_;
    if (peek_) {
        keys.insert(peek_->key);
    }
    return keys;
}

// ---- Quiet passes

void HidingController::settleQuietPass() {
    // Settles only when a quiet pass is pending and quietEnds_ has not changed since it was
    // recorded as settled. Then the ended keys are forgotten and quietSettledAt_ moves to
    // kQuietSettle from now.
    if (!quietPassPending_ || quietEndsSettled_ != quietEnds_) {
        return;
    }
    quietPassPending_ = false;
    quietEndedKeys_.clear();
    quietSettledAt_ = date() + kQuietSettle;
}

}  // namespace ombrix
