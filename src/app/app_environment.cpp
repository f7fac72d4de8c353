#include "app/app_environment.h"
#include "app/pictures_before_hiding_adapter.h"

#include "app/app_settings_outside.h"
#include "app/bar_drag_hooks.h"
#include "app/chevron_reveal_host.h"
#include "app/divider_neighbours.h"
#include "app/drag_image_window.h"
#include "app/install_location_validator.h"
#include "app/panel_outside.h"
#include "app/permission_center.h"
#include "app/privacy_guard.h"
#include "app/privacy_guard_reactions.h"
#include "app/reveal_hint_adapter.h"
#include "app/watchdog.h"
#include "catalog/installed_apps_index.h"
#include "catalog/known_owners_store.h"
#include "catalog/menu_bar_catalog.h"
#include "catalog/running_apps_monitor.h"
#include "catalog/scanner_readings.h"
#include "catalog/system_item_learner.h"
#include "catalog/system_item_ledger_store.h"
#include "catalog/system_preference_lookups.h"
#include "config/bar_order_memory.h"
#include "config/preferences.h"
#include "custom-icons/custom_icon_renderer.h"
#include "custom-icons/custom_icon_store.h"
#include "custom-icons/panel_picture_rules.h"
#include "hiding/controller/bar_order_recorder.h"
#include "hiding/controller/hiding_controller.h"
#include "hiding/controller/separator_stand_in.h"
#include "hiding/hiding_mechanism.h"
#include "item-rows/app_hiding_rows.h"
#include "item-rows/system_item_rows.h"
#include "menubar/app_identity_cache.h"
#include "menubar/bar_context.h"
#include "menubar/install_location.h"
#include "menubar/menu_bar_change_observer.h"
#include "menubar/menu_bar_scanner.h"
#include "menubar/menu_session_monitor.h"
#include "menubar/os_version_flags.h"
#include "menubar/running_application_list.h"
#include "menubar/screen_geometry.h"
#include "menubar/system_item_units.h"
#include "notifications/dock_reader.h"
#include "notifications/notification_monitor.h"
#include "notifications/notification_reactor.h"
#include "notifications/notification_refresher.h"
#include "notifications/notification_revealer.h"
#include "opening/clock_assist.h"
#include "opening/item_opener.h"
#include "opening/open_strategy_store.h"
#include "opening/opener_geometry.h"
#include "opening/reveal_lease.h"
#include "panel/panel_coordinator.h"
#include "panel/panel_view_model.h"
#include "panel/views/reveal_hint.h"
#include "personalise/panel_rename_model.h"
#include "pictures/bundle_glyph_provider.h"
#include "pictures/capture_coordinator.h"
#include "pictures/capture_job_runner.h"
#include "pictures/captured_image_provider.h"
#include "pictures/item_image_cache.h"
#include "pictures/item_image_provider.h"
#include "pictures/menu_bar_capturer.h"
#include "platform/processes.h"
#include "runtime/main_thread.h"
#include "runtime/observation.h"
#include "runtime/serial_queue.h"
#include "runtime/subscription.h"
#include "settings/app_updater.h"
#include "settings/settings_window_controller.h"
#include "themes/panel_theme_environment.h"
#include "themes/panel_theme_model.h"

namespace ombrix {

namespace {

// A click on a notification's proxy opens the item's menu as a click would, without telling the
// person it had to be shown first. Not a lambda: the task outlives the call that made it.
Task<void> openQuietly(std::weak_ptr<ItemOpener> opener, MenuBarItem item) {
    if (auto held = opener.lock()) {
        (void)co_await held->open(std::move(item), ItemOpener::Action::primary, true);
    }
}

// The questions more than one wiring step hands over, each holding its target weakly and answering
// its fallback once the target is gone.
std::function<bool()> isOpenerBusyOf(std::weak_ptr<ItemOpener> opener) {
    return [opener = std::move(opener)] {
        auto held = opener.lock();
        return held && held->isBusy();
    };
}

std::function<bool()> isScreenCaptureGrantedOf(std::weak_ptr<PermissionCenter> permissions) {
    return [permissions = std::move(permissions)] {
        auto center = permissions.lock();
        return center && center->isScreenCaptureGranted();
    };
}

std::function<bool()> isPanelOpenOf(std::weak_ptr<PanelCoordinator> panel) {
    return [panel = std::move(panel)] {
        auto held = panel.lock();
        return held && held->controller().phase() == OverflowPanelController::Phase::open;
    };
}

std::function<std::vector<MenuBarCatalog::CatalogApp>()> catalogAppsOf(
    std::weak_ptr<MenuBarCatalog> catalog) {
    return [catalog = std::move(catalog)] {
        auto held = catalog.lock();
        return held ? held->apps() : std::vector<MenuBarCatalog::CatalogApp>();
    };
}

std::function<HidingController::State()> hidingStateOf(std::weak_ptr<HidingController> hiding) {
    return [hiding = std::move(hiding)] {
        auto held = hiding.lock();
        return held ? held->state() : HidingController::State();
    };
}

std::function<bool()> isHidingApplyingOf(std::weak_ptr<HidingController> hiding) {
    return [hiding = std::move(hiding)] {
        auto held = hiding.lock();
        return held && held->isApplying();
    };
}

std::function<std::set<std::string>(const AppIdentity&)> hiddenKeysOf(
    std::weak_ptr<HidingController> hiding) {
    return [hiding = std::move(hiding)](const AppIdentity& app) {
        auto held = hiding.lock();
        return held ? held->hiddenKeys(app) : std::set<std::string>();
    };
}

std::function<AllowlistInputs()> allowlistInputsOf(std::weak_ptr<HidingController> hiding) {
    return [hiding = std::move(hiding)] {
        auto held = hiding.lock();
        return held ? held->allowlistInputs() : AllowlistInputs();
    };
}

}  // namespace

std::shared_ptr<AppEnvironment> AppEnvironment::make(Inputs inputs) {
    OMBRIX_ASSERT_MAIN_THREAD();
    auto environment = std::shared_ptr<AppEnvironment>(new AppEnvironment(std::move(inputs)));
    environment->build();
    return environment;
}

void AppEnvironment::start(bool safe) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (started_) {
        return;
    }
    started_ = true;
    startControllers(safe);
}

AppEnvironment::AppEnvironment(Inputs inputs)
    : inputs_(std::move(inputs)), log_("com.velmorn.ombrix", "updates") {}

// What every wiring step reads: the platform and macOS version, the program context, its own pid and
// bundle identifier, and the one screen geometry the bar's readers share.
struct AppEnvironment::Wiring {
    const Platform& platform;
    OSVersionFlags flags;
    const std::shared_ptr<ProgramContext>& context;
    pid_t ownPID = 0;
    std::string ownBundleID;
    std::shared_ptr<ScreenGeometry> geometry;
};

