#include "app/app_delegate.h"

#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/app_settings_outside.h"
#include "app/chevron_app_icon_image.h"
#include "app/chevron_hiding_adapter.h"
#include "app/edit_key_equivalent.h"
#include "app/termination_signal_sources.h"
#include "app/unclean_exit_ledger.h"
#include "app/watchdog.h"
#include "hiding/controller/hiding_controller.h"
#include "hiding/hiding_mechanism.h"
#include "menubar/program_context.h"
#include "menubar/running_application_list.h"
#include "opening/clock_assist.h"
#include "opening/item_opener.h"
#include "panel/chevron/status_item_controller.h"
#include "panel/panel_coordinator.h"
#include "runtime/main_thread.h"
#include "runtime/observation.h"
#include "runtime/runtime.h"
#include "runtime/task.h"
#include "runtime/user_defaults.h"
#include "settings/onboarding_window_controller.h"
#include "settings/settings_window_controller.h"
#include "shortcuts/hot_key_center.h"
#include "shortcuts/notification_center_shortcut_controller.h"
#include "shortcuts/panel_shortcut_controller.h"
#include "shortcuts/shortcut_controllers.h"

namespace ombrix {

namespace {

// The Notification Center shortcut's work, which clears the assist's replaying flag when it ends. Not a
// lambda: the task outlives the handler that starts it.
Task<void> runNotificationCenterShortcut(std::shared_ptr<ClockAssist> clock) {
    co_await clock->shortcutPressed();
}

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::make(std::shared_ptr<AppProcess> process) {
    return std::shared_ptr<AppDelegate>(new AppDelegate(std::move(process)));
}

AppDelegate::AppDelegate(std::shared_ptr<AppProcess> process)
    : process_(std::move(process)), log_("com.velmorn.ombrix", "app") {}

void AppDelegate::applicationDidFinishLaunching() {
    OMBRIX_ASSERT_MAIN_THREAD();
    AppProcess& process = *process_;
    const Platform& platform = process.platform;

    // 1. The termination signal sources (once, under the signal lock), then the exit hook.
    process.signals->install();
    process.signals->installExitHook();

    // 2. The watchdog: a stall releases the process's mechanism. No divider exists yet whose expanded
    //    state could call for the exit.
    if (process.watchdog) {
        process.watchdog->setMechanism(process.sharedMechanism, nullptr);
        process.watchdog->start();
    }

    // 3. A timeout on the system-wide element is the default of every Accessibility call without one.
    platform.accessibility->setMessagingTimeout(platform.accessibility->createSystemWide(),
                                                kAccessibilityTimeoutSeconds);

    // 4. The running applications: observed from now on, and read once.
    process.runningApplications->startObserving();

    // 5. Only Option held at this moment makes the launch mode safe.
    launchMode_ = (platform.application->modifierFlags() & ModifierFlag::option) != 0 ? LaunchMode::safe
                                                                                      : LaunchMode::normal;

    // 6. From now on the run counts as a session the next launch can look back on.
    recordsSession_ = true;

    // 7. The ledger counts this launch whatever the launch mode.
    const bool crashLoop =
        UncleanExitLedger::recordLaunch(Runtime::current().clock().date(), *platform.standardDefaults);

    // 8. The emergency shortcut, before anything that hides exists; its outcome is not examined.
    process.hotKeys->registerHotKey(showAllCombo, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->showAllIconsHotKey();
        }
    });

    // 9. The diagnostics report's log section starts at this instant.
    process.settings.diagnostics->launchDate();

    // 10. A launch with Option held, or after unclean ends, starts the services in safe mode.
    const bool safe = launchMode_ == LaunchMode::safe || crashLoop;
    if (safe) {
        log_.notice("starting safe: {}",
                    launchMode_ == LaunchMode::safe ? "Option is held" : "the last runs ended uncleanly");
    }
    startServices(safe);

    // 11. From here on the onboarding may be offered again.
    offersOnboarding_ = true;

    // 12. Onboarding shows until its current version was completed once.
    if (completedOnboardingVersion() < OnboardingWindowController::kCurrentVersion) {
        process.settings.onboarding->show();
    }

