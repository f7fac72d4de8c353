// AppEnvironment: the program's object graph. One instance, built once during launch, owning exactly
// one instance of every long-lived controller for the life of the process.
//
// `make(inputs)` builds the controllers over what the entry made before them (the platform, the macOS
// version, the program context, the hiding mechanism, the one preferences, the chevron, the updater, the
// Settings window), each handed here once; `start(safe)` starts them in a fixed order, once. The
// controllers are built in a fixed order, one wiring step per subsystem: each step makes its controllers,
// hands them the ones built before, and subscribes the callbacks between them, each holding its target
// weakly; what a controller asks of one built after it goes through this environment. Both orders are
// written out in the source, one place per controller. The environment never reaches back into the
// objects that built it: it knows only its inputs.
//
// The environment also carries the update suspension: while the software updater installs an update,
// `prepareForUpdate` stops hiding, the catalog and icon pictures, and `updateEnded` starts them again,
// called by the updater when the cycle ends without quitting, by the hiding controller when the person
// resumes, or by the deadline `kUpdateGrace` after the suspension began, unless the app is quitting by
// then. A second `prepareForUpdate` during a suspension changes nothing; `updateEnded` without one does
// nothing.
//
// Main thread: construction, start, the wiring closures, the suspension and its deadline task. Never
// torn down while the process runs; nothing is stopped at quit (termination releases hiding through the
// mechanism).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "item-rows/system_item_tile.h"
#include "menubar/os_version_flags.h"
#include "platform/platform.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/subscription.h"
#include "runtime/task.h"

namespace ombrix {

class AppEditorRequests;
class AppUpdater;
class BarOrderMemory;
class BarOrderRecorder;
class BundleGlyphProvider;
class CaptureCoordinator;
class CapturedImageProvider;
class ClockAssist;
class CustomIconRenderer;
class CustomIconStore;
class DividerNeighbours;
class HidingMechanism;
class HidingController;
class InstalledAppsIndex;
class ItemOpener;
class ItemImageCache;
class KnownOwnersStore;
class MenuBarCatalog;
class MenuBarScanner;
class MenuSessionMonitor;
class ChevronRevealHost;
class NotificationMonitor;
class NotificationReactor;
class NotificationRefresher;
class NotificationRevealer;
class ProxyHost;
class OpenStrategyStore;
class PanelCoordinator;
class PanelThemeEnvironment;
class PanelThemeModel;
class PanelViewModel;
class PermissionCenter;
class Preferences;
class PrivacyGuard;
class ProgramContext;
class RevealHint;
class RunningApplicationList;
class RunningAppsMonitor;
class SettingsWindowController;
class SystemItemLearner;
class SystemItemLedgerStore;
namespace PanelOwners {
class AppInfoCache;
}  // namespace PanelOwners
class Watchdog;

class AppEnvironment : public std::enable_shared_from_this<AppEnvironment> {
public:
    // How long an update may take to quit the app before hiding resumes on its own.
    static constexpr Duration kUpdateGrace = seconds(60);

    // What the environment is built over, made before it and handed here once.
    struct Inputs {
        Platform platform;
        // The running macOS, read once at launch.
        OSVersionFlags flags;
        std::shared_ptr<ProgramContext> context;
        // The one hiding mechanism; none (tests of the launch alone) gets a stand-in that hides nothing.
        std::shared_ptr<HidingMechanism> mechanism;
        std::shared_ptr<RunningApplicationList> runningApplications;
        // The program's one preferences, which Settings edits too.
        std::shared_ptr<Preferences> preferences;
        // The program's own bundle identifier ("com.velmorn.ombrix" when the main bundle has none).
        std::string ownBundleID;
        // Below macOS 27: the divider's view of the panel and the menu sessions, told of both once built.
        std::shared_ptr<DividerNeighbours> dividerNeighbours;
        // The chevron, made before the environment: it hosts the notification revealer's proxies.
        std::weak_ptr<ProxyHost> chevron;
        // The updater, whose install suspends hiding; none: no suspension from it.
        std::shared_ptr<AppUpdater> updater;
        // The watch of the main thread, told while an update installs; none in runs on virtual time.
        std::shared_ptr<Watchdog> watchdog;
        // Set once the system asks the app to quit; the update deadline reads it.
        std::weak_ptr<const std::atomic<bool>> quitRequested;
        // The Settings window the panel's actions show.
        std::weak_ptr<SettingsWindowController> settingsWindow;
        // Where the panel's "Change Icon…" asks for the name and icon editor.
        std::shared_ptr<AppEditorRequests> editorRequests;
    };

