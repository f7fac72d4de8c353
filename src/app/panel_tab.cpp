/*
 * Builds the Settings window's Panel tab and the models behind it over the object graph. The graph
 * is reached through `graph()`, which answers none until the graph exists. Every maker here checks
 * that first and returns null if it is missing. The tab maker returns a closure that the Settings
 * window calls each time the tab shows. Each call builds a fresh view whose model, theme model and
 * preview panel are made only on demand, so the graph is read when a model is made, not when the
 * tab is registered.
 */
#include "app/panel_tab.h"

#include <algorithm>

#include "app/privacy_guard.h"
#include "item-rows/app_hiding_rows.h"
#include "menubar/program_context.h"
#include "panel/chevron/chevron_pictures.h"
#include "panel/panel_view_model.h"
#include "platform/processes.h"
#include "settings/panel-notifications/panel_settings_view.h"
#include "settings/theme/theme_settings_model.h"
#include "settings/theme/theme_wallpaper.h"
#include "ui/form.h"

namespace ombrix {

namespace {

// The pictures are drawn for the sharpest screen.
double largestScale(const Platform& platform) {
    // Starting at 1 means no screens, or only screens below 1, give a scale of 1. For example,
    // screens at 1.0 and 2.0 give 2.
    double scale = 1;
    for (const ScreenInfo& screen : platform.screens->screens()) {
        scale = std::max(scale, screen.backingScaleFactor);
    }
    return scale;
}

// A read-only panel model of the record "main" for the theme preview: the live panel's cells and
// pictures, with nothing that opens, renames, drags or changes the preferences. None while the graph
// does not exist.
std::shared_ptr<PanelViewModel> makePreviewPanel(const PanelTabInputs& tab) {
    // The optional holds copies of the graph's shared pointers, so the services stay alive through
    // the model being made.
    const std::optional<PanelTabInputs::Graph> graph = tab.graph();
    if (!graph) {
        return nullptr;
    }
    const Platform& platform = tab.platform;
    PanelViewModel::Services services;
    services.catalog = graph->catalog;
    services.hiding = graph->hiding;
    services.preferences = graph->preferences;
    services.images = graph->images;
    // Both picture slots read from the same captured-image provider.
    services.capturedImages = graph->images;
    services.barOrder = graph->barOrder;
    services.renderer = graph->iconRenderer;
    services.tilePictures = graph->tilePictures;
    services.appInfos = graph->appInfos;
    services.workspace = platform.workspace;
    services.application = platform.application;
    services.processes = platform.processes;
    services.symbols = platform.symbols;
    services.notifications = graph->notifications;
    services.systemItems = graph->systemItems;
    services.running = graph->running;
    services.ownBundleID = tab.ownBundleID;
    services.appearance = platform.appearance;
    services.fileSystem = platform.fileSystem;
    services.powerSources = platform.powerSources;
    // The scale is taken each time a model is made, so a model made after a sharper screen appears
    // draws for that screen.
    services.scale = largestScale(platform);
    return PanelViewModel::make(std::move(services), tab.flags);
}

// The tab's model over the object graph; none while the graph does not exist.
std::shared_ptr<PanelSettingsModel> makePanelSettingsModel(const std::shared_ptr<const PanelTabInputs>& tab,
                                                           std::shared_ptr<AppIconTable> rowIcons) {
    // `tab` is shared rather than copied, because the theme maker below captures it and can
    // outlive this call.
    const std::optional<PanelTabInputs::Graph> graph = tab->graph();
    if (!graph) {
        return nullptr;
    }
    const Platform& platform = tab->platform;
    PanelSettingsModel::Services services;
    services.preferences = graph->preferences;
    services.catalog = graph->catalog;
    services.hiding = graph->hiding;
    services.barOrder = graph->barOrder;
    services.systemItems = graph->systemItems;
    services.tilePictures = graph->tilePictures;
    services.appInfos = graph->appInfos;
    services.rowIcons = std::move(rowIcons);
    services.workspace = platform.workspace;
    services.fileSystem = platform.fileSystem;
    services.symbols = platform.symbols;
    services.application = platform.application;
    services.setPrivacyClient = PrivacyGuard::hidingClientSetter(graph->privacyGuard);
    services.scale = largestScale(platform);
    // The theme model is left for the settings model to make when it asks; the shared inputs are
    // dereferenced only then.
    services.makeThemeSettings = [tab] { return makeThemeSettings(*tab); };
    return PanelSettingsModel::make(std::move(services), tab->flags);
}

}  // namespace

// The preview's pictures are those already stored for the menu bar's icons.
std::shared_ptr<ThemeSettingsModel> makeThemeSettings(const PanelTabInputs& inputs) {
    const std::optional<PanelTabInputs::Graph> graph = inputs.graph();
    if (!graph) {
        return nullptr;
    }
    const Platform& platform = inputs.platform;
    ThemeWallpaper::Services pictures{
        platform.workspace,
        platform.screens,
        platform.permissions,
        platform.screenCapture,
        platform.windowList,
        platform.fileSystem,
        platform.fileManager,
        platform.imageSources,
        platform.application,
        std::shared_ptr<const OwnStatusItems>(inputs.program, &inputs.program->ownStatusItems())};
    ThemeSettingsModel::Services services{
        .preferences = graph->preferences,
        .environment = graph->themeEnvironment,
        .wallpaper = ThemeWallpaper::make(std::move(pictures), inputs.flags),
        .announcements = platform.announcements,
        .preferencesDomains = platform.preferencesDomains,
        .makePreviewPanel = [inputs] { return makePreviewPanel(inputs); },
        .application = platform.application,
        .chevronPicture =
            [symbols = platform.symbols, bundles = platform.bundles](MenuBarSymbol symbol) {
                return ChevronPictures::symbolImages(symbol, false, *symbols, *bundles);
            }};
    // The preview pictures are taken from the catalog, the hidden owner IDs as they are now, and
    // this process's ID. They are fixed when the theme model is made.
    return ThemeSettingsModel::make(
        std::move(services),
        ThemeSettingsModel::makePreviewPictures(*graph->catalog, graph->preferences->hiddenOwnerIDs(),
                                                graph->images, platform.processes->currentPID()));
}

SettingsTabViews::Maker makePanelTab(PanelTabInputs inputs) {
    // One const copy of the inputs is shared by every closure made from this maker.
    auto tab = std::make_shared<const PanelTabInputs>(std::move(inputs));
    // The order list's app pictures, which every showing of the tab shares.
    return [tab, rowIcons = std::make_shared<AppIconTable>()]() -> ui::View {
        auto services = std::make_shared<PanelSettingsView::Services>();
        services->makeModel = [tab, rowIcons] { return makePanelSettingsModel(tab, rowIcons); };
        // The graph is asked again on every check, so the view can notice it appearing after the
        // tab was built.
        services->hasEnvironment = [tab] { return tab->graph().has_value(); };
        // The window is looked up only when the tab is shown. Doing it in `makePanelTab` would run
        // before the window exists.
        services->settingsWindow = tab->settingsWindow();
        services->captureSource = CaptureSource::of(tab->flags);
        PanelSettingsView view;
        view.services = std::move(services);
        return view;
    };
}

}  // namespace ombrix
