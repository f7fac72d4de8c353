/*
 * Lays out the warning in one row: a multicolour triangle symbol and the given text, aligned on
 * the first text baseline. The text keeps its full height, so it wraps within the available width
 * instead of being cut off. The row reads as one accessibility element, labelled by
 * `ThemeText::warningLabel`.
 */
#include "settings/theme/strength_warning_caption.h"

#include "render/color.h"
#include "settings/theme/theme_text.h"
#include "ui/containers.h"
#include "ui/primitives.h"

namespace ombrix {

namespace {

constexpr double kSymbolGap = 4;
// The system yellow the triangle takes where the symbol carries no colours of its own.
constexpr render::Color kWarningYellow = render::Color::fromRgb8(255, 204, 0);

}  // namespace

ui::View StrengthWarningCaption::body() const {
    // First-baseline alignment keeps the triangle level with the first line when the text wraps.
    return ui::hstack(ui::VerticalAlignment::firstTextBaseline, kSymbolGap,
                      {ui::symbol("exclamationmark.triangle.fill")
                           .symbolRenderingMode(ui::SymbolRenderingMode::multicolor),
                       ui::text(text)
                           .foregroundStyle(ui::ShapeStyle::secondary())
                           .fixedSize(false, true)
                           .frame(ui::FrameLimits{.maxWidth = ui::kInfinity}, ui::Alignment::leading())})
        .font(ui::Font(ui::TextStyle::caption))
        .accessibilityElement()
        .accessibilityLabel(ThemeText::warningLabel(text));
}

}  // namespace ombrix
