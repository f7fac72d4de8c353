/*
 * Builds the Safety settings tab maker: each call assembles fresh services from the captured
 * inputs and returns the view.
 */
#include "app/safety_tab.h"

#include "settings/safety_settings_view.h"

namespace ombrix {

SettingsTabViews::Maker makeSafetyTab(SafetyTabInputs tab) {
    return [tab = std::move(tab)]() -> ui::View {
        auto services = std::make_shared<SafetySettingsServices>(SafetySettingsServices{
            .flags = tab.flags,
            .screens = tab.screens,
            .keyboardLayouts = tab.keyboardLayouts,
            .outside = tab.outside,
        });
        // The permissions, hiding controller and strategies are filled only while the hiding
        // lookup yields a controller; otherwise they are left as built.
        if (std::shared_ptr<HidingController> hiding = tab.hiding()) {
            services->permissions = tab.outside ? tab.outside->permissions() : nullptr;
            services->hiding = std::move(hiding);
            services->strategies = tab.strategies();
        }
        SafetySettingsView view;
        view.preferences = tab.preferences();
        view.services = std::move(services);
        return view;
    };
}

}  // namespace ombrix
