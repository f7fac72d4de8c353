#include "app/general_tab.h"

#include "app/app_environment.h"
#include "app/app_process.h"
#include "hiding/controller/hiding_controller.h"
#include "settings/general_settings_view.h"
#include "settings/menubar-items/tab/app_hiding_list_model.h"
#include "settings/move_and_relaunch.h"
#include "ui/form.h"

namespace ombrix {

SettingsTabViews::Maker makeGeneralTab(std::weak_ptr<AppProcess> weak,
                                       std::shared_ptr<SettingsOutside> outside) {
    return [weak, outside]() -> ui::View {
        const std::shared_ptr<AppProcess> process = weak.lock();
        if (!process) {
            return ui::form({});
        }
        auto services = std::make_shared<GeneralSettingsServices>(GeneralSettingsServices{
            .platform = process->platform,
            .flags = process->osVersion,
        });
        const std::shared_ptr<AppEnvironment>& environment = process->environment;
        services->preferences = process->preferences();
        services->updater = process->settings.updater;
        services->launchAtLogin = process->settings.launchAtLogin;
        services->hiding = environment ? environment->hiding() : nullptr;
        services->outside = outside;
        services->settingsWindow = process->settings.settingsWindow;
        services->systemItemsApply = AppHidingListModel::systemItemsApply(process->osVersion);
        services->symbolPictures = chevronSymbolPictures(process->platform);
        services->moveToApplications =
            [move = MoveAndRelaunch::Services{process->platform, process->settings.launchAtLogin, outside}] {
                return MoveAndRelaunch::perform(move);
            };
        services->moveExplanation = MoveAndRelaunch::explanationText(classifyInstallLocation(
            process->platform.bundles->mainBundle().bundlePath, *process->platform.fileSystem));
        GeneralSettingsView view;
        view.locationProblem = outside ? outside->locationProblem() : std::nullopt;
        view.services = std::move(services);
        return view;
    };
}

}  // namespace ombrix