void AppEnvironment::build() {
    // The controllers, in exactly this order, one wiring step per subsystem; each step makes its
    // controllers, hands them the ones built before and holds its own subscriptions. What a controller
    // asks of one built after it goes through this environment, held weakly.
    const Platform& platform = inputs_.platform;
    const Wiring wiring{
        platform,
        inputs_.flags,
        inputs_.context,
        platform.processes->currentPID(),
        inputs_.ownBundleID,
        std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar)};
    buildCatalog(wiring);
    buildPermissions(wiring);
    buildHiding(wiring);
    buildSystemItemLearner(wiring);
    buildOpening(wiring);
    buildPictures(wiring);
    buildCaptures(wiring);
    buildBarOrderRecorder(wiring);
    // The monitor is made before the panel, whose cells mark the apps with notifications; like every
    // controller it starts only with the others.
    buildNotificationMonitor(wiring);
    buildCustomPictures(wiring);
    buildThemes(wiring);
    buildPanel(wiring);
    buildRefresher(wiring);
    buildRevealer(wiring);
    buildReactor(wiring);
    buildClockAssist(wiring);
    wireUpdates();
}

void AppEnvironment::buildCatalog(const Wiring& wiring) {
    const Platform& platform = wiring.platform;
    const OSVersionFlags& flags = wiring.flags;
    const std::shared_ptr<ScreenGeometry>& geometry = wiring.geometry;
    // 1. barOrder: BarOrderMemory on the standard defaults.
    barOrder_ = std::make_shared<BarOrderMemory>(platform.standardDefaults);
    // 2. The update suspension starts off and the log is made (the members above).
    // 3. preferences: the program's one Preferences, for the running macOS version, which Settings
    //    edits too.
    preferences_ = inputs_.preferences ? inputs_.preferences
                                       : std::make_shared<Preferences>(platform.standardDefaults, flags);
    // 4. running: RunningAppsMonitor.
    running_ = RunningAppsMonitor::make(
        platform.workspace, RunningAppsMonitor::sourceOf(inputs_.runningApplications),
        RunningAppsMonitor::OwnProcess{platform.processes->currentPID(),
                                       platform.bundles->mainBundle().identifier()},
        flags);
    // 5. known: KnownOwnersStore on the standard defaults.
    known_ = KnownOwnersStore::make(platform.standardDefaults, platform.application);
    // 6. catalog: MenuBarCatalog(running, known), reading through the one scanner.
    MenuBarScanner::BarSources sources =
        MenuBarScanner::BarSources::over(platform, geometry, flags, wiring.ownPID);
    sources.ownChangeInstant = [program = wiring.context] { return program->ownChange().last(); };
    sources.systemPreferenceValue =
        [domains = platform.preferencesDomains](const SystemItemUnits::VisibilityDefault& value) {
            return systemPreferenceValue(*domains, value);
        };
    scanner_ = std::make_shared<MenuBarScanner>(platform.accessibility, inputs_.runningApplications, sources);
    installedApps_ = std::make_shared<InstalledAppsIndex>(platform.fileSystem, flags);
    MenuBarCatalog::Services catalogServices;
    catalogServices.readings = std::make_shared<ScannerReadings>(
        ScannerReadings::Services{scanner_, geometry, platform.windowList, platform.accessibility,
                                  platform.workspace, platform.displays, wiring.context, flags});
    catalogServices.workspace = platform.workspace;
    catalogServices.makeChangeObserver = [services = MenuBarChangeObserver::Services{
                                              platform.accessibility, platform.workspace, platform.windowList,
                                              geometry, flags}](std::function<void()> onChange) {
        return MenuBarChangeObserver::make(services, std::move(onChange));
    };
    catalogServices.installedApps = installedApps_;
    catalogServices.isHidingEngaged = [mechanism = std::weak_ptr<HidingMechanism>(inputs_.mechanism)] {
        auto held = mechanism.lock();
        return held && held->isEngaged();
    };
    catalogServices.ownPID = wiring.ownPID;
    // A reading without Accessibility asks the permission center for a fresh reading.
    catalogServices.requestPermissionRead = [environment = weak_from_this()] {
        if (auto self = environment.lock(); self && self->permissions_) {
            self->permissions_->requestRead();
        }
    };
    // An app shown for a notification is not reported as the app that was notified while the bar is
    // quiet.
    catalogServices.withholdsNotifiedApp = [environment = weak_from_this()](const MenuBarSnapshot& snapshot) {
        auto self = environment.lock();
        return self && self->hiding_ &&
               self->hiding_->isQuiet(snapshot.drawnStateReadAt.value_or(snapshot.takenAt));
    };
    catalog_ = MenuBarCatalog::make(running_, known_, flags, std::move(catalogServices));
}

void AppEnvironment::buildPermissions(const Wiring& wiring) {
    const Platform& platform = wiring.platform;
    // 7. permissions: PermissionCenter on the standard defaults.
    permissions_ = PermissionCenter::make(
        PermissionCenter::Services{platform.accessibility, platform.permissions, platform.workspace},
        platform.standardDefaults);
    // 8. privacyGuard: PrivacyGuard.
    privacyGuard_ = PrivacyGuard::make(platform.audioObjects, platform.mediaIOObjects);
    // 9. systemItems: SystemItemLedgerStore on the standard defaults.
    systemItems_ = std::make_shared<SystemItemLedgerStore>(platform.standardDefaults);
}

