#include "app/onboarding_window.h"

#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/menu_bar_items_list.h"
#include "app/watchdog_trace_file.h"
#include "menubar/install_location.h"
#include "menubar/program_context.h"
#include "settings/menubar-items/app_hiding_list_views.h"
#include "settings/move_and_relaunch.h"
#include "shortcuts/panel_shortcut_controller.h"
#include "shortcuts/shortcut_controllers.h"

namespace ombrix {

namespace {

// The walkthrough's list of apps to hide: a list model of its own, shown compact.
class CompactAppList final : public OnboardingAppList {
public:
    explicit CompactAppList(std::shared_ptr<AppHidingListModel> model) : model_(std::move(model)) {}
    ui::View view() const override { return AppHidingList{model_, true}; }

private:
    std::shared_ptr<AppHidingListModel> model_;
};

}  // namespace

std::shared_ptr<OnboardingWindowController> makeOnboardingWindow(const std::shared_ptr<AppProcess>& process,
                                                                 std::shared_ptr<SettingsOutside> outside,
                                                                 std::shared_ptr<AppIconTable> rowIcons) {
    const Platform& platform = process->platform;
    const BundleInfo mainBundle = platform.bundles->mainBundle();
    auto pages = std::make_shared<OnboardingPageServices>(OnboardingPageServices{
        .flags = process->osVersion,
        .screens = platform.screens,
        .keyboardLayouts = platform.keyboardLayouts,
        .loginItems = platform.loginItems,
        .appIcon = platform.workspace->iconForFile(mainBundle.bundlePath),
        .appName = bundleDisplayName(mainBundle),
        .moveExplanation = MoveAndRelaunch::explanationText(
            classifyInstallLocation(mainBundle.bundlePath, *platform.fileSystem)),
        // The controllers exist once the preferences do; until then the standard shortcut is the one in
        // force.
        .panelShortcut = [weak = std::weak_ptr<AppProcess>(process)]() -> KeyCombo {
            const std::shared_ptr<AppProcess> held = weak.lock();
            return held && held->shortcuts ? held->shortcuts->panel()->effective() : standardPanelCombo;
        },
        .chevronSymbol =
            [weak = std::weak_ptr<AppProcess>(process)] {
                const std::shared_ptr<AppProcess> held = weak.lock();
                return held && held->environment ? held->environment->preferences()->menuBarSymbol()
                                                 : kDefaultMenuBarSymbol;
            },
    });
    OnboardingWindowController::Services services;
    services.windows = platform.windows;
    services.application = platform.application;
    services.defaults = platform.standardDefaults;
    services.launchAtLogin = process->settings.launchAtLogin;
    services.outside = outside;
    services.appearance = platform.appearance;
    services.hosting.windows = platform.windows;
    services.hosting.menus = platform.menus;
    services.hosting.pasteboard = platform.pasteboard;
    services.hosting.inputMethod = platform.inputMethod;
    services.hosting.symbols = process->symbols.get();
    services.pages = std::move(pages);
    services.moveToApplications =
        [move = MoveAndRelaunch::Services{platform, process->settings.launchAtLogin, std::move(outside)}] {
            return MoveAndRelaunch::perform(move);
        };
    services.makeAppList = [weak = std::weak_ptr<AppProcess>(process),
                            rowIcons = std::move(rowIcons)]() -> std::shared_ptr<OnboardingAppList> {
        std::shared_ptr<AppHidingListModel> model = makeAppHidingListModel(weak.lock(), rowIcons);
        return model ? std::make_shared<CompactAppList>(std::move(model)) : nullptr;
    };
    return OnboardingWindowController::make(std::move(services));
}

}  // namespace ombrix
