/*
 * Builds forms, sections and lists by composing stacks, padding, frames and shapes. Every section,
 * with or without a header, funnels its rows into `rowGroup`, which pads each row, stretches it to
 * the full width, puts a rounded box behind the rows and its border over them. The string overload
 * of `section` turns header and footer into text views and defers to the view overload, which
 * applies the headline and footnote styling.
 */
#include "ui/form.h"

#include "ui/containers.h"
#include "ui/primitives.h"
#include "ui/shape.h"

namespace ombrix::ui {

namespace {

constexpr double kFormPadding = 20;
constexpr double kSectionSpacing = 20;
constexpr double kSectionInnerSpacing = 6;
constexpr double kGroupCornerRadius = 5;
constexpr double kRowHorizontalPadding = 10;
constexpr double kRowVerticalPadding = 6;
constexpr double kGroupFillOpacity = 0.5;
constexpr double kListRowHorizontalPadding = 10;
constexpr double kListRowVerticalPadding = 4;

View rowGroup(std::vector<View> rows) {
    std::vector<View> lines;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            // Dividers go only between rows, so n rows get n−1; the leading inset equals the row
            // padding, lining each divider up with the row content.
            lines.push_back(divider().padding(Edges::leading, kRowHorizontalPadding));
        }
        lines.push_back(rows[i]
                            .padding(EdgeInsets{kRowVerticalPadding, kRowHorizontalPadding,
                                                kRowVerticalPadding, kRowHorizontalPadding})
                            .frame(FrameLimits{.maxWidth = kInfinity}, Alignment::leading()));
    }
    const Shape box = Shape::roundedRectangle(kGroupCornerRadius, RoundedCornerStyle::continuous);
    return vstack(HorizontalAlignment::leading, 0.0, std::move(lines))
        .background(box.fill(ShapeStyle::quaternary().opacity(kGroupFillOpacity)))
        // The edge is drawn over the rows and lets their clicks through.
        .overlay(box.strokeBorder(ShapeStyle::separator()).allowsHitTesting(false));
}

}  // namespace

View form(std::vector<View> sections) {
    return scrollView(Axes::vertical,
                      vstack(HorizontalAlignment::leading, kSectionSpacing, std::move(sections))
                          .padding(kFormPadding)
                          .frame(FrameLimits{.maxWidth = kInfinity}, Alignment::topLeading()));
}

View section(std::vector<View> rows) {
    return rowGroup(std::move(rows));
}

View section(std::string header, std::vector<View> rows, std::optional<std::string> footer) {
    std::optional<View> footerView;
    if (footer) {
        footerView = text(std::move(*footer));
    }
    std::optional<View> headerView;
    // An empty header string gives no header view, the same as a header of none.
    if (!header.empty()) {
        headerView = text(std::move(header));
    }
    return section(std::move(headerView), std::move(rows), std::move(footerView));
}

View section(std::optional<View> header, std::vector<View> rows, std::optional<View> footer) {
    std::vector<View> parts;
    if (header) {
        // The header trait is what lets VoiceOver stop at the section heading.
        parts.push_back(header->font(TextStyle::headline).accessibilityAddTraits(AccessibilityTrait::header));
    }
    parts.push_back(rowGroup(std::move(rows)));
    if (footer) {
        parts.push_back(footer->font(TextStyle::footnote).foregroundStyle(ShapeStyle::secondary()));
    }
    return vstack(HorizontalAlignment::leading, kSectionInnerSpacing, std::move(parts));
}

View labeledRow(std::string label, View content) {
    return hstack({text(std::move(label)), spacer(), std::move(content)});
}

View list(std::vector<std::pair<ViewId, View>> rows) {
    for (auto& [id, row] : rows) {
        // Rows are padded and widened in place, then handed to `forEach` with their ids so each
        // keeps its identity.
        row = row.padding(EdgeInsets{kListRowVerticalPadding, kListRowHorizontalPadding,
                                     kListRowVerticalPadding, kListRowHorizontalPadding})
                  .frame(FrameLimits{.maxWidth = kInfinity}, Alignment::leading());
    }
    return scrollView(Axes::vertical, vstack(HorizontalAlignment::leading, 0.0, {forEach(std::move(rows))}));
}

}  // namespace ombrix::ui
