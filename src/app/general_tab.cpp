/*
 * Returns a maker that builds a fresh set of General settings services from the copied inputs each
 * time it runs, then wraps them in a view.
 */
#include "app/general_tab.h"

#include "hiding/controller/hiding_controller.h"
#include "menubar/install_location.h"
#include "settings/general_settings_view.h"
#include "settings/menu_bar_symbol_picker.h"
#include "settings/menubar-items/app_hiding_list_model.h"
#include "settings/move_and_relaunch.h"

namespace ombrix {

SettingsTabViews::Maker makeGeneralTab(GeneralTabInputs tab) {
    // The inputs are copied into the maker, so it stays usable for every later build.
    return [tab = std::move(tab)]() -> ui::View {
        const Platform& platform = tab.platform;
        auto services = std::make_shared<GeneralSettingsServices>(GeneralSettingsServices{
            .platform = platform,
            .flags = tab.flags,
        });
        // The three function inputs are called on each build, so each build sees whatever
        // preferences, hiding controller and window exist by then.
        services->preferences = tab.preferences();
        services->updater = tab.updater;
        services->launchAtLogin = tab.launchAtLogin;
        services->hiding = tab.hiding();
        services->outside = tab.outside;
        services->settingsWindow = tab.settingsWindow();
        services->systemItemsApply = AppHidingListModel::systemItemsApply(tab.flags);
        services->symbolPictures = chevronSymbolPictures(platform);
        // The move action captures its own copy of the platform, the login item and the outside
        // services.
        services->moveToApplications =
            [move = MoveAndRelaunch::Services{platform, tab.launchAtLogin, tab.outside}] {
                return MoveAndRelaunch::perform(move);
            };
        services->moveExplanation = MoveAndRelaunch::explanationText(
            classifyInstallLocation(platform.bundles->mainBundle().bundlePath, *platform.fileSystem));
        GeneralSettingsView view;
        // With no outside service there is no location problem to show.
        view.locationProblem = tab.outside ? tab.outside->locationProblem() : std::nullopt;
        view.services = std::move(services);
        return view;
    };
}

}  // namespace ombrix
