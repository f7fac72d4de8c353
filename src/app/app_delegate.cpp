#include "app/app_delegate.h"

#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/edit_key_equivalent.h"
#include "app/termination_signal_sources.h"
#include "app/unclean_exit_ledger.h"
#include "app/watchdog.h"
#include "hiding/controller/hiding_controller.h"
#include "hiding/hiding_mechanism.h"
#include "menubar/running_application_list.h"
#include "opening/clock_assist.h"
#include "opening/item_opener.h"
#include "panel/chevron/status_item_controller.h"
#include "panel/panel_coordinator.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"
#include "runtime/task.h"
#include "runtime/user_defaults.h"
#include "settings/onboarding_window_controller.h"
#include "settings/settings_window_controller.h"
#include "shortcuts/hot_key_center.h"

namespace ombrix {

namespace {

// The Notification Center shortcut's work, which clears the assist's replaying flag when it ends. Not a
// lambda: the task outlives the handler that starts it.
Task<void> runNotificationCenterShortcut(std::shared_ptr<ClockAssist> clock) {
    co_await clock->shortcutPressed();
}

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::make(std::shared_ptr<AppProcess> process,
                                               StartServices startServices) {
    return std::shared_ptr<AppDelegate>(new AppDelegate(std::move(process), std::move(startServices)));
}

AppDelegate::AppDelegate(std::shared_ptr<AppProcess> process, StartServices startServices)
    : process_(std::move(process)),
      startServices_(std::move(startServices)),
      log_("com.velmorn.ombrix", "app") {}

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
    if (startServices_) {
        Launched launched = startServices_(*this, safe);
        statusItemController_ = std::move(launched.chevron);
        panelShortcutInputs_ = std::move(launched.panelShortcutInputs);
    }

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
    // The catalog's and the captures' own tasks keep them alive: left running, they would go on reading
    // the bar and picturing what the next process of the program puts in it.
    if (process_->environment) {
        process_->environment->stopReadingTheBar();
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
