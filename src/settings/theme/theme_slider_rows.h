// The Theme section's slider rows: `StrengthRow`, `GlassLevelRow` (with its Solid and Glass end
// captions) and `ClearTintRow` (Liquid Glass's Tint). Each is a labelled form row whose content is a
// 268-point column: a `ThemeStopSlider` 220 points wide and, 8 points beside it, the shown value as a
// whole percent; under the Strength and Tint sliders a caption area that always keeps the height of the
// longest caption it can show, so nothing below moves when a caption comes or goes.
//
// The rows keep no theme state: each reads the model and hands every value to it, which decides what
// is stored and when (nothing during a drag, once at its end). The Strength caption fades in over
// 0.15 s (at once with Reduce Motion) and always leaves at once; the Tint caption comes and goes at
// once. While a caption shows, the slider's VoiceOver value says the value may be hard to read.
//
// View values; main thread.
#pragma once

#include <memory>

#include "settings/theme/theme_settings_model.h"
#include "ui/view.h"

namespace ombrix {

struct ThemeSliderRowLayout {
    static constexpr double kColumn = 268;
    static constexpr double kSlider = 220;
    static constexpr double kGap = 8;
    static constexpr double kPercent = 40;
    static constexpr double kCaptionGap = 4;
    static constexpr double kEndCaptionGap = 3;
    static constexpr double kCaptionFade = 0.15;
};

struct StrengthRow {
    std::shared_ptr<ThemeSettingsModel> model;

    ui::View body() const;
};

struct GlassLevelRow {
    std::shared_ptr<ThemeSettingsModel> model;

    ui::View body() const;
};

struct ClearTintRow {
    std::shared_ptr<ThemeSettingsModel> model;

    ui::View body() const;
};

}  // namespace ombrix
