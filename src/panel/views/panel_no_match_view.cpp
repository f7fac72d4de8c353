/*
 * Builds the panel's empty-search message as a centred column: a headline echoing the query and a
 * secondary hint about Escape. The column is padded, stretched to all offered space, and combined
 * into one accessibility element.
 */
#include "panel/views/panel_no_match_view.h"

#include "runtime/string_catalog.h"
#include "themes/panel_environment_values.h"
#include "ui/containers.h"
#include "ui/primitives.h"

namespace ombrix {

ui::View PanelNoMatchView::body() const {
    return ui::vstack(ui::HorizontalAlignment::center, kSpacing,
                      {ui::text(localized("No matches for “%@”", {query}))
                           .font(ui::TextStyle::headline)
                           .lineLimit(kTitleLines)
                           .truncationMode(ui::TruncationMode::middle)
                           .multilineTextAlignment(ui::TextAlignment::center),
                       ui::text(localized("Esc clears the search"))
                           .font(ui::TextStyle::callout)
                           .foregroundStyle(PanelSecondaryText::in(ui::environment()))})
        .padding(kPadding)
        .frame(ui::FrameLimits{.maxWidth = ui::kInfinity, .maxHeight = ui::kInfinity})
        .accessibilityElement(ui::AccessibilityChildBehavior::combine);
}

}  // namespace ombrix