    static std::shared_ptr<AppEnvironment> make(Inputs inputs);
    // Starts the controllers, safe or not; only the first call does anything.
    void start(bool safe);

    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;
    ~AppEnvironment();

    void prepareForUpdate();
    // The catalog and the captures stop, so that nothing reads the bar or pictures icons: when the program
    // ends, once its icons are released, and while an update is installed. Main thread.
    void stopReadingTheBar();
    void updateEnded();
    bool isPreparedForUpdate() const { return isPreparedForUpdate_; }

    // The entry counts of the controllers' in-memory tables and caches, by name: a read-only report for
    // long runs, which must see every one of them stay flat as the days go by. Main thread.
    std::map<std::string, size_t> footprint() const;

    // Whether the controllers were started safe (hiding paused from the start).
    bool startedSafe() const { return startedSafe_; }
    // The clock assist, built last of the controllers.
    const std::shared_ptr<ClockAssist>& clock() const { return clock_; }

    // The controllers built so far, for the ones built after them and for tests.
    const std::shared_ptr<BarOrderMemory>& barOrder() const { return barOrder_; }
    const std::shared_ptr<Preferences>& preferences() const { return preferences_; }
    const std::shared_ptr<RunningAppsMonitor>& running() const { return running_; }
    const std::shared_ptr<KnownOwnersStore>& known() const { return known_; }
    const std::shared_ptr<MenuBarCatalog>& catalog() const { return catalog_; }
    const std::shared_ptr<PermissionCenter>& permissions() const { return permissions_; }
    const std::shared_ptr<PrivacyGuard>& privacyGuard() const { return privacyGuard_; }
    const std::shared_ptr<SystemItemLedgerStore>& systemItems() const { return systemItems_; }
    const std::shared_ptr<HidingController>& hiding() const { return hiding_; }
    const std::shared_ptr<SystemItemLearner>& systemItemLearner() const { return systemItemLearner_; }
    const std::shared_ptr<OpenStrategyStore>& strategies() const { return strategies_; }
    const std::shared_ptr<MenuSessionMonitor>& sessions() const { return sessions_; }
    // The one opener of hidden icons; others reach it here.
    const std::shared_ptr<ItemOpener>& opener() const { return opener_; }
    // The icon pictures: the stored glyphs, the provider the views draw icons from, and the glyphs read
    // from curated apps' bundles.
    const std::shared_ptr<ItemImageCache>& imageCache() const { return imageCache_; }
    const std::shared_ptr<CapturedImageProvider>& images() const { return images_; }
    const std::shared_ptr<BundleGlyphProvider>& bundleGlyphs() const { return bundleGlyphs_; }
    const std::shared_ptr<CaptureCoordinator>& captures() const { return captures_; }
    // The program's one caption under the chevron or a revealed icon.
    const std::shared_ptr<RevealHint>& revealHint() const { return revealHint_; }
    const std::shared_ptr<BarOrderRecorder>& barOrderRecorder() const { return barOrderRecorder_; }
    const std::shared_ptr<PanelCoordinator>& panel() const { return panel_; }
    const std::shared_ptr<NotificationMonitor>& notifications() const { return notifications_; }
    const std::shared_ptr<NotificationRevealer>& revealer() const { return revealer_; }
    const std::shared_ptr<NotificationRefresher>& refresher() const { return refresher_; }
    const std::shared_ptr<NotificationReactor>& reactor() const { return reactor_; }
    // The store of the person's imported pictures: its chooser, its imports and the clean-up at start.
    const std::shared_ptr<CustomIconStore>& iconStore() const { return iconStore_; }
    // The one renderer of the person's own pictures (symbols, emoji, imported images).
    const std::shared_ptr<CustomIconRenderer>& iconRenderer() const { return iconRenderer_; }
    // The owner names the panel found without a cell, kept for the program's run and shared with the
    // Panel and Notifications tabs.
    const std::shared_ptr<PanelOwners::AppInfoCache>& appInfos() const { return appInfos_; }
    // The pictures of system item tiles the panel drew, shared with the Theme preview and the Panel tab.
    const std::shared_ptr<SystemItemTile::Pictures>& tilePictures() const { return tilePictures_; }
    // The program's one theme environment, which the Theme section resolves with too.
    const std::shared_ptr<PanelThemeEnvironment>& themeEnvironment() const { return themeEnvironment_; }

private:
    struct Wiring;

