#include "settings/panel-notifications/panel_settings_view.h"

#include <utility>
#include <vector>

#include "runtime/string_catalog.h"
#include "settings/panel-notifications/panel_layout_section.h"
#include "settings/panel-notifications/panel_tab_sections.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/form.h"
#include "ui/primitives.h"
#include "ui/spinner.h"

namespace ombrix {

void PanelSettingsView::ensureModel() const {
    if (model.get() || !services || !services->makeModel) {
        return;
    }
    if (std::shared_ptr<PanelSettingsModel> made = services->makeModel()) {
        model.set(std::move(made));
    }
}

Task<void> PanelSettingsView::awaitModel(PanelSettingsView view) {
    while (!view.model.get()) {
        co_await sleepFor(kRetryInterval);
        if (co_await isCancelled()) {
            co_return;
        }
        view.ensureModel();
    }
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
        content =
            ui::vstack(
                ui::HorizontalAlignment::center, kPlaceholderSpacing,
                {ui::spinner(ui::Spinner::kSmallSide),
                 ui::text(localized("Ombrix is starting…")).foregroundStyle(ui::ShapeStyle::secondary())})
                .frame(ui::FrameLimits{.maxWidth = ui::kInfinity, .maxHeight = ui::kInfinity});
    } else {
        content = ui::color(ui::ShapeStyle::clear());
    }
    return content.onAppear([self] { self.ensureModel(); }).task([self] { return awaitModel(self); });
}

}  // namespace ombrix
