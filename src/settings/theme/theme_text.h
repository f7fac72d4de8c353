// ThemeText: the user texts of the Theme section that its views and its model share (preset and glass
// names, the legibility warnings and captions, the footers, the colour wells' and the Blend editor's
// VoiceOver texts, the preview's labels, the Reset tooltip and the sliders' percent text), so every view
// and the VoiceOver announcement use the same words. Each is looked up in the string catalog in the
// current language.
//
// Pure functions of the catalog; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "settings/theme/theme_settings_model.h"
#include "themes/panel_theme.h"

namespace ombrix::ThemeText {

std::string presetName(PanelTheme::Preset preset);
std::string glassName(PanelTheme::Glass glass);
// None has no text.
std::optional<std::string> warningText(PanelTheme::StrengthWarning warning);
// The warning text with the most characters (the first on a tie, both-appearances first): the section
// keeps the caption's room at its height.
std::string longestWarningText();
// The warning triangle's name and the caption, read as one element.
std::string warningLabel(const std::string& caption);
// A slider's VoiceOver value while a warning shows under it.
std::string warningValue(const std::string& percentText);
std::string clearTintCaption(ThemeSettingsModel::ClearTintCaption caption);
// The longer clear-tint caption; over-light on a tie.
std::string longestClearTintCaption();
std::string footerText(ThemeSettingsModel::Footer footer);
// "Tint" for the only well; else top, bottom for the last, middle between.
std::string wellLabel(std::size_t index, std::size_t count);
// 0...1 as a whole percent in the current locale ("62%").
std::string percent(double value);
std::string resetHelp(const std::string& presetName);
std::string previewLabel(const std::string& presetName);
std::string wallpaperPreviewLabel(const std::string& presetName);
std::string blendLabel(int64_t count);
std::string pointLabel(int64_t number, int64_t count);
std::string pointValue(const std::string& colour, const std::string& x, const std::string& y);

}  // namespace ombrix::ThemeText
