#include "app/safety_tab.h"

#include "app/app_environment.h"
#include "app/app_process.h"
#include "settings/safety_settings_view.h"
#include "ui/form.h"

namespace ombrix {

SettingsTabViews::Maker makeSafetyTab(std::weak_ptr<AppProcess> weak,
                                      std::shared_ptr<SettingsOutside> outside) {
    return [weak, outside]() -> ui::View {
        const std::shared_ptr<AppProcess> process = weak.lock();
        if (!process) {
            return ui::form({});
        }
        const std::shared_ptr<AppEnvironment>& environment = process->environment;
        auto services = std::make_shared<SafetySettingsServices>(SafetySettingsServices{
            .flags = process->osVersion,
            .screens = process->platform.screens,
            .keyboardLayouts = process->platform.keyboardLayouts,
            .outside = outside,
        });
        if (environment) {
            services->permissions = outside ? outside->permissions() : nullptr;
            services->hiding = environment->hiding();
            services->strategies = environment->strategies();
        }
        SafetySettingsView view;
        view.preferences = process->preferences();
        view.services = std::move(services);
        return view;
    };
}

}  // namespace ombrix
