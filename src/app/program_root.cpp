#include "app/program_root.h"

#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/app_settings_outside.h"
#include "app/chevron_app_icon_image.h"
#include "app/chevron_hiding_adapter.h"
#include "app/settings_side.h"
#include "app/termination_signal_sources.h"
#include "catalog/known_owners_store.h"
#include "catalog/menu_bar_catalog.h"
#include "hiding/hiding_mechanism.h"
#include "item-rows/app_hiding_rows.h"
#include "menubar/program_context.h"
#include "menubar/running_application_list.h"
#include "opening/item_opener.h"
#include "panel/chevron/status_item_controller.h"
#include "personalise/app_editor_handoff.h"
#include "personalise/app_editor_popover.h"
#include "runtime/main_thread.h"
#include "runtime/observation.h"
#include "settings/app_updater.h"
#include "settings/settings_window_controller.h"
#include "shortcuts/hot_key_center.h"
#include "shortcuts/notification_center_shortcut_controller.h"
#include "shortcuts/panel_shortcut_controller.h"
#include "shortcuts/shortcut_controllers.h"
#include "ui/platform_symbol_source.h"

namespace ombrix {

namespace {

// The process-wide objects the launch sequence uses before anything hides: the program's context and
// its one hiding mechanism, the main thread's watch, the hot-key registry, the running-applications
// list, the termination-signal sources, the version values, the own bundle identifier (read here, once
// per program), the symbols the program's windows draw with and the one preferences.
void buildProcessWide(AppProcess& process, std::shared_ptr<ProgramContext> context, SharedMechanism mechanism,
                      std::shared_ptr<Watchdog> watchdog) {
    const Platform& platform = process.platform;
    process.context = std::move(context);
    process.sharedMechanism = std::move(mechanism.mechanism);
    process.dividerNeighbours = std::move(mechanism.dividerNeighbours);
    process.watchdog = std::move(watchdog);
    process.hotKeys = HotKeyCenter::make(platform.hotKeys);
    process.runningApplications = RunningApplicationList::make(platform.workspace);
    process.signals =
        TerminationSignalSources::make(platform.processes, platform.application, process.sharedMechanism);
    process.version = AppVersion::of(platform.bundles->mainBundle());
    process.ownBundleID = AppHidingRows::ownBundleIdentifier(*platform.bundles);
    process.symbols = std::make_shared<const ui::PlatformSymbolSource>(platform.symbols);
    process.editorPopover = std::make_shared<AppEditorPopover>();
    process.editorHandoff = std::make_shared<AppEditorHandoff>();
    process.preferences = std::make_shared<ProgramPreferences>(platform.standardDefaults, process.osVersion);
}

// The chevron, before the divider and the object graph: what it uses of the program until the graph
// exists, each held weakly.
std::shared_ptr<StatusItemController> buildChevron(const AppProcess& process) {
    ChevronServices services;
    services.showSettings =
        [window = std::weak_ptr(process.settings.settingsWindow)](std::optional<std::string> tab) {
            if (auto held = window.lock()) {
                held->show(settingsTab(tab));
            }
        };
    services.releaseSharedMechanism = [mechanism = std::weak_ptr(process.sharedMechanism)] {
        if (auto held = mechanism.lock()) {
            held->release(ReleaseReason::user);
        }
    };
    // The update item: shown while the updater runs, naming a found update, checking as the person asks.
    const std::weak_ptr<AppUpdater> updater = process.settings.updater;
    services.hasUpdater = [updater] {
        auto held = updater.lock();
        return held && held->updater() != nullptr;
    };
    services.pendingVersion = [updater]() -> std::optional<std::string> {
        auto held = updater.lock();
        return held ? held->pendingVersion() : std::nullopt;
    };
    services.checkForUpdates = [updater, application = process.platform.application] {
        if (auto held = updater.lock()) {
            application->activate();
            held->checkForUpdates();
        }
    };
    return StatusItemController::make(process.platform, process.osVersion, process.context,
                                      std::move(services));
}

// The chevron meets the object graph: it opens the panel, draws the notification monitor's badge and
// cancels the opener's work; without a graph it takes its paths for their absence.
void connectChevron(StatusItemController& chevron, const std::shared_ptr<AppEnvironment>& environment,
                    const Platform& platform) {
    ChevronEnvironment connected;
    if (environment) {
        connected.preferences = environment->preferences();
        connected.panel = environment->panel();
        // The chevron's dot, count or app icon for notifications of hidden apps.
        connected.notifications = environment->notifications();
        if (environment->hiding()) {
            connected.hiding = std::make_shared<ChevronHidingAdapter>(environment->hiding());
        }
        if (environment->opener()) {
            connected.cancelOpening = [opener = std::weak_ptr<ItemOpener>(environment->opener())] {
                if (auto held = opener.lock()) {
                    held->cancel();
                }
            };
        }
        // The notifying app's own icon. The panel's owner lookup is not part of the environment yet, so
        // owners that neither the catalog nor the known owners hold get the generic app icon.
        if (environment->catalog() && environment->known() && platform.workspace && platform.fileManager) {
            connected.appIcon =
                [catalog = std::weak_ptr(environment->catalog()), known = std::weak_ptr(environment->known()),
                 workspace = platform.workspace,
                 files = platform.fileManager](const std::string& ownerID) -> std::optional<Image> {
                auto liveCatalog = catalog.lock();
                auto liveKnown = known.lock();
                if (!liveCatalog || !liveKnown) {
                    return workspace->genericApplicationIcon();
                }
                return makeChevronAppIconImage(ownerID, *liveCatalog, *liveKnown, *workspace, *files,
                                               OwnerPathLookup());
            };
        }
    }
    chevron.connect(std::move(connected));
}

// The shortcut controllers, over the program's one preferences, each made with its handler: the panel
// shortcut toggles the panel; from macOS 27 the Notification Center shortcut opens or closes Notification
// Center. The panel shortcut applies and then re-applies as its inputs change, for as long as the
// returned observation lives. Nothing without an object graph, or once they exist.
Subscription buildShortcuts(AppProcess& process, AppDelegate& delegate) {
    if (!process.environment || process.shortcuts) {
        return {};
    }
    ShortcutControllers::Handlers handlers;
    handlers.panel = [weak = delegate.weak_from_this()] {
        if (auto self = weak.lock()) {
            self->togglePanel();
        }
    };
    if (process.osVersion.usesRestrictionService()) {
        handlers.notificationCenter = [weak = delegate.weak_from_this()] {
            if (auto self = weak.lock()) {
                self->toggleNotificationCenter();
            }
        };
    }
    process.shortcuts = std::make_shared<ShortcutControllers>(process.preferences->get(), process.hotKeys,
                                                              std::move(handlers));
    process.later->setShortcuts(process.shortcuts);
    const std::shared_ptr<PanelShortcutController>& panel = process.shortcuts->panel();
    panel->apply();
    Subscription inputs = observeContinuously(
        [weak = std::weak_ptr(panel)] {
            if (auto held = weak.lock()) {
                held->observeInputs();
            }
        },
        panel->onInputsChange());
    // From macOS 27, the Notification Center shortcut.
    if (process.osVersion.usesRestrictionService()) {
        process.shortcuts->notificationCenter()->apply();
    }
    return inputs;
}

}  // namespace

std::shared_ptr<AppDelegate> composeProgram(Platform platform, OSVersionFlags flags,
                                            std::shared_ptr<ProgramContext> context,
                                            SharedMechanism mechanism, std::shared_ptr<Watchdog> watchdog) {
    OMBRIX_ASSERT_MAIN_THREAD();
    auto process = std::make_shared<AppProcess>(std::move(platform), flags);
    // 1. What the launch sequence uses before anything hides.
    buildProcessWide(*process, std::move(context), std::move(mechanism), std::move(watchdog));
    // 2. The Settings side: the login item, the updater, the Settings window with its tabs and onboarding.
    buildSettingsSide(*process);
    // 3. The delegate, handed the process and the launch's service steps below.
    return AppDelegate::make(process, [](AppDelegate& delegate, bool safe) {
        return startServices(delegate.process(), delegate, safe);
    });
}

AppDelegate::Launched startServices(const std::shared_ptr<AppProcess>& process, AppDelegate& delegate,
                                    bool safe) {
    OMBRIX_ASSERT_MAIN_THREAD();
    AppDelegate::Launched launched;
    // 1. The chevron, before the divider and the object graph.
    launched.chevron = buildChevron(*process);
    // 2. Below macOS 27 this creates the divider and starts placing it; from 27 it does nothing.
    if (process->sharedMechanism) {
        process->sharedMechanism->install();
    }
    // 3. The object graph, started; the chevron hosts its notification revealer's proxies.
    const std::shared_ptr<AppEnvironment> environment = startEnvironment(process, safe, launched.chevron);
    // 4. The chevron, made before the graph, connects to it.
    connectChevron(*launched.chevron, environment, process->platform);
    // 5. A move to the Applications folder that was under way picks up the login item again.
    process->settings.launchAtLogin->resumeAfterMove();
    // 6. The panel's and, from macOS 27, Notification Center's shortcuts.
    launched.panelShortcutInputs = buildShortcuts(*process, delegate);
    return launched;
}

std::shared_ptr<AppEnvironment> startEnvironment(const std::shared_ptr<AppProcess>& process, bool safe,
                                                 std::weak_ptr<ProxyHost> chevron) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (process->environment) {
        return process->environment;
    }
    AppEnvironment::Inputs inputs{
        .platform = process->platform,
        .flags = process->osVersion,
        .context = process->context,
        .mechanism = process->sharedMechanism,
        .runningApplications = process->runningApplications,
        .preferences = process->preferences->get(),
        .ownBundleID = process->ownBundleID,
        .dividerNeighbours = process->dividerNeighbours,
        .chevron = std::move(chevron),
        .updater = process->settings.updater,
        .watchdog = process->watchdog,
        .quitRequested = std::shared_ptr<const std::atomic<bool>>(process, &process->quitRequested),
        .settingsWindow = process->settings.settingsWindow,
        .editorRequests = process->editorHandoff,
    };
    // Built once and kept as the process's one environment, then started; what was made before it finds
    // it from now on.
    process->environment = AppEnvironment::make(std::move(inputs));
    process->later->setGraph(process->environment);
    process->environment->start(safe);
    return process->environment;
}

}  // namespace ombrix