    // 13. The software updates start looking last, once everything else runs.
    process.settings.updater->start();
    log_.notice("launched as an agent app: {} start", safe ? "safe" : "normal");
}

void AppDelegate::startServices(bool safe) {
    AppProcess& process = *process_;
    // 1. The chevron, before the divider and the environment.
    ChevronServices chevronServices;
    std::weak_ptr<AppProcess> weakProcess = process_;
    chevronServices.showSettings = [weakProcess](std::optional<std::string> tab) {
        if (auto p = weakProcess.lock()) {
            p->settings.settingsWindow->show(settingsTab(tab));
        }
    };
    chevronServices.releaseSharedMechanism = [weakProcess] {
        if (auto p = weakProcess.lock(); p && p->sharedMechanism) {
            p->sharedMechanism->release(ReleaseReason::user);
        }
    };
    // The update item: shown while the updater runs, naming a found update, checking as the person asks.
    chevronServices.hasUpdater = [weakProcess] {
        auto p = weakProcess.lock();
        return p && p->settings.updater && p->settings.updater->updater() != nullptr;
    };
    chevronServices.pendingVersion = [weakProcess]() -> std::optional<std::string> {
        auto p = weakProcess.lock();
        return p && p->settings.updater ? p->settings.updater->pendingVersion() : std::nullopt;
    };
    chevronServices.checkForUpdates = [weakProcess] {
        if (auto p = weakProcess.lock(); p && p->settings.updater) {
            p->platform.application->activate();
            p->settings.updater->checkForUpdates();
        }
    };
    statusItemController_ = StatusItemController::make(process.platform, process.osVersion, process.context,
                                                       std::move(chevronServices));

    // 2. Below macOS 27 this creates the divider and starts placing it; from 27 it does nothing.
    if (process.sharedMechanism) {
        process.sharedMechanism->install();
    }

    // 3. The object graph, started; the chevron hosts its notification revealer's proxies.
    std::shared_ptr<AppEnvironment> environment = startEnvironment(process_, safe, statusItemController_);

    // 4. The chevron connects to the environment: it opens the panel, draws the notification monitor's
    //    badge and cancels the opener's work; without an environment it takes its paths for their absence.
    ChevronEnvironment chevronEnvironment;
    if (environment) {
        chevronEnvironment.preferences = environment->preferences();
        chevronEnvironment.panel = environment->panel();
        // The chevron's dot, count or app icon for notifications of hidden apps.
        chevronEnvironment.notifications = environment->notifications();
        if (environment->hiding()) {
            chevronEnvironment.hiding = std::make_shared<ChevronHidingAdapter>(environment->hiding());
        }
        if (environment->opener()) {
            chevronEnvironment.cancelOpening = [opener = std::weak_ptr<ItemOpener>(environment->opener())] {
                if (auto held = opener.lock()) {
                    held->cancel();
                }
            };
        }
        // The notifying app's own icon. The panel's owner lookup is not part of the environment yet, so
        // owners that neither the catalog nor the known owners hold get the generic app icon.
        if (environment->catalog() && environment->known() && process.platform.workspace &&
            process.platform.fileManager) {
            chevronEnvironment.appIcon =
                [catalog = std::weak_ptr(environment->catalog()), known = std::weak_ptr(environment->known()),
                 workspace = process.platform.workspace,
                 files = process.platform.fileManager](const std::string& ownerID) -> std::optional<Image> {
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
    statusItemController_->connect(std::move(chevronEnvironment));

    // 5. A move to the Applications folder that was under way picks up the login item again.
    process.settings.launchAtLogin->resumeAfterMove();

    // 6. The shortcut controllers, over the program's one preferences, each made with its handler: the
    //    panel shortcut toggles the panel; from macOS 27 the Notification Center shortcut opens or closes
    //    Notification Center. The panel shortcut applies and then re-applies as its inputs change.
    if (!environment || process.shortcuts) {
        return;
    }
    ShortcutControllers::Handlers handlers;
    handlers.panel = [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->togglePanel();
        }
    };
    if (process.osVersion.usesRestrictionService()) {
        handlers.notificationCenter = [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->toggleNotificationCenter();
            }
        };
    }
    process.shortcuts =
        std::make_shared<ShortcutControllers>(process.preferences(), process.hotKeys, std::move(handlers));
    const std::shared_ptr<PanelShortcutController>& panel = process.shortcuts->panel();
    panel->apply();
    panelShortcutInputs_ = observeContinuously(
        [weak = std::weak_ptr(panel)] {
            if (auto held = weak.lock()) {
                held->observeInputs();
            }
        },
        panel->onInputsChange());
    // 7. From macOS 27, the Notification Center shortcut.
    if (process.osVersion.usesRestrictionService()) {
        process.shortcuts->notificationCenter()->apply();
    }
}

void AppDelegate::togglePanel() {
    OMBRIX_ASSERT_MAIN_THREAD();
    const std::shared_ptr<AppEnvironment>& environment = process_->environment;
    if (!environment || !environment->panel()) {
        return;
    }
    PanelCoordinator& panel = *environment->panel();
    // A panel that is still closing counts as closed: the press opens it again.
    if (panel.controller().phase() == OverflowPanelController::Phase::open) {
        panel.controller().close(OverflowPanelController::CloseReason::programmatic);
        return;
    }
    const StatusBarButton* anchor = statusItemController_ ? statusItemController_->button() : nullptr;
    panel.open(anchor, true);
}

void AppDelegate::toggleNotificationCenter() {
    OMBRIX_ASSERT_MAIN_THREAD();
    const std::shared_ptr<AppEnvironment>& environment = process_->environment;
    if (!environment || !environment->clock() || process_->osVersion.usesSeparatorMechanism() ||
        environment->clock()->isReplaying()) {
        return;
    }
    environment->clock()->setReplaying(true);
    spawn(runNotificationCenterShortcut(environment->clock()));
}

void AppDelegate::showAllIconsHotKey() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (process_->environment) {
        // Any open in progress ends first, then the hiding controller pauses by the person.
        if (process_->environment->opener()) {
            process_->environment->opener()->cancel();
        }
        if (process_->environment->hiding()) {
            process_->environment->hiding()->pauseByUser();
        }
        return;
    }
    if (process_->sharedMechanism) {
        process_->sharedMechanism->release(ReleaseReason::emergency);
    }
}