void AppEnvironment::buildHiding(const Wiring& wiring) {
    const Platform& platform = wiring.platform;
    const OSVersionFlags& flags = wiring.flags;
    const std::shared_ptr<ScreenGeometry>& geometry = wiring.geometry;
    // 10. hiding: HidingController with catalog, preferences, known, running, permissions, privacyGuard,
    //     systemItems, the process's shared mechanism, the own bundle identifier ("com.velmorn.ombrix"
    //     when the main bundle has none) and the own pid; inactive and unstarted.
    HidingController::Services hidingServices;
    // A process started without a mechanism (tests of the launch alone) still gets one that hides
    // nothing, so that the controller always has an answer.
    hidingServices.mechanism = inputs_.mechanism ? inputs_.mechanism : std::make_shared<SeparatorStandIn>();
    hidingServices.ownBundleID = wiring.ownBundleID;
    hidingServices.ownPID = wiring.ownPID;
    // The coordinator is built later (step 18): the controller finds it through this environment.
    hidingServices.pictures = std::make_shared<PicturesBeforeHidingAdapter>([environment = weak_from_this()] {
        auto self = environment.lock();
        return self ? self->captures_ : std::shared_ptr<CaptureCoordinator>();
    });
    hidingServices.workspace = platform.workspace;
    hidingServices.loginSession = platform.loginSession;
    hidingServices.distributedNotifications = platform.distributedNotifications;
    hidingServices.fileSystem = platform.fileSystem;
    hidingServices.installedApps = installedApps_;
    hidingServices.bundles = platform.bundles;
    // A mechanism that moves icons must know when the person ⌘-drags icons across the bar.
    if (hidingServices.mechanism->movesIcons()) {
        hidingServices.barDrags =
            BarDragMonitor::make(BarDragMonitor::Services{platform.eventMonitors, platform.hidState,
                                                          platform.windows, wiring.context},
                                 *geometry, barDragHooks(wiring.context));
    }
    hidingServices.isAccessibilityTrusted = [permissions = std::weak_ptr<PermissionCenter>(permissions_)] {
        auto center = permissions.lock();
        return !center || center->isAccessibilityTrusted();
    };
    hidingServices.observeAccessibility =
        [permissions = std::weak_ptr<PermissionCenter>(permissions_)](std::function<void(bool)> change) {
            auto center = permissions.lock();
            return center ? center->addAccessibilityObserver(std::move(change)) : Subscription();
        };
    hidingServices.isCaptureActive = [guard = std::weak_ptr<PrivacyGuard>(privacyGuard_)] {
        auto held = guard.lock();
        return held && held->isCaptureActive();
    };
    hidingServices.observeCapture =
        [guard = std::weak_ptr<PrivacyGuard>(privacyGuard_)](std::function<void(bool)> change) {
            auto held = guard.lock();
            return held ? held->addCaptureObserver(std::move(change)) : Subscription();
        };
    hidingServices.setPrivacyClient = PrivacyGuard::hidingClientSetter(privacyGuard_);
    hidingServices.locationProblem = [platform, flags]() -> std::optional<HidingController::LocationProblem> {
        if (InstallLocationValidator::isAllowedLocation(platform, flags)) {
            return std::nullopt;
        }
        const InstallLocation location =
            classifyInstallLocation(platform.bundles->mainBundle().bundlePath, *platform.fileSystem);
        return HidingController::LocationProblem{location,
                                                 InstallLocationValidator::problemText(location, flags)};
    };
    if (auto domains = platform.preferencesDomains) {
        hidingServices.systemItemAccess.preferenceValue =
            [domains](const SystemItemUnits::VisibilityDefault& value) {
                return systemPreferenceValue(*domains, value);
            };
    }
    hiding_ = HidingController::make(catalog_, preferences_, known_, running_, systemItems_, flags,
                                     std::move(hidingServices));
}

void AppEnvironment::buildSystemItemLearner(const Wiring& wiring) {
    const Platform& platform = wiring.platform;
    // 11. systemItemLearner: SystemItemLearner with catalog, hiding, running, systemItems and the macOS
    //     version.
    SystemItemLearner::Hiding learnerHiding;
    const std::weak_ptr<HidingController> weakHiding = hiding_;
    learnerHiding.isInactive = [weakHiding] {
        auto held = weakHiding.lock();
        return held && held->state().kind == HidingController::State::Kind::inactive;
    };
    learnerHiding.observeState = [weakHiding](std::function<void()> handler) {
        return observeContinuously(
            [weakHiding] {
                if (auto held = weakHiding.lock()) {
                    (void)held->state();
                }
            },
            std::move(handler));
    };
    learnerHiding.isEngaged = [weakHiding] {
        auto held = weakHiding.lock();
        return held && held->mechanism() && held->mechanism()->isEngaged();
    };
    systemItemLearner_ =
        SystemItemLearner::make(catalog_, std::move(learnerHiding), running_, systemItems_, wiring.flags,
                                {platform.accessibility, platform.preferencesDomains});
}

void AppEnvironment::buildOpening(const Wiring& wiring) {
    const Platform& platform = wiring.platform;
    const OSVersionFlags& flags = wiring.flags;
    const std::shared_ptr<ScreenGeometry>& geometry = wiring.geometry;
    // 12. strategies: OpenStrategyStore on the standard defaults, for the divider below macOS 27, else for
    //     the menu bar agent.
    strategies_ = std::make_shared<OpenStrategyStore>(
        platform.standardDefaults,
        flags.usesSeparatorMechanism() ? HidingSystem::separator : HidingSystem::menuBarAgent);
    // 13. sessions: MenuSessionMonitor. Below macOS 27 the divider reads its own-menu and foreign-menu
    //     answers through the program's `DividerNeighbours`, set with the panel (step 20).
    MenuSessionMonitor::WindowServices sessionWindows(flags);
    sessionWindows.windowList = platform.windowList;
    sessionWindows.workspace = platform.workspace;
    sessionWindows.codeSignatures = platform.codeSignatures;
    sessionWindows.geometry = geometry;
    sessionWindows.program = wiring.context;
    sessionWindows.ownPID = wiring.ownPID;
    sessions_ = std::make_shared<MenuSessionMonitor>(
        MenuSessionMonitor::Environment{platform.distributedNotifications, platform.menus},
        std::move(sessionWindows));
    // The one reveal hint, built before the opener, which shows and takes it down through a
    // `RevealHintAdapter` holding it weakly.
    revealHint_ = RevealHint::make(
        {platform.windows, platform.screens, platform.appearance, platform.announcements, flags});
    // 14. opener: ItemOpener with catalog, hiding, preferences, strategies, sessions, running and
    //     systemItems; its caption is the one reveal hint, held weakly.
    ItemOpener::Environment opening(flags);
    opening.readingFrom(platform);
    opening.program = wiring.context;
    opening.currentDisplays = [geometry] { return OpenerGeometry::currentDisplays(*geometry); };
    opening.systemItemID = [flags](const MenuBarItem& item) {
        return OpenerGeometry::systemItemID(item, flags);
    };
    opening.sessions = sessions_;
    opening.strategies = strategies_;
    opening.running = running_;
    opening.ownPID = wiring.ownPID;
    // The opener pictures the icons it opened through the capture coordinator, built after it (step 18).
    opening.captures = [environment = weak_from_this()] {
        auto self = environment.lock();
        return self ? self->captures_ : std::shared_ptr<CaptureCoordinator>();
    };
    ItemOpener::RequestServices requests;
    requests.catalog = catalog_;
    requests.hiding = hiding_;
    requests.preferences = preferences_;
    requests.processes = platform.processes;
    requests.codeSignatures = platform.codeSignatures;
    requests.fileSystem = platform.fileSystem;
    requests.permissions = platform.permissions;
    requests.ledger = systemItems_;
    requests.preferencesDomains = platform.preferencesDomains;
    requests.systemItemName = [](const std::string& id) { return SystemItemRows::name(id); };
    // The pictures, built after the opener, know when each icon was first seen drawn.
    requests.firstSeenDrawn = [environment =
                                   weak_from_this()](const MenuBarItemKey& key) -> std::optional<Instant> {
        auto self = environment.lock();
        return self && self->captures_ ? self->captures_->firstSeenDrawn(key) : std::nullopt;
    };
    opener_ = std::make_shared<ItemOpener>(
        std::move(opening), ItemOpener::HoldServices{std::make_shared<RevealHintAdapter>(revealHint_)},
        std::move(requests));
}

