#include "app/app_process.h"

#include "app/about_tab.h"
#include "app/app_editor_outside.h"
#include "app/app_environment.h"
#include "app/app_settings_outside.h"
#include "app/divider_neighbours.h"
#include "app/general_tab.h"
#include "app/menu_bar_items_list.h"
#include "app/menu_bar_items_tab.h"
#include "app/notifications_tab.h"
#include "app/onboarding_window.h"
#include "app/panel_tab.h"
#include "app/safety_tab.h"
#include "app/shortcuts_tab.h"
#include "app/termination_signal_sources.h"
#include "config/preferences.h"
#include "hiding/menu_bar_restriction_service.h"
#include "item-rows/app_hiding_rows.h"
#include "menubar/program_context.h"
#include "menubar/running_application_list.h"
#include "personalise/app_editor_handoff.h"
#include "personalise/app_editor_popover.h"
#include "runtime/main_thread.h"
#include "separator/separator_mechanism.h"
#include "settings/theme/freeform_color_link.h"
#include "shortcuts/hot_key_center.h"
#include "ui/platform_symbol_source.h"

namespace ombrix {

namespace {

// What a maker built before the object graph asks of it as it runs: the graph's part that `get` picks,
// none until the graph exists or once the process is gone.
template <typename Get>
auto fromGraph(const std::weak_ptr<AppProcess>& weak, Get get) {
    return [weak, get]() -> std::decay_t<decltype(get(std::declval<const AppEnvironment&>()))> {
        const std::shared_ptr<AppProcess> process = weak.lock();
        if (!process || !process->environment) {
            return {};
        }
        return get(*process->environment);
    };
}

// The program's one preferences, made on first use; none once the process is gone.
std::function<std::shared_ptr<Preferences>()> preferencesOf(const std::weak_ptr<AppProcess>& weak) {
    return [weak]() -> std::shared_ptr<Preferences> {
        const std::shared_ptr<AppProcess> process = weak.lock();
        return process ? process->preferences() : nullptr;
    };
}

// The Settings window, made after the tabs that show in it.
std::function<std::shared_ptr<SettingsWindowController>()> settingsWindowOf(
    const std::weak_ptr<AppProcess>& weak) {
    return [weak]() -> std::shared_ptr<SettingsWindowController> {
        const std::shared_ptr<AppProcess> process = weak.lock();
        return process ? process->settings.settingsWindow : nullptr;
    };
}

}  // namespace

PanelTabInputs panelTabInputs(const std::shared_ptr<AppProcess>& process) {
    return PanelTabInputs{
        .platform = process->platform,
        .flags = process->osVersion,
        .program = process->context,
        .ownBundleID = process->ownBundleID,
        .graph = fromGraph(std::weak_ptr<AppProcess>(process),
                           [](const AppEnvironment& graph) {
                               return std::optional(PanelTabInputs::Graph{
                                   .preferences = graph.preferences(),
                                   .catalog = graph.catalog(),
                                   .hiding = graph.hiding(),
                                   .barOrder = graph.barOrder(),
                                   .systemItems = graph.systemItems(),
                                   .privacyGuard = graph.privacyGuard(),
                                   .images = graph.images(),
                                   .iconRenderer = graph.iconRenderer(),
                                   .notifications = graph.notifications(),
                                   .running = graph.running(),
                                   .themeEnvironment = graph.themeEnvironment(),
                                   .tilePictures = graph.tilePictures(),
                                   .appInfos = graph.appInfos(),
                               });
                           }),
        .settingsWindow = settingsWindowOf(process),
    };
}

namespace {

// The Settings tabs, each handed what it uses of the program.
std::shared_ptr<SettingsTabViews> makeTabViews(const std::shared_ptr<AppProcess>& process,
                                               const std::shared_ptr<SettingsOutside>& outside,
                                               const std::shared_ptr<AppIconTable>& rowIcons) {
    const Platform& platform = process->platform;
    const std::weak_ptr<AppProcess> weak = process;
    auto tabViews = std::make_shared<SettingsTabViews>();
    tabViews->set(SettingsTab::general,
                  makeGeneralTab(GeneralTabInputs{
                      .platform = platform,
                      .flags = process->osVersion,
                      .preferences = preferencesOf(weak),
                      .updater = process->settings.updater,
                      .launchAtLogin = process->settings.launchAtLogin,
                      .outside = outside,
                      .settingsWindow = settingsWindowOf(weak),
                      .hiding = fromGraph(weak, [](const AppEnvironment& graph) { return graph.hiding(); }),
                  }));
    tabViews->set(SettingsTab::about, makeAboutTab(AboutTabInputs{
                                          .platform = platform,
                                          .flags = process->osVersion,
                                          .updater = process->settings.updater,
                                          .outside = outside,
                                          .diagnostics = process->settings.diagnostics,
                                      }));
    tabViews->set(
        SettingsTab::safety,
        makeSafetyTab(SafetyTabInputs{
            .flags = process->osVersion,
            .screens = platform.screens,
            .keyboardLayouts = platform.keyboardLayouts,
            .outside = outside,
            .preferences = preferencesOf(weak),
            .hiding = fromGraph(weak, [](const AppEnvironment& graph) { return graph.hiding(); }),
            .strategies = fromGraph(weak, [](const AppEnvironment& graph) { return graph.strategies(); }),
        }));
    tabViews->set(SettingsTab::panel, makePanelTab(panelTabInputs(process)));
    tabViews->set(
        SettingsTab::menuBarItems,
        makeMenuBarItemsTab(MenuBarItemsTabInputs{
            .platform = platform,
            .editorPopover = process->editorPopover,
            .editorHandoff = process->editorHandoff,
            .outside = outside,
            .editorOutside = std::make_shared<AppEditorOutside>(weak),
            .makeModel = [weak, rowIcons] { return makeAppHidingListModel(weak.lock(), rowIcons); },
            .hiding = fromGraph(weak, [](const AppEnvironment& graph) { return graph.hiding(); }),
            .permissions = fromGraph(weak, [](const AppEnvironment& graph) { return graph.permissions(); }),
            .captures = fromGraph(weak, [](const AppEnvironment& graph) { return graph.captures(); }),
            .settingsWindow = settingsWindowOf(weak),
        }));
    tabViews->set(SettingsTab::notifications,
                  makeNotificationsTab(NotificationsTabInputs{
                      .platform = platform,
                      .flags = process->osVersion,
                      .graph = fromGraph(weak,
                                         [](const AppEnvironment& graph) {
                                             return std::optional(NotificationsTabInputs::Graph{
                                                 graph.preferences(), graph.catalog(), graph.hiding(),
                                                 graph.notifications(), graph.appInfos()});
                                         }),
                      .settingsWindow = settingsWindowOf(weak),
                  }));
    tabViews->set(SettingsTab::shortcuts, makeShortcutsTab(ShortcutsTabInputs{
                                              .flags = process->osVersion,
                                              .hotKeys = process->hotKeys,
                                              .symbolicHotKeys = platform.symbolicHotKeys,
                                              .keyboardLayouts = platform.keyboardLayouts,
                                              .announcements = platform.announcements,
                                              .preferences = preferencesOf(weak),
                                              .shortcuts = [weak]() -> std::shared_ptr<ShortcutControllers> {
                                                  const std::shared_ptr<AppProcess> held = weak.lock();
                                                  return held ? held->shortcuts : nullptr;
                                              },
                                          }));
    return tabViews;
}

// The Settings side: the login item, the updater, the Settings window with its tabs and the onboarding
// window, all before the object graph; what they need of the graph they ask for as they run.
void buildSettings(const std::shared_ptr<AppProcess>& process) {
    const Platform& platform = process->platform;
    auto outside = std::make_shared<AppSettingsOutside>(process);
    // The Menu Bar Items lists of Settings and onboarding share their app pictures.
    auto rowIcons = std::make_shared<AppIconTable>();
    process->settings.launchAtLogin =
        LaunchAtLogin::make(LaunchAtLogin::Services{platform.loginItems, platform.standardDefaults, outside});
    process->settings.updater = AppUpdater::make(
        AppUpdater::Services{platform.softwareUpdate, platform.bundles, platform.standardDefaults});
    process->settings.settingsWindow = makeSettingsWindow(
        platform, process->settings.launchAtLogin, outside, makeTabViews(process, outside, rowIcons),
        std::make_shared<ColorPanelOwner>(), process->symbols.get());
    process->settings.onboarding = makeOnboardingWindow(process, outside, rowIcons);
}

}  // namespace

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
    process->editorPopover = std::make_shared<AppEditorPopover>();
    process->editorHandoff = std::make_shared<AppEditorHandoff>();
    buildSettings(process);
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
        .editorRequests = process->editorHandoff,
    };
    // 1. Construct the environment and store it as the process's one environment, then start it.
    process->environment = AppEnvironment::make(std::move(inputs));
    process->environment->start(safe);
    return process->environment;
}

}  // namespace ombrix
