/*
 * Builds the three slider rows of the Theme section: Strength, Glass level and Liquid Glass Tint.
 * Each row reads its shown value and caption from the model on every redraw, and hands the model a
 * ThemeStopSlider whose callbacks reach it only through a weak pointer. Drag start and end from
 * any of the three rows go to `setDraggingStrength`, so the warning stays held and the drafts are
 * written once while any of them is dragged. Each row lays out the slider, a percent text and a
 * caption area sized to the longest caption, so showing a caption does not shift the row.
 */
#include "settings/theme/theme_slider_rows.h"

#include <optional>
#include <string>
#include <utility>

#include "runtime/string_catalog.h"
#include "settings/theme/strength_warning_caption.h"
#include "settings/theme/theme_stop_slider.h"
#include "settings/theme/theme_text.h"
#include "ui/animation.h"
#include "ui/containers.h"
#include "ui/form.h"
#include "ui/primitives.h"

namespace ombrix {

namespace {

using Layout = ThemeSliderRowLayout;

// Both callbacks hold the model weakly: an edit or drag report arriving after the model is gone is
// dropped rather than keeping the model alive. The drag report always calls `setDraggingStrength`,
// whichever row made the slider.
ThemeStopSlider sliderFor(const std::shared_ptr<ThemeSettingsModel>& model, double shown,
                          std::function<void(ThemeSettingsModel&, double)> set) {
    return ThemeStopSlider{
        .value = shown,
        .set =
            [weak = std::weak_ptr<ThemeSettingsModel>(model), set = std::move(set)](double value) {
                if (const std::shared_ptr<ThemeSettingsModel> held = weak.lock()) {
                    set(*held, value);
                }
            },
        .onEditingChanged =
            [weak = std::weak_ptr<ThemeSettingsModel>(model)](bool dragging) {
                if (const std::shared_ptr<ThemeSettingsModel> held = weak.lock()) {
                    held->setDraggingStrength(dragging);
                }
            }};
}

// The slider and the percent text beside it; VoiceOver hears the value through the slider alone.
ui::View sliderLine(ThemeStopSlider slider, const std::string& help, const std::string& label,
                    const std::string& value) {
    // Taken before the slider is moved into the stack below, so the percent text shows the same
    // value the slider was built with.
    const double shown = slider.value;
    return ui::hstack(ui::VerticalAlignment::center, Layout::kGap,
                      {ui::View(std::move(slider))
                           .frame(Layout::kSlider, std::nullopt)
                           .help(help)
                           .accessibilityLabel(label)
                           .accessibilityValue(value),
                       ui::text(ThemeText::percent(shown))
                           .font(ui::Font(ui::TextStyle::body).monospacedDigit())
                           .frame(Layout::kPercent, std::nullopt, ui::Alignment::trailing())
                           .accessibilityHidden()});
}

// The longest caption holds the room, unseen; the caption showing lies over it.
ui::View captionArea(const std::string& longest, ui::View shown) {
    return ui::zstack(ui::Alignment::topLeading(),
                      {ui::View(StrengthWarningCaption{longest}).hidden(), std::move(shown)});
}

ui::View column(ui::View line, double gap, ui::View under) {
    return ui::vstack(ui::HorizontalAlignment::leading, gap, {std::move(line), std::move(under)})
        .frame(Layout::kColumn, std::nullopt, ui::Alignment::leading());
}

// When a caption shows, VoiceOver hears the percent wrapped by `warningValue` instead of the bare
// percent, so the warning is heard with the value.
std::string valueText(double shown, bool captioned) {
    const std::string percent = ThemeText::percent(shown);
    return captioned ? ThemeText::warningValue(percent) : percent;
}

}  // namespace

ui::View StrengthRow::body() const {
    // While a drag lasts, `strengthWarning` returns the warning held from the drag's start, so the
    // caption does not flicker as the value crosses thresholds mid-drag.
    const double shown = model->strengthValue();
    const std::optional<std::string> caption = ThemeText::warningText(model->strengthWarning());
    const bool reduceMotion = ui::environment().accessibilityReduceMotion;
    // Only a caption coming into view fades; one going away leaves at once.
    std::optional<ui::Animation> fade;
    // With Reduce Motion on, or with no caption, no animation is attached and the change is
    // instant.
    if (caption && !reduceMotion) {
        fade = ui::Animation::easeOut(Layout::kCaptionFade);
    }
    ui::View shownCaption =
        ui::when(caption.has_value(),
                 ui::View(StrengthWarningCaption{caption.value_or("")}).transition(ui::Transition::opacity));
    // The animation is keyed on whether a caption exists, so it runs only when the caption appears
    // or goes, not when its wording changes.
    ui::View under = captionArea(ThemeText::longestWarningText(), std::move(shownCaption))
                         .animation(fade, caption.has_value());
    ThemeStopSlider slider =
        sliderFor(model, shown, [](ThemeSettingsModel& m, double v) { m.setStrength(v); });
    return ui::labeledRow(
        localized("theme.strength.label"),
        column(sliderLine(std::move(slider), localized("theme.strength.help"),
                          localized("theme.strength.label"), valueText(shown, caption.has_value())),
               Layout::kCaptionGap, std::move(under)));
}

ui::View GlassLevelRow::body() const {
    // The model's glass level is 1 − frost. For example, a frost of 0.3 shows as 0.7 here.
    const double shown = model->glassLevelValue();
    ThemeStopSlider slider =
        sliderFor(model, shown, [](ThemeSettingsModel& m, double v) { m.setGlassLevel(v); });
    // The end labels are hidden from VoiceOver. The slider's plain percent is its only spoken
    // value, and this row never shows a warning.
    ui::View ends = ui::hstack(ui::VerticalAlignment::center, Layout::kGap,
                               {ui::text(localized("theme.glassLevel.min")), ui::spacer(Layout::kGap),
                                ui::text(localized("theme.glassLevel.max"))})
                        .font(ui::Font(ui::TextStyle::caption2))
                        .foregroundStyle(ui::ShapeStyle::secondary())
                        .frame(Layout::kSlider, std::nullopt)
                        .accessibilityHidden();
    return ui::labeledRow(localized("theme.glassLevel.label"),
                          column(sliderLine(std::move(slider), localized("theme.glassLevel.help"),
                                            localized("theme.glassLevel.a11y"), ThemeText::percent(shown)),
                                 Layout::kEndCaptionGap, std::move(ends)));
}

ui::View ClearTintRow::body() const {
    const double shown = model->clearTintValue();
    // A legibility warning takes the place of the Liquid Glass caption.
    std::optional<std::string> caption = ThemeText::warningText(model->strengthWarning());
    // With no warning, the Liquid Glass caption is used if the model has one. With neither, the
    // area holds only the hidden longest caption.
    if (!caption) {
        if (const std::optional<ThemeSettingsModel::ClearTintCaption> tint = model->clearTintCaption()) {
            caption = ThemeText::clearTintCaption(*tint);
        }
    }
    // Unlike the Strength caption, this one appears and goes without a fade.
    ui::View shownCaption = ui::when(caption.has_value(), StrengthWarningCaption{caption.value_or("")});
    ThemeStopSlider slider =
        sliderFor(model, shown, [](ThemeSettingsModel& m, double v) { m.setClearTint(v); });
    return ui::labeledRow(
        localized("theme.clearTint.label"),
        column(sliderLine(std::move(slider), localized("theme.clearTint.help"),
                          localized("theme.clearTint.label"), valueText(shown, caption.has_value())),
               Layout::kCaptionGap,
               captionArea(ThemeText::longestClearTintCaption(), std::move(shownCaption))));
}

}  // namespace ombrix
