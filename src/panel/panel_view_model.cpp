#include "panel/panel_view_model.h"

namespace ombrix {

std::optional<std::string> PanelViewModel::SettingsDestination::settingsTab() const {
    switch (kind) {
        case Kind::changeIcon:
        case Kind::chooseApps:
            return "menuBarItems";
        case Kind::settings:
            return std::nullopt;
        case Kind::accessibility:
            return "safety";
        case Kind::installLocation:
            return "general";
    }
    return std::nullopt;
}

}  // namespace ombrix
