/*
 * Builds the Reset row: a zero-width spacer and a button that calls the model's `reset`. The
 * button is enabled only when the selected preset carries tuning, and its help and accessibility
 * label name the preset.
 */
#include "settings/theme/reset_row.h"

#include "runtime/string_catalog.h"
#include "settings/theme/theme_text.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/primitives.h"

namespace ombrix {

ui::View ResetRow::body() const {
    const PanelTheme::Preset preset = model->preset();
    // Custom is ruled out before `isTuned` is asked, so the button is always disabled for it.
    const bool tuned =
        preset != PanelTheme::Preset::custom && PanelTheme::isTuned(preset, model->choice(preset));
    const std::string name = ThemeText::presetName(preset);
    return ui::hstack({ui::spacer(0), ui::button(localized("theme.reset"),
                                                 [weak = std::weak_ptr<ThemeSettingsModel>(model)] {
                                                     if (const std::shared_ptr<ThemeSettingsModel> held =
                                                             weak.lock()) {
                                                         held->reset();
                                                     }
                                                 })
                                          .disabled(!tuned)
                                          .help(ThemeText::resetHelp(name))
                                          .accessibilityLabel(localized("theme.reset.a11y", {name}))});
}

}  // namespace ombrix
