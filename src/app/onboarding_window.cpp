#include "app/onboarding_window.h"

#include "app/app_process.h"
#include "app/watchdog_trace_file.h"
#include "menubar/install_location.h"
#include "menubar/program_context.h"
#include "settings/move_and_relaunch.h"
#include "shortcuts/panel_shortcut_controller.h"
#include "shortcuts/shortcut_controllers.h"

namespace ombrix {

std::shared_ptr<OnboardingWindowController> makeOnboardingWindow(const std::shared_ptr<AppProcess>& process,
                                                                 std::shared_ptr<SettingsOutside> outside) {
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
        .panelShortcut = [context = std::weak_ptr<ProgramContext>(process->context)]() -> KeyCombo {
            const std::shared_ptr<ProgramContext> held = context.lock();
            if (!held) {
                return standardPanelCombo;
            }
            const std::shared_ptr<PanelShortcutController>& panel =
                held->record<ShortcutControllers>().panel();
            return panel ? panel->effective() : standardPanelCombo;
        },
    });
    OnboardingWindowController::Services services;
    services.windows = platform.windows;
    services.application = platform.application;
    services.defaults = platform.standardDefaults;
    services.launchAtLogin = process->settings.launchAtLogin;
    services.outside = outside;
    services.hosting.windows = platform.windows;
    services.hosting.menus = platform.menus;
    services.hosting.pasteboard = platform.pasteboard;
    services.hosting.inputMethod = platform.inputMethod;
    services.pages = std::move(pages);
    services.moveToApplications =
        [move = MoveAndRelaunch::Services{platform, process->settings.launchAtLogin, std::move(outside)}] {
            return MoveAndRelaunch::perform(move);
        };
    return OnboardingWindowController::make(std::move(services));
}

}  // namespace ombrix
