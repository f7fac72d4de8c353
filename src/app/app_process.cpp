#include "app/app_process.h"

#include "app/about_tab.h"
#include "app/app_environment.h"
#include "app/app_settings_outside.h"
#include "app/divider_neighbours.h"
#include "app/general_tab.h"
#include "app/menu_bar_items_tab.h"
#include "app/notifications_tab.h"
#include "app/onboarding_window.h"
#include "app/panel_tab.h"
#include "app/safety_tab.h"
#include "app/shortcuts_tab.h"
#include "app/termination_signal_sources.h"
#include "config/preferences.h"
#include "hiding/menu_bar_restriction_service.h"
#include "menubar/program_context.h"
#include "menubar/running_application_list.h"
#include "runtime/main_thread.h"
#include "separator/separator_mechanism.h"
#include "settings/menubar-items/app_hiding_rows.h"
#include "shortcuts/hot_key_center.h"
#include "themes/settings/freeform_color_link.h"
#include "ui/platform_symbol_source.h"

namespace ombrix {

SharedMechanism AppProcess::makeSharedMechanism(const Platform& platform, OSVersionFlags flags,
                                                std::shared_ptr<ProgramContext> context) {
    if (chosenHidingMechanism(flags) == HidingMechanismKind::restrictionService) {
        return std::make_shared<MenuBarRestrictionService>(MenuBarRestrictionService::environment(platform));
    }
    SeparatorMechanism::Environment env = SeparatorMechanism::environment(platform, flags, context);
    // The panel and the menu session monitor come later, with the environment; the divider asks them
    // through the program's one forwarder, which the environment sets once both exist.
    auto neighbours = std::make_shared<DividerNeighbours>();
    env.panel = neighbours;
    env.menuSessions = neighbours;
    return SharedMechanism(std::make_shared<SeparatorMechanism>(std::move(env)), std::move(neighbours));
}

std::shared_ptr<AppProcess> AppProcess::make(Platform platform, OSVersionFlags flags,
                                             std::shared_ptr<ProgramContext> context,
                                             SharedMechanism mechanism) {
    auto process = std::make_shared<AppProcess>(flags);
    process->platform = platform;
    process->context = std::move(context);
    process->sharedMechanism = mechanism.mechanism;
    process->dividerNeighbours = std::move(mechanism.dividerNeighbours);
    process->hotKeys = HotKeyCenter::make(platform.hotKeys);
    process->runningApplications = RunningApplicationList::make(platform.workspace);
    process->signals =
        TerminationSignalSources::make(platform.processes, platform.application, process->sharedMechanism);
    process->version = AppVersion::of(platform.bundles->mainBundle());
    process->ownBundleID = AppHidingRows::ownBundleIdentifier(*platform.bundles);
    process->symbols = std::make_shared<const ui::PlatformSymbolSource>(platform.symbols);
    auto outside = std::make_shared<AppSettingsOutside>(process);
    process->settings.launchAtLogin =
        LaunchAtLogin::make(LaunchAtLogin::Services{platform.loginItems, platform.standardDefaults, outside});
    auto tabViews = std::make_shared<SettingsTabViews>();
    tabViews->set(SettingsTab::general, makeGeneralTab(process, outside));
    tabViews->set(SettingsTab::about, makeAboutTab(process, outside));
    tabViews->set(SettingsTab::safety, makeSafetyTab(process, outside));
    tabViews->set(SettingsTab::panel, makePanelTab(process));
    tabViews->set(SettingsTab::menuBarItems, makeMenuBarItemsTab(process, outside));
    tabViews->set(SettingsTab::notifications, makeNotificationsTab(process));
    tabViews->set(SettingsTab::shortcuts, makeShortcutsTab(process));
    process->settings.settingsWindow =
        makeSettingsWindow(platform, process->settings.launchAtLogin, outside, std::move(tabViews),
                           std::make_shared<ColorPanelOwner>(), process->symbols.get());
    process->settings.onboarding = makeOnboardingWindow(process, outside);
    process->settings.updater = AppUpdater::make(
        AppUpdater::Services{platform.softwareUpdate, platform.bundles, platform.standardDefaults});
    return process;
}

const std::shared_ptr<Preferences>& AppProcess::preferences() {
    if (!preferences_) {
        preferences_ = std::make_shared<Preferences>(platform.standardDefaults, osVersion);
    }
    return preferences_;
}

std::shared_ptr<AppEnvironment> startEnvironment(const std::shared_ptr<AppProcess>& process, bool safe,
                                                 std::weak_ptr<ProxyHost> chevron) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (process->environment) {
        return process->environment;
    }
    const Platform& platform = process->platform;
    AppEnvironment::Inputs inputs{
        .platform = platform,
        .flags = process->osVersion,
        .context = process->context,
        .mechanism = process->sharedMechanism,
        .runningApplications = process->runningApplications,
        .preferences = process->preferences(),
        .ownBundleID = process->ownBundleID,
        .dividerNeighbours = process->dividerNeighbours,
        .chevron = std::move(chevron),
        .updater = process->settings.updater,
        .watchdog = process->watchdog,
        .quitRequested = std::shared_ptr<const std::atomic<bool>>(process, &process->quitRequested),
        .settingsWindow = process->settings.settingsWindow,
    };
    // 1. Construct the environment and store it as the process's one environment, then start it.
    process->environment = AppEnvironment::make(std::move(inputs));
    process->environment->start(safe);
    return process->environment;
}

}  // namespace ombrix