void AppEnvironment::buildPictures(const Wiring& wiring) {
    const Platform& platform = wiring.platform;
    // 15. imageCache: ItemImageCache in its default folder (none without Application Support).
    imageCache_ = std::make_shared<ItemImageCache>(
        ItemImageCache::defaultDirectory(*platform.fileManager, *platform.fileSystem, *platform.bundles));
    // 16. images: CapturedImageProvider with imageCache, catalog and an AppIconImageProvider fallback. It
    //     draws an owner's bundle glyph only while Screen Recording is allowed; the bundle glyphs, built
    //     next, are asked through this environment, held weakly.
    CapturedImageProvider::Services services;
    services.bundleGlyph = [environment =
                                weak_from_this()](const MenuBarItem& item) -> std::optional<BundleGlyph> {
        auto self = environment.lock();
        return self && self->bundleGlyphs_ ? self->bundleGlyphs_->glyph(item) : std::nullopt;
    };
    services.screenRecordingAllowed = isScreenCaptureGrantedOf(permissions_);
    images_ = std::make_shared<CapturedImageProvider>(
        imageCache_, catalog_, std::make_shared<AppIconImageProvider>(platform.workspace),
        std::move(services));
    // 17. bundleGlyphs: BundleGlyphProvider with catalog.
    bundleGlyphs_ = BundleGlyphProvider::make(
        catalog_, {platform.fileManager, platform.fileSystem, platform.bundles, platform.codeSignatures});
    // A bundle glyph read makes every view that draws pictures draw again.
    bundleGlyphChanges_ =
        bundleGlyphs_->addChangeObserver([images = std::weak_ptr<CapturedImageProvider>(images_)] {
            if (auto held = images.lock()) {
                held->raiseRevision();
            }
        });
}

void AppEnvironment::buildCaptures(const Wiring& wiring) {
    const Platform& platform = wiring.platform;
    const OSVersionFlags& flags = wiring.flags;
    const std::shared_ptr<ScreenGeometry>& geometry = wiring.geometry;
    // 18. captures: CaptureCoordinator with catalog, permissions, hiding, known, sessions, opener,
    //     imageCache, images, a MenuBarCapturer, the own pid and the current capture source.
    //     The clock assist, built later, is asked through this environment, held weakly.
    CaptureCoordinator::Services services;
    services.isScreenCaptureAllowed = isScreenCaptureGrantedOf(permissions_);
    services.catalog = catalog_;
    services.known = known_;
    services.sessions = sessions_;
    services.cache = imageCache_;
    services.images = images_;
    services.screens = platform.screens;
    services.geometry = geometry;
    services.loginSession = platform.loginSession;
    services.workspace = platform.workspace;
    auto capturer = std::make_shared<MenuBarCapturer>(MenuBarCapturer::Services{
        platform.screenCapture, platform.permissions, platform.displays, wiring.ownPID});
    CaptureJobRunner::Services runner;
    runner.menuBarWindow = {platform.accessibility, platform.workspace, platform.displays};
    runner.statusWindows = {
        platform.accessibility, platform.windowList, platform.displays,
        std::shared_ptr<const OwnChangeInstant>(wiring.context, &wiring.context->ownChange()), wiring.ownPID};
    // A slow app or capture service must not hold the main loop up.
    runner.queue = std::make_shared<SerialQueue>(CaptureJobRunner::kQueueLabel);
    services.runJob = [capturer, runner](CaptureCoordinator::Job job) {
        return CaptureJobRunner::runJob(std::move(job), *capturer, runner);
    };
    services.isOpenerBusy = isOpenerBusyOf(opener_);
    services.isHidingApplying = isHidingApplyingOf(hiding_);
    services.hiddenOwnerKeys = [hiding = std::weak_ptr<HidingController>(hiding_)] {
        auto controller = hiding.lock();
        return controller ? controller->hiddenOwnerKeys() : std::set<std::string>();
    };
    services.heldHiddenItemKeys = [hiding = std::weak_ptr<HidingController>(hiding_)] {
        auto controller = hiding.lock();
        return controller ? controller->heldHiddenItemKeys() : std::set<std::string>();
    };
    services.isQuiet = [hiding = std::weak_ptr<HidingController>(hiding_)](Date at) {
        auto controller = hiding.lock();
        return controller && controller->isQuiet(at);
    };
    services.isHidingEngaged = [hiding = std::weak_ptr<HidingController>(hiding_)] {
        auto controller = hiding.lock();
        if (!controller) {
            return false;
        }
        const HidingController::State::Kind kind = controller->state().kind;
        return kind == HidingController::State::Kind::active ||
               kind == HidingController::State::Kind::applying;
    };
    services.holdsPicturesBack = [environment = weak_from_this()] {
        auto self = environment.lock();
        return self && self->clock_ && self->clock_->holdsPicturesBack();
    };
    services.ownFrames = [program = wiring.context, geometry] {
        return BarContext::current(program->ownStatusItems(), *geometry).ownFrames();
    };
    // Refresh Icons' grants are the controller's own; a gone controller grants nothing lasting.
    services.allowTemporarily = [hiding = std::weak_ptr<HidingController>(hiding_)](
                                    std::set<std::string> bundleIDs, Duration duration) {
        auto controller = hiding.lock();
        return controller ? controller->allowTemporarily(std::move(bundleIDs), {}, false, false, duration)
                          : UUID::random();
    };
    services.showEverythingTemporarily = [hiding =
                                              std::weak_ptr<HidingController>(hiding_)](Duration duration) {
        auto controller = hiding.lock();
        return controller ? controller->showEverythingTemporarily(false, false, duration) : UUID::random();
    };
    services.endLease = [hiding = std::weak_ptr<HidingController>(hiding_)](const UUID& lease) {
        if (auto controller = hiding.lock()) {
            controller->endLease(lease);
        }
    };
    services.waitUntilDrawn = [accessibility = platform.accessibility, workspace = platform.workspace](
                                  std::set<pid_t> pids, Duration limit) {
        return CaptureCoordinator::waitForDrawnItems(std::move(pids), limit, accessibility, workspace);
    };
    services.waitUntilShown = [windowList = platform.windowList, displays = platform.displays](
                                  std::set<uint32_t> windowIDs, Duration limit) {
        return CaptureCoordinator::waitForStatusWindows(std::move(windowIDs), limit, windowList, displays);
    };
    services.processExists = [processes = platform.processes](pid_t pid) {
        return processes->probe(pid) != ProcessProbe::noSuchProcess;
    };
    services.ownPID = wiring.ownPID;
    captures_ = CaptureCoordinator::make(std::move(services), flags);
}