    explicit AppEnvironment(Inputs inputs);
    // Builds the controllers, one wiring step per subsystem in the order of start-up; each step makes its
    // controllers, hands them their neighbours and holds its own subscriptions.
    void build();
    void buildCatalog(const Wiring& wiring);
    void buildPermissions(const Wiring& wiring);
    void buildHiding(const Wiring& wiring);
    void buildSystemItemLearner(const Wiring& wiring);
    void buildOpening(const Wiring& wiring);
    void buildPictures(const Wiring& wiring);
    void buildCaptures(const Wiring& wiring);
    void buildBarOrderRecorder(const Wiring& wiring);
    void buildCustomPictures(const Wiring& wiring);
    void buildThemes(const Wiring& wiring);
    void buildPanel(const Wiring& wiring);
    void buildNotificationMonitor(const Wiring& wiring);
    void buildRefresher(const Wiring& wiring);
    void buildRevealer(const Wiring& wiring);
    void buildReactor(const Wiring& wiring);
    void buildClockAssist(const Wiring& wiring);
    void wireUpdates();
    void startControllers(bool safe);
    static Task<void> runUpdateDeadline(std::weak_ptr<AppEnvironment> environment);

    const Inputs inputs_;
    bool started_ = false;
    // The controllers, in the order they are built (see the constructor).
    std::shared_ptr<BarOrderMemory> barOrder_;
    std::shared_ptr<Preferences> preferences_;
    std::shared_ptr<RunningAppsMonitor> running_;
    std::shared_ptr<KnownOwnersStore> known_;
    // The catalog reads through the one scanner and refreshes the one installed-apps index.
    std::shared_ptr<MenuBarScanner> scanner_;
    std::shared_ptr<InstalledAppsIndex> installedApps_;
    std::shared_ptr<MenuBarCatalog> catalog_;
    std::shared_ptr<PermissionCenter> permissions_;
    std::shared_ptr<PrivacyGuard> privacyGuard_;
    std::shared_ptr<SystemItemLedgerStore> systemItems_;
    std::shared_ptr<HidingController> hiding_;
    std::shared_ptr<SystemItemLearner> systemItemLearner_;
    std::shared_ptr<OpenStrategyStore> strategies_;
    std::shared_ptr<MenuSessionMonitor> sessions_;
    std::shared_ptr<ItemImageCache> imageCache_;
    std::shared_ptr<CapturedImageProvider> images_;
    std::shared_ptr<BundleGlyphProvider> bundleGlyphs_;
    std::shared_ptr<CaptureCoordinator> captures_;
    std::shared_ptr<RevealHint> revealHint_;
    std::shared_ptr<ItemOpener> opener_;
    std::shared_ptr<BarOrderRecorder> barOrderRecorder_;
    // The one renderer of the person's own pictures: the panel draws with it, the refresher asks it.
    std::shared_ptr<CustomIconRenderer> iconRenderer_;
    std::shared_ptr<CustomIconStore> iconStore_;
    std::shared_ptr<PanelThemeEnvironment> themeEnvironment_;
    std::shared_ptr<PanelThemeModel> themeModel_;
    std::shared_ptr<PanelOwners::AppInfoCache> appInfos_;
    std::shared_ptr<SystemItemTile::Pictures> tilePictures_;
    std::shared_ptr<PanelViewModel> panelModel_;
    std::shared_ptr<PanelCoordinator> panel_;
    std::shared_ptr<NotificationMonitor> notifications_;
    std::shared_ptr<ChevronRevealHost> chevronHost_;
    std::shared_ptr<NotificationRefresher> refresher_;
    std::shared_ptr<NotificationRevealer> revealer_;
    std::shared_ptr<NotificationReactor> reactor_;
    Subscription bundleGlyphChanges_;
    Subscription notificationEvents_;
    Subscription shownChanges_;
    // From macOS 27 the panel's opens and closes start and stop the refresher.
    std::vector<Subscription> panelOpenings_;
    bool isPreparedForUpdate_ = false;
    std::optional<TaskHandle> updateDeadline_;
    Subscription updateSuspensionEnded_;
    std::vector<Subscription> updaterObservations_;
    Logger log_;
    bool startedSafe_ = false;
    std::shared_ptr<ClockAssist> clock_;
};

}  // namespace ombrix
