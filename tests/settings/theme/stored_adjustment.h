// The adjustment a theme settings model's stored theme keeps for a preset, for the checks of what an
// edit wrote.
#pragma once

#include <optional>
#include <string>

#include "config/stored_enum.h"
#include "config/theme_choice.h"
#include "settings/theme/theme_settings_model.h"

namespace ombrix::testing {

inline std::optional<ThemeAdjustment> storedAdjustment(const ThemeSettingsModel& model,
                                                       PanelTheme::Preset preset) {
    const std::optional<ThemeChoice> theme = model.storedTheme();
    if (!theme || !theme->adjustments) {
        return std::nullopt;
    }
    auto found = theme->adjustments->find(std::string(storedName(preset)));
    return found == theme->adjustments->end() ? std::nullopt : std::optional(found->second);
}

}  // namespace ombrix::testing