void AppEnvironment::buildBarOrderRecorder(const Wiring& wiring) {
    const Platform& platform = wiring.platform;
    const OSVersionFlags& flags = wiring.flags;
    // 19. barOrderRecorder: BarOrderRecorder with catalog and barOrder.
    BarOrderRecorder::Sources orderSources;
    orderSources.skippedKeys = [hiding = std::weak_ptr<HidingController>(hiding_)] {
        auto controller = hiding.lock();
        return controller ? controller->peekKeysShown() : std::set<std::string>();
    };
    // From macOS 27 the system items stand in the remembered order in place of their campo entries.
    if (!flags.usesSeparatorMechanism()) {
        orderSources.unitOrder = [ledger = std::weak_ptr<SystemItemLedgerStore>(systemItems_)] {
            auto store = ledger.lock();
            return store ? store->ledger().orderedKeys() : std::vector<std::string>();
        };
    }
    barOrderRecorder_ = BarOrderRecorder::make(catalog_, barOrder_, platform.displays,
                                               {wiring.ownPID, wiring.ownBundleID}, std::move(orderSources));
}

void AppEnvironment::buildCustomPictures(const Wiring& wiring) {
    const Platform& platform = wiring.platform;
    // The person's own pictures: the one renderer the panel draws with and the refresher asks, and the
    // store of imported images with its chooser.
    iconRenderer_ = std::make_shared<CustomIconRenderer>(CustomIconRenderer::Services::from(platform));
    iconStore_ = CustomIconStore::make({platform.openPanels, platform.application, platform.fileManager,
                                        platform.bundles, platform.imageSources, platform.pdfDocuments,
                                        iconRenderer_});
}

void AppEnvironment::buildThemes(const Wiring& wiring) {
    // The program's one theme environment (the appearance and the macOS version the themes resolve
    // for) and the panel's theme over the preferences.
    themeEnvironment_ = PanelThemeEnvironment::make(wiring.platform.appearance, wiring.flags);
    themeModel_ = PanelThemeModel::make(preferences_, themeEnvironment_);
}

void AppEnvironment::buildPanel(const Wiring& wiring) {
    const Platform& platform = wiring.platform;
    const OSVersionFlags& flags = wiring.flags;
    const std::string& ownBundleID = wiring.ownBundleID;
    // 20. panel: PanelCoordinator with catalog, hiding, preferences, opener, sessions, barOrder, images.
    //     Below macOS 27 the divider reads whether the panel is open through the program's
    //     `DividerNeighbours`, which holds it weakly.
    double scale = 1;
    for (const ScreenInfo& screen : platform.screens->screens()) {
        scale = std::max(scale, screen.backingScaleFactor);
    }
    PanelViewModel::Services model;
    model.catalog = catalog_;
    model.hiding = hiding_;
    model.preferences = preferences_;
    model.opener = std::make_shared<PanelItemOpener>(
        opener_, [flags](const MenuBarItem& item) { return OpenerGeometry::systemItemID(item, flags); });
    model.images = images_;
    model.capturedImages = images_;
    model.barOrder = barOrder_;
    model.notifications = notifications_;
    model.renderer = iconRenderer_;
    tilePictures_ = std::make_shared<SystemItemTile::Pictures>();
    model.tilePictures = tilePictures_;
    appInfos_ = std::make_shared<PanelOwners::AppInfoCache>();
    model.appInfos = appInfos_;
    model.workspace = platform.workspace;
    model.application = platform.application;
    model.processes = platform.processes;
    model.symbols = platform.symbols;
    model.systemItems = systemItems_;
    model.running = running_;
    model.ownBundleID = ownBundleID;
    model.appearance = platform.appearance;
    model.announcements = platform.announcements;
    model.makeRename = [preferences = preferences_, announcements = platform.announcements,
                        application = platform.application,
                        appearance = platform.appearance](std::weak_ptr<PanelViewModel> panel) {
        return makePanelRenameModel({preferences, announcements, application, appearance}, std::move(panel));
    };
    model.setPrivacyClient = PrivacyGuard::hidingClientSetter(privacyGuard_);
    model.forgetUndrawn = [strategies =
                               std::weak_ptr<OpenStrategyStore>(strategies_)](const std::string& key) {
        if (auto held = strategies.lock()) {
            held->forgetUndrawn(key);
        }
    };
    model.powerSources = platform.powerSources;
    model.codeSignatures = platform.codeSignatures;
    model.fileSystem = platform.fileSystem;
    model.windows = platform.windows;
    model.scale = scale;
    model.geometry =
        std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
    model.eventMonitors = platform.eventMonitors;
    model.windows = platform.windows;
    // A dragged cell's picture floats on its own plate, resolved once as the drag starts.
    DragImageWindow::Services pictures{.osVersion = flags};
    pictures.windows = platform.windows;
    pictures.appearance = platform.appearance;
    pictures.hosting.windows = platform.windows;
    model.makeDragPicture = makeDragImageWindows(
        std::move(pictures), [theme = std::weak_ptr<PanelThemeModel>(themeModel_), flags] {
            if (auto held = theme.lock()) {
                return PanelThemeModel::resolve(PanelTheme::Surface::dragPlate, held->preferences(),
                                                held->environment());
            }
            PanelTheme::Input input(flags);
            input.surface = PanelTheme::Surface::dragPlate;
            return PanelTheme::resolve(input);
        });
    panelModel_ = PanelViewModel::make(std::move(model), flags);
    PanelCoordinator::Services panel = PanelCoordinator::Services::of(platform, flags);
    panel.ownPID = wiring.ownPID;
    panel.model = panelModel_;
    panel.theme = themeModel_;
    panel.sessions = sessions_;
    // The panel's hints under the chevron are the program's one reveal hint, as the opener's are.
    panel.outside = std::make_shared<PanelOutside>(platform.application, permissions_,
                                                   std::make_shared<RevealHintAdapter>(revealHint_));
    panel.showSettings = [window = inputs_.settingsWindow](std::optional<std::string> tab) {
        if (auto held = window.lock()) {
            held->show(settingsTab(tab));
        }
    };
    panel.editorRequests = inputs_.editorRequests;
    panel_ = PanelCoordinator::make(wiring.context, std::move(panel));
    // Below macOS 27 the divider, made before both, hears the panel and the menu sessions from now on.
    if (flags.usesSeparatorMechanism() && inputs_.dividerNeighbours) {
        inputs_.dividerNeighbours->set(panel_, sessions_);
    }
}

