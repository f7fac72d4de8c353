/*
 * Wires the Settings side of the program: it builds the login item, the updater, the Settings
 * window with a maker per tab, and the onboarding window, and stores them in process.settings.
 * What exists only later (the object graph, the shortcut controllers, the Settings window itself)
 * is reached through small lookup functions over the process's LaterParts. These are made now and
 * called only when a tab or window builds its view, so each answers with whatever exists at that
 * moment. The build order inside buildSettingsSide matters because the tab makers copy fields of
 * process.settings that must already be filled.
 */
#include "app/settings_side.h"

#include "app/about_tab.h"
#include "app/app_editor_outside.h"
#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/app_settings_outside.h"
#include "app/general_tab.h"
#include "app/menu_bar_items_tab.h"
#include "app/notifications_tab.h"
#include "app/onboarding_window.h"
#include "app/permission_center.h"
#include "app/safety_tab.h"
#include "app/shortcuts_tab.h"
#include "settings/theme/freeform_color_link.h"
#include "shortcuts/panel_shortcut_controller.h"
#include "shortcuts/shortcut_controllers.h"

namespace ombrix {

namespace {

// The program's one preferences, made on first use by whichever tab or step asks first.
std::function<std::shared_ptr<Preferences>()> preferencesOf(std::shared_ptr<ProgramPreferences> preferences) {
    // The lambda keeps the ProgramPreferences holder, not its result, and calls get() at each use;
    // every copy of the returned function shares that one holder, so all tabs and onboarding see
    // the same object.
    return [preferences = std::move(preferences)] { return preferences->get(); };
}

// The Settings window, made after the tabs that show in it.
std::function<std::shared_ptr<SettingsWindowController>()> settingsWindowOf(
    std::shared_ptr<const LaterParts> later) {
    // Holds LaterParts rather than a window: the window is handed to LaterParts only at the end of
    // buildSettingsSide, after the tabs carrying this lookup are made, so a call before then gets
    // no window.
    return [later = std::move(later)] { return later->settingsWindow(); };
}

// What the Settings window, onboarding and the login item need of the application.
std::shared_ptr<AppSettingsOutside> makeSettingsOutside(const AppProcess& process) {
    const std::shared_ptr<const LaterParts> later = process.later;
    // Platform, version flags, version text and preferences are copied in now; the graph services
    // are lookups that run their lambda over the AppEnvironment when asked and answer none while
    // the graph does not exist.
    return std::make_shared<AppSettingsOutside>(AppSettingsOutside::Services{
        .platform = process.platform,
        .flags = process.osVersion,
        .version = process.version,
        .preferences = process.preferences,
        .permissions = fromGraph(later, [](const AppEnvironment& graph) { return graph.permissions(); }),
        .iconStore = fromGraph(later, [](const AppEnvironment& graph) { return graph.iconStore(); }),
        .privacyGuard = fromGraph(later, [](const AppEnvironment& graph) { return graph.privacyGuard(); }),
        .opener = fromGraph(later, [](const AppEnvironment& graph) { return graph.opener(); }),
        .diagnosticsGraph =
            fromGraph(later,
                      [](const AppEnvironment& graph) {
                          // Gathers the diagnostics services into one value at the moment of the
                          // request; the pointer is tested before it is asked, so screen capture
                          // counts as not granted when the graph has no permission center.
                          return std::optional(DiagnosticsGraph{
                              .hiding = graph.hiding(),
                              .preferences = graph.preferences(),
                              .catalog = graph.catalog(),
                              .running = graph.running(),
                              .systemItems = graph.systemItems(),
                              .strategies = graph.strategies(),
                              .bundleGlyphs = graph.bundleGlyphs(),
                              .notifications = graph.notifications(),
                              .revealer = graph.revealer(),
                              .isScreenCaptureGranted =
                                  graph.permissions() && graph.permissions()->isScreenCaptureGranted(),
                          });
                      }),
    });
}

// What the name and icon editor needs of the running program.
std::shared_ptr<AppEditorOutside> makeEditorOutside(const AppProcess& process) {
    // The application and version flags are captured by value when this is built, while the
    // preferences, icon store and icon renderer come from the graph each time the editor asks.
    return std::make_shared<AppEditorOutside>(AppEditorOutside::Services{
        .platform = process.platform,
        .symbols = process.symbols,
        .editorServices = fromGraph(process.later,
                                    [application = process.platform.application,
                                     flags = process.osVersion](const AppEnvironment& graph) {
                                        // Positional initialisation: the order preferences, icon
                                        // store, icon renderer, application, flags has to match
                                        // the declaration order of AppEditorModel::Services.
                                        return std::optional(AppEditorModel::Services{
                                            graph.preferences(), graph.iconStore(), graph.iconRenderer(),
                                            application, flags});
                                    }),
        .settingsWindow = settingsWindowOf(process.later),
    });
}

// The Settings tabs, each handed what it uses of the program.
std::shared_ptr<SettingsTabViews> makeTabViews(const AppProcess& process,
                                               const std::shared_ptr<SettingsOutside>& outside,
                                               const std::shared_ptr<AppIconTable>& rowIcons) {
    const Platform& platform = process.platform;
    const std::shared_ptr<const LaterParts> later = process.later;
    // Each tab gets a maker keyed by SettingsTab; the lookups handed to a maker are called when it
    // builds its view, not here.
    auto tabViews = std::make_shared<SettingsTabViews>();
    // General and About copy process.settings.updater and launchAtLogin here, which is why
    // buildSettingsSide makes both before it calls this function.
    tabViews->set(SettingsTab::general,
                  makeGeneralTab(GeneralTabInputs{
                      .platform = platform,
                      .flags = process.osVersion,
                      .preferences = preferencesOf(process.preferences),
                      .updater = process.settings.updater,
                      .launchAtLogin = process.settings.launchAtLogin,
                      .outside = outside,
                      .settingsWindow = settingsWindowOf(later),
                      .hiding = fromGraph(later, [](const AppEnvironment& graph) { return graph.hiding(); }),
                  }));
    tabViews->set(SettingsTab::about, makeAboutTab(AboutTabInputs{
                                          .platform = platform,
                                          .flags = process.osVersion,
                                          .updater = process.settings.updater,
                                          .outside = outside,
                                          .diagnostics = process.settings.diagnostics,
                                      }));
    // Screens and keyboard layouts are handed over directly; hiding and strategies are lookups,
    // since both live in the graph.
    tabViews->set(
        SettingsTab::safety,
        makeSafetyTab(SafetyTabInputs{
            .flags = process.osVersion,
            .screens = platform.screens,
            .keyboardLayouts = platform.keyboardLayouts,
            .outside = outside,
            .preferences = preferencesOf(process.preferences),
            .hiding = fromGraph(later, [](const AppEnvironment& graph) { return graph.hiding(); }),
            .strategies = fromGraph(later, [](const AppEnvironment& graph) { return graph.strategies(); }),
        }));
    tabViews->set(SettingsTab::panel, makePanelTab(panelTabInputs(process)));
    // The model maker captures one AppHidingListInputs made now over the shared rowIcons table,
    // and each call makes a new model over those same inputs; the editor outside is made once here
    // for this tab.
    tabViews->set(
        SettingsTab::menuBarItems,
        makeMenuBarItemsTab(MenuBarItemsTabInputs{
            .platform = platform,
            .editorPopover = process.editorPopover,
            .editorHandoff = process.editorHandoff,
            .outside = outside,
            .editorOutside = makeEditorOutside(process),
            .makeModel =
                [inputs = appHidingListInputs(process, rowIcons)] { return makeAppHidingListModel(inputs); },
            .hiding = fromGraph(later, [](const AppEnvironment& graph) { return graph.hiding(); }),
            .permissions = fromGraph(later, [](const AppEnvironment& graph) { return graph.permissions(); }),
            .captures = fromGraph(later, [](const AppEnvironment& graph) { return graph.captures(); }),
            .settingsWindow = settingsWindowOf(later),
        }));
    // The five graph services come as one optional Graph, so the tab gets all of them together or
    // none.
    tabViews->set(SettingsTab::notifications,
                  makeNotificationsTab(NotificationsTabInputs{
                      .platform = platform,
                      .flags = process.osVersion,
                      .graph = fromGraph(later,
                                         [](const AppEnvironment& graph) {
                                             return std::optional(NotificationsTabInputs::Graph{
                                                 graph.preferences(), graph.catalog(), graph.hiding(),
                                                 graph.notifications(), graph.appInfos()});
                                         }),
                      .settingsWindow = settingsWindowOf(later),
                  }));
    // The shortcut controllers are their own later part, so this lookup asks LaterParts directly
    // instead of going through fromGraph.
    tabViews->set(SettingsTab::shortcuts, makeShortcutsTab(ShortcutsTabInputs{
                                              .flags = process.osVersion,
                                              .hotKeys = process.hotKeys,
                                              .symbolicHotKeys = platform.symbolicHotKeys,
                                              .keyboardLayouts = platform.keyboardLayouts,
                                              .announcements = platform.announcements,
                                              .preferences = preferencesOf(process.preferences),
                                              .shortcuts = [later] { return later->shortcuts(); },
                                          }));
    return tabViews;
}

// The onboarding window; until the shortcut controllers exist the standard panel shortcut is the one in
// force, and until the object graph exists the chevron shows the standard symbol.
std::shared_ptr<OnboardingWindowController> makeOnboarding(const AppProcess& process,
                                                           std::shared_ptr<SettingsOutside> outside,
                                                           std::shared_ptr<AppIconTable> rowIcons) {
    const std::shared_ptr<const LaterParts> later = process.later;
    return makeOnboardingWindow(OnboardingWindowInputs{
        .platform = process.platform,
        .flags = process.osVersion,
        .launchAtLogin = process.settings.launchAtLogin,
        .outside = std::move(outside),
        .symbols = process.symbols,
        .panelShortcut = [later]() -> KeyCombo {
            // Example: before the controllers exist the onboarding window shows
            // standardPanelCombo; once they exist it shows the combo the panel controller has in
            // effect, so a shortcut the person changed is reflected.
            const std::shared_ptr<ShortcutControllers> shortcuts = later->shortcuts();
            return shortcuts ? shortcuts->panel()->effective() : standardPanelCombo;
        },
        .chevronSymbol =
            [later] {
                // The graph's preferences are read on each call, so the symbol follows the
                // person's setting once the graph exists, and is kDefaultMenuBarSymbol before.
                const std::shared_ptr<AppEnvironment> graph = later->graph();
                return graph ? graph->preferences()->menuBarSymbol() : kDefaultMenuBarSymbol;
            },
        .makeAppListModel = [inputs = appHidingListInputs(
                                 process, std::move(rowIcons))] { return makeAppHidingListModel(inputs); },
    });
}

}  // namespace

// Platform data is fixed now; all thirteen graph services come in one optional Graph built each
// time the lookup runs, plus a Settings window lookup.
PanelTabInputs panelTabInputs(const AppProcess& process) {
    return PanelTabInputs{
        .platform = process.platform,
        .flags = process.osVersion,
        .program = process.context,
        .ownBundleID = process.ownBundleID,
        .graph = fromGraph(process.later,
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
        .settingsWindow = settingsWindowOf(process.later),
    };
}

// rowIcons is taken by value and moved in, so the Settings list and the onboarding list, each made
// over the same table, share one set of app pictures.
AppHidingListInputs appHidingListInputs(const AppProcess& process, std::shared_ptr<AppIconTable> rowIcons) {
    return AppHidingListInputs{
        .platform = process.platform,
        .flags = process.osVersion,
        .ownBundleID = process.ownBundleID,
        .rowIcons = std::move(rowIcons),
        .graph = fromGraph(process.later,
                           [](const AppEnvironment& graph) {
                               // Seven graph services are read together when the lookup runs; the
                               // platform, version flags and own bundle identifier are fixed when
                               // these inputs are made.
                               return std::optional(AppHidingListInputs::Graph{
                                   .preferences = graph.preferences(),
                                   .catalog = graph.catalog(),
                                   .hiding = graph.hiding(),
                                   .images = graph.images(),
                                   .systemItems = graph.systemItems(),
                                   .renderer = graph.iconRenderer(),
                                   .privacyGuard = graph.privacyGuard(),
                               });
                           }),
    };
}

// Order matters: the login item and updater are stored in process.settings before makeTabViews
// copies them into the General and About tabs, and the window is handed to LaterParts right after
// it is made so the settingsWindowOf lookups start answering.
void buildSettingsSide(AppProcess& process) {
    const Platform& platform = process.platform;
    // One outside object is shared by the login item, every tab, the Settings window and
    // onboarding.
    std::shared_ptr<AppSettingsOutside> outside = makeSettingsOutside(process);
    // The Menu Bar Items lists of Settings and onboarding share their app pictures.
    auto rowIcons = std::make_shared<AppIconTable>();
    process.settings.launchAtLogin =
        LaunchAtLogin::make(LaunchAtLogin::Services{platform.loginItems, platform.standardDefaults, outside});
    process.settings.updater = AppUpdater::make(
        AppUpdater::Services{platform.softwareUpdate, platform.bundles, platform.standardDefaults});
    // The tab makers are built inside this call's arguments; a new ColorPanelOwner is made for the
    // window, and symbols is passed as a raw pointer taken from process.symbols.
    process.settings.settingsWindow = makeSettingsWindow(
        platform, process.settings.launchAtLogin, outside, makeTabViews(process, outside, rowIcons),
        std::make_shared<ColorPanelOwner>(), process.symbols.get());
    // Until this runs every settingsWindowOf lookup answers none; the tabs and the editor outside
    // reach the window only through those lookups.
    process.later->setSettingsWindow(process.settings.settingsWindow);
    // rowIcons can be moved here because the tab views already hold their own copies of the
    // pointer, taken through appHidingListInputs.
    process.settings.onboarding = makeOnboarding(process, outside, std::move(rowIcons));
}

}  // namespace ombrix
