#include "app/panel_tab.h"

#include <algorithm>

#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/privacy_guard.h"
#include "menubar/program_context.h"
#include "panel/chevron/chevron_pictures.h"
#include "panel/panel_view_model.h"
#include "platform/processes.h"
#include "settings/menubar-items/app_hiding_rows.h"
#include "settings/panel-notifications/panel_settings_view.h"
#include "themes/settings/theme_settings_model.h"
#include "themes/settings/theme_wallpaper.h"
#include "ui/form.h"

namespace ombrix {

namespace {

// The pictures are drawn for the sharpest screen.
double largestScale(const Platform& platform) {
    double scale = 1;
    for (const ScreenInfo& screen : platform.screens->screens()) {
        scale = std::max(scale, screen.backingScaleFactor);
    }
    return scale;
}

// A read-only panel model of the record "main" for the theme preview: the live panel's cells and
// pictures, with nothing that opens, renames, drags or changes the preferences. None while the graph
// does not exist.
std::shared_ptr<PanelViewModel> makePreviewPanel(const std::weak_ptr<AppProcess>& weak) {
    const std::shared_ptr<AppProcess> process = weak.lock();
    if (!process || !process->environment) {
        return nullptr;
    }
    const std::shared_ptr<AppEnvironment>& environment = process->environment;
    const Platform& platform = process->platform;
    PanelViewModel::Services services;
    services.catalog = environment->catalog();
    services.hiding = environment->hiding();
    services.preferences = environment->preferences();
    services.images = environment->images();
    services.capturedImages = environment->images();
    services.barOrder = environment->barOrder();
    services.renderer = environment->iconRenderer();
    services.program = process->context;
    services.workspace = platform.workspace;
    services.application = platform.application;
    services.processes = platform.processes;
    services.symbols = platform.symbols;
    services.notifications = environment->notifications();
    services.systemItems = environment->systemItems();
    services.running = environment->running();
    services.ownBundleID = process->ownBundleID;
    services.appearance = platform.appearance;
    services.fileSystem = platform.fileSystem;
    services.powerSources = platform.powerSources;
    services.scale = largestScale(platform);
    return PanelViewModel::make(std::move(services), process->osVersion);
}

// The tab's model over the object graph; none while the graph does not exist.
std::shared_ptr<PanelSettingsModel> makePanelSettingsModel(const std::weak_ptr<AppProcess>& weak) {
    const std::shared_ptr<AppProcess> process = weak.lock();
    if (!process || !process->environment) {
        return nullptr;
    }
    const std::shared_ptr<AppEnvironment>& environment = process->environment;
    const Platform& platform = process->platform;
    PanelSettingsModel::Services services;
    services.preferences = environment->preferences();
    services.catalog = environment->catalog();
    services.hiding = environment->hiding();
    services.barOrder = environment->barOrder();
    services.systemItems = environment->systemItems();
    services.program = process->context;
    services.workspace = platform.workspace;
    services.fileSystem = platform.fileSystem;
    services.symbols = platform.symbols;
    services.application = platform.application;
    services.setPrivacyClient = PrivacyGuard::hidingClientSetter(environment->privacyGuard());
    services.scale = largestScale(platform);
    services.makeThemeSettings = [weak] { return makeThemeSettings(weak); };
    return PanelSettingsModel::make(std::move(services), process->osVersion);
}

}  // namespace

// The preview's pictures are those already stored for the menu bar's icons.
std::shared_ptr<ThemeSettingsModel> makeThemeSettings(const std::weak_ptr<AppProcess>& weak) {
    const std::shared_ptr<AppProcess> process = weak.lock();
    if (!process || !process->environment) {
        return nullptr;
    }
    const std::shared_ptr<AppEnvironment>& environment = process->environment;
    const Platform& platform = process->platform;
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
        std::shared_ptr<const OwnStatusItems>(process->context, &process->context->ownStatusItems())};
    ThemeSettingsModel::Services services{
        .preferences = environment->preferences(),
        .environment = environment->themeEnvironment(),
        .wallpaper = ThemeWallpaper::make(std::move(pictures), process->osVersion),
        .announcements = platform.announcements,
        .preferencesDomains = platform.preferencesDomains,
        .makePreviewPanel = [weak] { return makePreviewPanel(weak); },
        .application = platform.application,
        .chevronPicture =
            [symbols = platform.symbols, bundles = platform.bundles](MenuBarSymbol symbol) {
                return ChevronPictures::symbolImages(symbol, false, *symbols, *bundles);
            }};
    return ThemeSettingsModel::make(std::move(services),
                                    ThemeSettingsModel::makePreviewPictures(
                                        *environment->catalog(), environment->preferences()->hiddenOwnerIDs(),
                                        environment->images(), platform.processes->currentPID()));
}

SettingsTabViews::Maker makePanelTab(std::weak_ptr<AppProcess> weak) {
    return [weak]() -> ui::View {
        const std::shared_ptr<AppProcess> process = weak.lock();
        if (!process) {
            return ui::form({});
        }
        auto services = std::make_shared<PanelSettingsView::Services>();
        services->makeModel = [weak] { return makePanelSettingsModel(weak); };
        services->hasEnvironment = [weak] {
            const std::shared_ptr<AppProcess> held = weak.lock();
            return held && held->environment;
        };
        services->settingsWindow = process->settings.settingsWindow;
        services->captureSource = CaptureSource::of(process->osVersion);
        PanelSettingsView view;
        view.services = std::move(services);
        return view;
    };
}

}  // namespace ombrix