void AppEnvironment::buildNotificationMonitor(const Wiring& wiring) {
    const Platform& platform = wiring.platform;
    const OSVersionFlags& flags = wiring.flags;
    // 21. notifications: NotificationMonitor with preferences, catalog, running, permissions, hiding and a
    //     BannerWatcher (which the monitor makes). The apps the revealer shows in the bar are asked through
    //     this environment, none until the revealer is built.
    NotificationMonitor::Services notificationServices;
    notificationServices.preferences = preferences_;
    notificationServices.running = running_;
    notificationServices.catalogApps = catalogAppsOf(catalog_);
    notificationServices.hidingState = hidingStateOf(hiding_);
    notificationServices.isAccessibilityTrusted = [permissions =
                                                       std::weak_ptr<PermissionCenter>(permissions_)] {
        auto center = permissions.lock();
        return center && center->isAccessibilityTrusted();
    };
    notificationServices.isScreenCaptureGranted = isScreenCaptureGrantedOf(permissions_);
    notificationServices.shownInBar = [environment = weak_from_this()] {
        auto self = environment.lock();
        return self && self->revealer_ ? self->revealer_->shownOwnerIDs() : std::set<std::string>();
    };
    notificationServices.readingFrom(platform);
    notifications_ = std::make_shared<NotificationMonitor>(std::move(notificationServices), flags);
}

void AppEnvironment::buildRefresher(const Wiring& wiring) {
    const Platform& platform = wiring.platform;
    const OSVersionFlags& flags = wiring.flags;
    const std::shared_ptr<ScreenGeometry>& geometry = wiring.geometry;
    // 22. refresher: NotificationRefresher with preferences, catalog, hiding, opener, sessions, captures,
    //     images and notifications; from macOS 27 it follows the panel's opens and closes, and the
    //     revealer it holds back is asked through this environment, none until it is built.
    NotificationRefresher::Services services;
    services.preferences = preferences_;
    services.catalogApps = catalogAppsOf(catalog_);
    services.itemCount = [catalog = std::weak_ptr<MenuBarCatalog>(catalog_)](const MenuBarItem& item) {
        auto held = catalog.lock();
        return held ? held->itemCount(item) : int64_t{1};
    };
    services.hidingState = hidingStateOf(hiding_);
    services.isHidingApplying = isHidingApplyingOf(hiding_);
    services.hiddenKeys = hiddenKeysOf(hiding_);
    services.allowlistInputs = allowlistInputsOf(hiding_);
    services.reveal = [weakHiding = std::weak_ptr<HidingController>(hiding_)](
                          std::set<std::string> keys, const std::string& label, Duration duration) {
        auto held = weakHiding.lock();
        if (!held) {
            return NotificationRefresher::Grant{};
        }
        RevealLease::Reveal reveal;
        reveal.bundleIDs = std::move(keys);
        auto lease = std::make_shared<RevealLease>(
            held, std::move(reveal), label, Logger("com.velmorn.ombrix", "notifications"), true, duration);
        return NotificationRefresher::Grant{
            [lease](Duration needed, Instant until) { (void)lease->ensureRemaining(needed, until); },
            [lease](const std::string& reason) { lease->end(reason); }};
    };
    services.isOpenerBusy = isOpenerBusyOf(opener_);
    services.sessions = sessions_;
    services.captures = captures_;
    services.cache = imageCache_;
    services.isScreenCaptureGranted = isScreenCaptureGrantedOf(permissions_);
    services.notificationState = [monitor = std::weak_ptr<NotificationMonitor>(notifications_)](
                                     const std::string& ownerID) -> std::optional<OwnerNotificationState> {
        auto held = monitor.lock();
        return held ? held->state(ownerID) : std::nullopt;
    };
    services.isDisplayMirrored = [displays = platform.displays] {
        return DockReader::isDisplayMirrored(*displays);
    };
    services.drawsCapturedPicture = [iconRenderer = iconRenderer_, flags](
                                        const std::optional<IconChoice>& icon, PanelIconSource source) {
        PanelPictureRules::Input input{.osVersion = flags};
        input.icon = icon;
        input.iconSource = source;
        input.hasCapturedGlyph = true;
        input.screenRecordingGranted = true;
        const std::string value = icon ? icon->value.value_or("") : "";
        if (icon && icon->kind == IconChoice::Kind::symbol) {
            input.symbolExists = iconRenderer && iconRenderer->symbolExists(value);
        }
        // The renderer reads only bare stored names in the Icons folder, never a path.
        if (icon && icon->kind == IconChoice::Kind::image) {
            input.imageCopyExists = iconRenderer && iconRenderer->storedImage(value).has_value();
        }
        return PanelPictureRules::picture(input).kind == PanelPicture::Kind::capturedGlyph;
    };
    services.windows = platform.windows;
    services.geometry = geometry;
    // Below macOS 27 every hidden icon is drawn, beyond the screen's edge, so no picture goes stale: the
    // refresher is not wired and chooses nothing.
    if (flags.usesSeparatorMechanism()) {
        refresher_ = std::make_shared<NotificationRefresher>(std::move(services), flags);
        return;
    }
    // No app is chosen while one of the revealer's showings is revealing.
    services.mayShow = [environment = weak_from_this()] {
        auto self = environment.lock();
        return !self || !self->revealer_ || !self->revealer_->hasRevealingShowing();
    };
    refresher_ = std::make_shared<NotificationRefresher>(std::move(services), flags);
    // It renews stale pictures while the person looks at the panel.
    panelOpenings_.push_back(
        panel_->addOpenObserver([refresher = std::weak_ptr<NotificationRefresher>(refresher_)] {
            if (auto held = refresher.lock()) {
                held->panelDidOpen();
            }
        }));
    panelOpenings_.push_back(
        panel_->addCloseObserver([refresher = std::weak_ptr<NotificationRefresher>(refresher_)] {
            if (auto held = refresher.lock()) {
                held->panelDidClose();
            }
        }));
}

