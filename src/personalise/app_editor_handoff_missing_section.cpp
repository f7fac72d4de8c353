/*
 * Builds the caption section from the hand-off's observed missing app name. It returns an empty
 * view when there is no hand-off or no name, and otherwise one section holding a single combined
 * label.
 */
#include "personalise/app_editor_handoff_missing_section.h"

#include <optional>
#include <string>

#include "ui/containers.h"
#include "ui/form.h"
#include "ui/primitives.h"
#include "ui/shape_style.h"

namespace ombrix {

ui::View AppEditorHandoffMissingSection::body() const {
    if (!handoff) {
        return ui::View();
    }
    const std::optional<std::string>& name = handoff->missingAppName();
    if (!name) {
        return ui::View();
    }
    const std::string text = AppEditorHandoff::missingText(*name);
    // The first-baseline alignment keeps the symbol level with the text's first line if the
    // caption wraps.
    ui::View label =
        ui::hstack(ui::VerticalAlignment::firstTextBaseline, kSpacing,
                   {ui::symbol(kSymbol).foregroundStyle(ui::ShapeStyle::secondary()), ui::text(text)})
            .accessibilityElement(ui::AccessibilityChildBehavior::combine);
    return ui::section({std::move(label)});
}

}  // namespace ombrix