TerminateReply AppDelegate::applicationShouldTerminate() {
    OMBRIX_ASSERT_MAIN_THREAD();
    process_->quitRequested.store(true);
    log_.notice("quit asked: quitting now");
    return TerminateReply::now;
}

void AppDelegate::applicationWillTerminate() {
    OMBRIX_ASSERT_MAIN_THREAD();
    log_.notice("terminating: releasing");
    if (process_->environment && process_->environment->opener()) {
        process_->environment->opener()->cancel();
    }
    if (process_->sharedMechanism) {
        process_->sharedMechanism->release(ReleaseReason::termination);
    }
    recordCleanExit();
}

void AppDelegate::recordCleanExit() {
    if (recordsSession_) {
        process_->platform.standardDefaults->set(UncleanExitLedger::kCleanExitKey, true);
    }
    log_.notice("terminating: released, session recorded clean");
}

bool AppDelegate::applicationShouldHandleReopen(bool /*hasVisibleWindows*/) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!process_->environment) {
        return true;
    }
    if (offersOnboarding_ && completedOnboardingVersion() <= 0) {
        process_->settings.onboarding->show();
    } else {
        process_->settings.settingsWindow->show(std::nullopt);
    }
    return false;
}

bool AppDelegate::editKeyEquivalent(const EditKeyEvent& event, const void* sender) {
    return ombrix::editKeyEquivalent(event, *process_->platform.application, sender);
}

int64_t AppDelegate::completedOnboardingVersion() const {
    return process_->platform.standardDefaults->integer(OnboardingWindowController::kCompletedVersionKey)
        .value_or(0);
}

}  // namespace ombrix