void AppEnvironment::buildRevealer(const Wiring& wiring) {
    const Platform& platform = wiring.platform;
    const OSVersionFlags& flags = wiring.flags;
    const std::shared_ptr<ScreenGeometry>& geometry = wiring.geometry;
    // 23. revealer: NotificationRevealer with preferences, catalog, running, hiding, opener, sessions,
    //     captures, panel, refresher, images and the own pid. A run of the refresher, a Refresh Icons and
    //     the opener make the bar busy. The chevron, made before the environment, is its proxy host.
    chevronHost_ = std::make_shared<ChevronRevealHost>(inputs_.chevron);
    NotificationRevealer::Services revealerServices;
    revealerServices.readingFrom(platform);
    revealerServices.geometry = geometry;
    revealerServices.preferences = preferences_;
    revealerServices.catalogApps = catalogAppsOf(catalog_);
    revealerServices.hidingState = hidingStateOf(hiding_);
    revealerServices.isHidingApplying = isHidingApplyingOf(hiding_);
    revealerServices.hiddenKeys = hiddenKeysOf(hiding_);
    revealerServices.allowlistInputs = allowlistInputsOf(hiding_);
    revealerServices.isPanelOpen = isPanelOpenOf(panel_);
    revealerServices.isOwnMenuTracking = [sessions = std::weak_ptr<MenuSessionMonitor>(sessions_)] {
        auto held = sessions.lock();
        return held && held->isOwnMenuTracking();
    };
    revealerServices.sessions = sessions_;
    revealerServices.proxyHost = [host = chevronHost_]() -> std::shared_ptr<RevealProxyHost> {
        return host->hasHost() ? host : nullptr;
    };
    revealerServices.running = running_;
    // The pictures a proxy beside the chevron shows.
    revealerServices.images = images_;
    const auto barContext = [program = wiring.context, geometry] {
        return BarContext::current(program->ownStatusItems(), *geometry);
    };
    RevealerBarReads::Services reads;
    reads.readingFrom(platform);
    reads.sessions = sessions_;
    reads.appItemPIDs = [catalog = std::weak_ptr<MenuBarCatalog>(catalog_)] {
        std::set<pid_t> pids;
        if (auto held = catalog.lock()) {
            for (const MenuBarItem& item : held->snapshot().items) {
                pids.insert(item.pid);
            }
        }
        return pids;
    };
    reads.barContext = barContext;
    reads.ownPID = wiring.ownPID;
    revealerServices.reads = std::make_shared<RevealerBarReads>(std::move(reads), flags);
    revealerServices.barContext = barContext;
    revealerServices.grantLease = [hiding = std::weak_ptr<HidingController>(hiding_)](
                                      RevealLease::Reveal reveal, std::string label, Logger log,
                                      Duration duration) -> std::shared_ptr<RevealLease> {
        auto held = hiding.lock();
        return held ? std::make_shared<RevealLease>(held, std::move(reveal), std::move(label), std::move(log),
                                                    true, duration)
                    : nullptr;
    };
    revealerServices.ownPID = wiring.ownPID;
    revealerServices.openItem = [opener = std::weak_ptr<ItemOpener>(opener_)](MenuBarItem item) {
        return openQuietly(opener, std::move(item));
    };
    revealerServices.isRefreshing = [refresher = std::weak_ptr<NotificationRefresher>(refresher_)] {
        auto held = refresher.lock();
        return held && held->isShowing();
    };
    revealerServices.isOpenerBusy = isOpenerBusyOf(opener_);
    // A shown app is pictured for the panel, unless the panel draws something else for it.
    revealerServices.captures = captures_;
    revealerServices.isScreenCaptureGranted = isScreenCaptureGrantedOf(permissions_);
    revealerServices.usesCapturedPicture =
        [refresher = std::weak_ptr<NotificationRefresher>(refresher_)](const std::string& ownerID) {
            auto held = refresher.lock();
            return !held || held->usesCapturedPicture(ownerID);
        };
    revealerServices.markTried =
        [refresher = std::weak_ptr<NotificationRefresher>(refresher_)](const std::string& ownerID) {
            if (auto held = refresher.lock()) {
                held->markTried(ownerID);
            }
        };
    revealer_ = std::make_shared<NotificationRevealer>(std::move(revealerServices), flags);
    // What the revealer shows in the bar changes what the chevron shows.
    shownChanges_ =
        revealer_->addShownChangeObserver([monitor = std::weak_ptr<NotificationMonitor>(notifications_)] {
            if (auto held = monitor.lock()) {
                held->updatePresentation();
            }
        });
}

void AppEnvironment::buildReactor(const Wiring& wiring) {
    const Platform& platform = wiring.platform;
    // 24. reactor: NotificationReactor with preferences, hiding, panel, privacyGuard, notifications and
    //     revealer; then the revealer's policy (weak) is the reactor.
    NotificationReactor::Services reactorServices;
    reactorServices.preferences = preferences_;
    reactorServices.revealer = revealer_;
    reactorServices.privacy = std::make_shared<PrivacyGuardReactions>(privacyGuard_);
    reactorServices.isCounted =
        [monitor = std::weak_ptr<NotificationMonitor>(notifications_)](const std::string& ownerID) {
            auto held = monitor.lock();
            return held && held->isCounted(ownerID);
        };
    reactorServices.hidingState = hidingStateOf(hiding_);
    reactorServices.isPanelOpen = isPanelOpenOf(panel_);
    reactorServices.isExamActive = [weakHiding = std::weak_ptr<HidingController>(hiding_)] {
        auto held = weakHiding.lock();
        return held && held->assessmentWatcher() && held->assessmentWatcher()->lastActive();
    };
    reactorServices.loginSession = platform.loginSession;
    reactorServices.displays = platform.displays;
    reactor_ = std::make_shared<NotificationReactor>(std::move(reactorServices));
    revealer_->setPolicy(reactor_);
    // The monitor's badge and banner events go to the reactor.
    notificationEvents_ =
        notifications_->addEventObserver([reactor = std::weak_ptr<NotificationReactor>(reactor_)](
                                             const std::string& ownerID, const BadgeEvent& event) {
            if (auto held = reactor.lock()) {
                held->handle(ownerID, event);
            }
        });
}

void AppEnvironment::buildClockAssist(const Wiring& wiring) {
    // 25. clock: ClockAssist with hiding, driving the controller's mechanism.
    clock_ = ClockAssist::make(hiding_, wiring.platform);
}

