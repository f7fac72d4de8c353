// PanelOrderList: the Panel tab's list of the apps that wait in the main panel, in the panel's order. The
// person drags a row to another place, or uses a row's menu ("Move to Top", "Move to Bottom", "Remove
// from Ombrix") or its accessibility actions ("Move Up", "Move Down"); every change goes through the
// model, which stores it and republishes its rows. With no row it says so and offers to choose apps in
// Menu Bar Items.
//
// The views keep no state of their own: the menu's enabling and the offered actions are worked out from
// the model's rows at each render. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/panel-notifications/panel_settings_model.h"
#include "ui/view.h"

namespace ombrix {

class SettingsWindowController;
struct Menu;

struct PanelOrderList {
    std::shared_ptr<PanelSettingsModel> model;
    // Where "Choose Apps…" switches to the Menu Bar Items tab.
    std::weak_ptr<SettingsWindowController> settingsWindow;

    ui::View body() const;
};

struct PanelOrderRow {
    static constexpr double kSpacing = 10;
    static constexpr double kTextSpacing = 2;
    static constexpr double kTrailingSpace = 12;
    static constexpr double kVerticalPadding = 1;

    std::shared_ptr<PanelSettingsModel> model;
    PanelSettingsModel::Row row;

    // The line under the name: the own name, "Not running" and "Position not seen yet", as they apply,
    // joined by " · "; none when none applies.
    static std::optional<std::string> caption(const PanelSettingsModel::Row& row);
    // The row's menu: the two moves (disabled where the model refuses them), a divider, the removal.
    static std::shared_ptr<Menu> menu(const std::shared_ptr<PanelSettingsModel>& model,
                                      const std::string& id);

    ui::View body() const;
};

}  // namespace ombrix
