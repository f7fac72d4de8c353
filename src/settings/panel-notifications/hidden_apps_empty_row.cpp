/*
 * Builds the row a Settings list shows while no app is hidden: secondary-styled text, a spacer and
 * a link-styled button that switches the Settings window to the Menu Bar Items tab. The button
 * holds the window controller weakly, so the row does not keep it alive, and a press after the
 * controller is gone does nothing.
 */
#include "settings/panel-notifications/hidden_apps_empty_row.h"

#include <utility>

#include "runtime/string_catalog.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/primitives.h"

namespace ombrix {

ui::View hiddenAppsEmptyRow(std::weak_ptr<SettingsWindowController> settingsWindow) {
    return ui::hstack(ui::VerticalAlignment::center, kHiddenAppsEmptySpacing,
                      {ui::text(localized("No apps are hidden")).foregroundStyle(ui::ShapeStyle::secondary()),
                       ui::spacer(kHiddenAppsEmptySpacing),
                       ui::button(localized("Choose Apps…"), [window = std::move(settingsWindow)] {
                           if (const std::shared_ptr<SettingsWindowController> held = window.lock()) {
                               held->select(SettingsTab::menuBarItems);
                           }
                       }).environment(ui::buttonStyleKey, ui::ButtonStyle::link)});
}

}  // namespace ombrix
