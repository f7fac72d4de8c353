#include "app/app_process.h"

#include "app/about_tab.h"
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
#include "hiding/menu_bar_restriction_service.h"
#include "menubar/program_context.h"
#include "menubar/running_application_list.h"
#include "separator/separator_mechanism.h"
#include "shortcuts/hot_key_center.h"
#include "ui/platform_symbol_source.h"

namespace ombrix {

std::shared_ptr<HidingMechanism> AppProcess::makeSharedMechanism(const Platform& platform,
                                                                 OSVersionFlags flags,
                                                                 std::shared_ptr<ProgramContext> context) {
    if (chosenHidingMechanism(flags) == HidingMechanismKind::restrictionService) {
        return std::make_shared<MenuBarRestrictionService>(MenuBarRestrictionService::environment(platform));
    }
    SeparatorMechanism::Environment env = SeparatorMechanism::environment(platform, flags, context);
    // The panel and the menu session monitor come later, with the environment; the divider asks them
    // through the program's one forwarder, which the environment tells of them once they exist.
    const std::shared_ptr<const DividerNeighbours> neighbours(context, &context->record<DividerNeighbours>());
    env.panel = neighbours;
    env.menuSessions = neighbours;
    return std::make_shared<SeparatorMechanism>(std::move(env));
}

std::shared_ptr<AppProcess> AppProcess::make(Platform platform, OSVersionFlags flags,
                                             std::shared_ptr<ProgramContext> context,
                                             std::shared_ptr<HidingMechanism> mechanism) {
    auto process = std::make_shared<AppProcess>(flags);
    process->platform = platform;
    process->context = std::move(context);
    process->sharedMechanism = mechanism;
    process->hotKeys = HotKeyCenter::make(platform.hotKeys);
    process->runningApplications = RunningApplicationList::make(platform.workspace);
    process->signals =
        TerminationSignalSources::make(platform.processes, platform.application, std::move(mechanism));
    process->version = AppVersion::of(platform.bundles->mainBundle());
    process->symbols = std::make_shared<const ui::PlatformSymbolSource>(platform.symbols);
    auto outside = std::make_shared<AppSettingsOutside>(process);
    process->settings.launchAtLogin =
        LaunchAtLogin::make(LaunchAtLogin::Services{platform.loginItems, platform.standardDefaults, outside});
    auto tabViews = std::make_shared<SettingsTabViews>();
    tabViews->set(SettingsTab::general, makeGeneralTab(process, outside));
    tabViews->set(SettingsTab::about, makeAboutTab(process, outside));
    tabViews->set(SettingsTab::safety, makeSafetyTab(process, outside));
    tabViews->set(SettingsTab::panel, makePanelTab(process));
    // The Menu Bar Items lists of Settings and onboarding share their app pictures.
    auto rowIcons = std::make_shared<AppIconTable>();
    tabViews->set(SettingsTab::menuBarItems, makeMenuBarItemsTab(process, outside, rowIcons));
    tabViews->set(SettingsTab::notifications, makeNotificationsTab(process));
    tabViews->set(SettingsTab::shortcuts, makeShortcutsTab(process));
    process->settings.settingsWindow =
        makeSettingsWindow(platform, process->settings.launchAtLogin, outside, std::move(tabViews),
                           process->context, process->symbols.get());
    process->settings.onboarding = makeOnboardingWindow(process, outside, rowIcons);
    process->settings.updater = AppUpdater::make(
        AppUpdater::Services{platform.softwareUpdate, platform.bundles, platform.standardDefaults});
    return process;
}

}  // namespace ombrix