std::map<std::string, size_t> AppEnvironment::footprint() const {
    std::map<std::string, size_t> sizes;
    sizes["known owners"] = known_->owners().size();
    sizes["running apps"] = running_->apps().size();
    sizes["catalog apps"] = catalog_->apps().size();
    sizes["catalog items"] = catalog_->snapshot().items.size();
    sizes["catalog unmapped drawn"] = catalog_->snapshot().unmappedDrawn.size();
    sizes["catalog undrawn pids"] = catalog_->undrawnUnlistedPIDs().size();
    sizes["catalog follow-ups"] = catalog_->followUps().size();
    const MenuBarScanner::Memory& scanner = scanner_->memory();
    sizes["scanner pids with items"] = scanner.pidsWithItems.size();
    sizes["scanner bundles with items"] = scanner.bundleIDsWithItems.size();
    sizes["scanner back-off"] = scanner.backOff.size();
    sizes["scanner timeout streaks"] = scanner.timeoutStreak.size();
    sizes["scanner last records"] = scanner.lastRecords.size();
    sizes["scanner read times"] = scanner.lastReadTimes.size();
    sizes["scanner unit windows"] = scanner.lastUnitWindows.size();
    sizes["scanner fixed windows"] = scanner.lastFixedWindows.size();
    sizes["system item ledger"] = systemItems_->ledger().entries.size();
    sizes["learned strategies"] = strategies_->learned().size();
    sizes["undrawn records"] = strategies_->undrawn().size();
    sizes["session undrawn"] = strategies_->sessionUndrawn().size();
    sizes["self-placing"] = strategies_->selfPlacing().size();
    sizes["capture misses"] = captures_->misses().size();
    sizes["captures in flight"] = captures_->inFlight().size();
    sizes["notification states"] = notifications_->states().size();
    sizes["notification dock owners"] = notifications_->dockOwners().size();
    sizes["notification tracks"] = notifications_->tracks().size();
    sizes["notification showings"] = revealer_->showings().size();
    sizes["panel cells"] = panelModel_->cells().size();
    sizes["item image cache"] = imageCache_->storedKeys().size();
    sizes["pictures made"] = images_->renderedCount();
    sizes["bundle glyph owners"] = bundleGlyphs_->statusLines().size();
    return sizes;
}

AppEnvironment::~AppEnvironment() {
    if (updateDeadline_) {
        updateDeadline_->cancel();
    }
}

// The update suspension: the hiding controller and the software updater end it or begin it.
void AppEnvironment::wireUpdates() {
    updateSuspensionEnded_ = hiding_->addUpdateSuspensionEndedObserver([environment = weak_from_this()] {
        if (auto self = environment.lock()) {
            self->updateEnded();
        }
    });
    // The updater's events reach the object graph from here on.
    if (inputs_.updater) {
        updaterObservations_.push_back(
            inputs_.updater->addPrepareForUpdateObserver([environment = weak_from_this()] {
                if (auto self = environment.lock()) {
                    self->prepareForUpdate();
                }
            }));
        updaterObservations_.push_back(
            inputs_.updater->addUpdateEndedObserver([environment = weak_from_this()] {
                if (auto self = environment.lock()) {
                    self->updateEnded();
                }
            }));
    }
}

void AppEnvironment::startControllers(bool safe) {
    startedSafe_ = safe;
    // 2. RunningAppsMonitor.start().
    running_->start();
    // 3. MenuBarCatalog.start().
    catalog_->start();
    // 4. SystemItemLearner.start().
    systemItemLearner_->start();
    // 5. The bar order recorder's observation loop, then one record of the current snapshot.
    barOrderRecorder_->start();
    // 6. PermissionCenter: when not yet polling, restartPolling(readNow: true).
    permissions_->startPolling();
    // 7. PrivacyGuard: when the preferences' privacyGuardEnabled holds, setClient(hiding, active: true).
    if (preferences_->privacyGuardEnabled()) {
        privacyGuard_->setClient(PrivacyGuard::Client::hiding, true);
    }
    // 8. HidingController.start(safe) with the flag.
    hiding_->start(safe);
    // 9. MenuSessionMonitor.start().
    sessions_->start();
    // 10. CaptureCoordinator.start.
    captures_->start();
    // 11. BundleGlyphProvider: its observation loop and one refresh.
    bundleGlyphs_->start();
    // 12. ItemOpener.start().
    opener_->start();
    // 13. NotificationRevealer.start.
    revealer_->start();
    // 14. NotificationReactor: its observation loop and updatePrivacyDemand.
    reactor_->start();
    // 15. NotificationMonitor.start.
    notifications_->start();
    // 16. ClockAssist.start() (it acts only on macOS 27 and later).
    clock_->start();
    // 17. CustomIconStore.pruneUnusedCopies() with the preferences.
    iconStore_->pruneUnusedCopies(*preferences_);
}

void AppEnvironment::stopReadingTheBar() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (catalog_) {
        catalog_->stop();
    }
    if (captures_) {
        captures_->stop();
    }
}

void AppEnvironment::prepareForUpdate() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (isPreparedForUpdate_) {
        return;
    }
    isPreparedForUpdate_ = true;
    if (inputs_.watchdog) {
        inputs_.watchdog->installingUpdate = true;
    }
    // An open under way would reveal icons while hiding stops for the update.
    opener_->cancel();
    hiding_->beginUpdateSuspension();
    stopReadingTheBar();
    log_.notice("an update is being installed: hiding, the catalog and the captures stopped");
    updateDeadline_ = spawn(runUpdateDeadline(weak_from_this()));
}

Task<void> AppEnvironment::runUpdateDeadline(std::weak_ptr<AppEnvironment> environment) {
    const bool elapsed = co_await sleepFor(kUpdateGrace);
    if (!elapsed || co_await isCancelled()) {
        co_return;
    }
    auto self = environment.lock();
    if (!self) {
        co_return;
    }
    auto quitRequested = self->inputs_.quitRequested.lock();
    if (!quitRequested || quitRequested->load()) {
        co_return;
    }
    self->log_.notice("the update did not quit Ombrix within {} s: hiding resumes",
                      std::chrono::duration_cast<std::chrono::seconds>(kUpdateGrace).count());
    self->updateEnded();
}

void AppEnvironment::updateEnded() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!isPreparedForUpdate_) {
        return;
    }
    isPreparedForUpdate_ = false;
    if (updateDeadline_) {
        updateDeadline_->cancel();
        updateDeadline_.reset();
    }
    if (inputs_.watchdog) {
        inputs_.watchdog->installingUpdate = false;
    }
    catalog_->start();
    // CaptureCoordinator.start.
    captures_->start();
    if (hiding_->isUpdating()) {
        hiding_->setUpdating(false);
        hiding_->noteEvent("the update did not quit Ombrix: hiding resumes");
        hiding_->requestReconcile("update ended");
    }
    log_.notice("the update ended without quitting Ombrix: hiding, the catalog and the captures start again");
}

}  // namespace ombrix
