#include "settings/panel-notifications/panel_settings_view.h"

#include <utility>
#include <vector>

#include "runtime/string_catalog.h"
#include "settings/panel-notifications/panel_layout_section.h"
#include "settings/panel-notifications/panel_tab_sections.h"
#include "settings/tab_model_loader.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/form.h"
#include "ui/primitives.h"

namespace ombrix {

void PanelSettingsView::ensureModel() const {
    if (services) {
        TabModelLoader::ensure(model, services->makeModel);
    }
}

Task<void> PanelSettingsView::awaitModel(PanelSettingsView view) {
    return TabModelLoader::await(view.model, view.services
                                                 ? view.services->makeModel
                                                 : std::function<std::shared_ptr<PanelSettingsModel>()>());
}

ui::View PanelSettingsView::body() const {
    const std::shared_ptr<PanelSettingsModel> held = model.get();
    const PanelSettingsView self = *this;
    ui::View content;
    if (held && services) {
        const std::weak_ptr<SettingsWindowController> window = services->settingsWindow;
        ui::View shortcutLink =
            ui::button(localized("Change the panel shortcut in Shortcuts…"), [window] {
                if (const std::shared_ptr<SettingsWindowController> controller = window.lock()) {
                    controller->select(SettingsTab::shortcuts);
                }
            }).environment(ui::buttonStyleKey, ui::ButtonStyle::link);
        // The theme section stands second, once the theme settings model exists.
        content = ui::form(
            {PanelLayoutSection{held}, PanelIconSection{held->preferences(), services->captureSource},
             PanelOrderSection{held, window}, PanelTypingSection{held}, ui::section({shortcutLink})});
    } else if (!services || !services->hasEnvironment || !services->hasEnvironment()) {
        content = TabModelLoader::startingPlaceholder();
    } else {
        content = ui::color(ui::ShapeStyle::clear());
    }
    return content.onAppear([self] { self.ensureModel(); }).task([self] { return awaitModel(self); });
}

}  // namespace ombrix
