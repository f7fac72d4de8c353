/*
 * Shows the Panel tab's form over the tab's model, or a placeholder while there is no model yet.
 * Every branch gets the same onAppear and task hooks, so the model can still be made while a
 * placeholder is up, and the next render then builds the sections.
 */
#include "settings/panel-notifications/panel_settings_view.h"

#include <utility>
#include <vector>

#include "runtime/string_catalog.h"
#include "settings/panel-notifications/panel_layout_section.h"
#include "settings/panel-notifications/panel_tab_sections.h"
#include "settings/tab_model_loader.h"
#include "settings/theme/theme_section.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/form.h"
#include "ui/primitives.h"

namespace ombrix {

void PanelSettingsView::ensureModel() const {
    // Without services nothing can be made, and the model stays empty.
    if (services) {
        TabModelLoader::ensure(model, services->makeModel);
    }
}

Task<void> PanelSettingsView::awaitModel(PanelSettingsView view) {
    // The view is passed by value, so the task keeps its own handle on the model state; without
    // services an empty maker is passed.
    return TabModelLoader::await(view.model, view.services
                                                 ? view.services->makeModel
                                                 : std::function<std::shared_ptr<PanelSettingsModel>()>());
}

ui::View PanelSettingsView::body() const {
    const std::shared_ptr<PanelSettingsModel> held = model.get();
    // The closures outlive this call, so they capture a copy of the view rather than this.
    const PanelSettingsView self = *this;
    ui::View content;
    if (held && services) {
        // The window is held weakly: the link keeps no window alive, and it does nothing once the
        // window is gone.
        const std::weak_ptr<SettingsWindowController> window = services->settingsWindow;
        ui::View shortcutLink =
            ui::button(localized("Change the panel shortcut in Shortcuts…"), [window] {
                if (const std::shared_ptr<SettingsWindowController> controller = window.lock()) {
                    controller->select(SettingsTab::shortcuts);
                }
            }).environment(ui::buttonStyleKey, ui::ButtonStyle::link);
        // The Layout section comes first; the icon, order, typing and shortcut sections follow the
        // optional Theme section, in that order.
        std::vector<ui::View> sections{PanelLayoutSection{held}};
        // The Theme section stands second; a new one with each view, so its clean-up runs on every close.
        if (held->themeSettings()) {
            sections.push_back(ThemeSection{held->themeSettings()});
        }
        sections.push_back(PanelIconSection{held->preferences(), services->captureSource});
        sections.push_back(PanelOrderSection{held, window});
        sections.push_back(PanelTypingSection{held});
        sections.push_back(ui::section({shortcutLink}));
        content = ui::form(std::move(sections));
    } else if (!services || !services->hasEnvironment || !services->hasEnvironment()) {
        content = TabModelLoader::startingPlaceholder();
    } else {
        content = ui::color(ui::ShapeStyle::clear());
    }
    return content.onAppear([self] { self.ensureModel(); }).task([self] { return awaitModel(self); });
}

}  // namespace ombrix
