/*
 * Works out a scaled drawing of a PanelGridPlan and draws it. visibleSize() gives one page's size
 * in panel points, and scale() turns it into the preview's scale. slots(), scrollBar() and
 * dotCount() give the geometry, which body() draws as a top-leading stack of rounded slots and an
 * optional bar, with a row of page dots below it. Each helper works out scale() again from the
 * plan it gets, so their results fit together only when they are given the same plan.
 */
#include "settings/panel-notifications/grid_size_preview.h"

#include <algorithm>
#include <utility>

#include "ui/containers.h"
#include "ui/shape.h"

namespace ombrix {

namespace {

ui::Shape rounded(double radius) {
    return ui::Shape::roundedRectangle(radius, ui::RoundedCornerStyle::continuous);
}

// `view` sized to `frame` and placed at its origin within a top-leading stack.
ui::View placed(ui::View view, const Rect& frame) {
    return view.frame(frame.width(), frame.height()).offset(frame.minX(), frame.minY());
}

}  // namespace

Size GridSizePreview::visibleSize(const PanelGridPlan& plan) {
    // A list is one column of list.width; its height, like both sides of a grid, comes from the
    // plan's span() over rows (and columns) of the row height or the cell.
    if (plan.style == PanelStyle::list) {
        return {plan.list.width, plan.span(plan.shape.rows, plan.list.rowHeight)};
    }
    return {plan.span(plan.shape.columns, plan.grid.cell), plan.span(plan.shape.rows, plan.grid.cell)};
}

double GridSizePreview::scale(const PanelGridPlan& plan) {
    const Size visible = visibleSize(plan);
    // Example: a visible size of 800 x 300 gives min(200/800, 200/300, 0.5) = 0.25, a 200 x 75
    // drawing; 100 x 60 gives min(2, 3.33, 0.5) = 0.5. Each side counts as at least 1 before
    // dividing, so a zero-size plan does not divide by zero.
    return std::min(
        {kMaxSide / std::max(visible.width, 1.0), kMaxSide / std::max(visible.height, 1.0), kMaxScale});
}

double GridSizePreview::slotRadius(const PanelGridPlan& plan) {
    return (plan.style == PanelStyle::list ? kListSlotRadius : kGridSlotRadius) * scale(plan);
}

std::vector<GridSizePreview::Slot> GridSizePreview::slots(const PanelGridPlan& plan) {
    const double s = scale(plan);
    // Columns and rows count as at least 1, so an empty shape still draws one slot; a 4 x 3 shape
    // gives 12.
    const int64_t n = std::max<int64_t>(plan.shape.columns, 1) * std::max<int64_t>(plan.shape.rows, 1);
    std::vector<Slot> made;
    made.reserve(static_cast<std::size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        const Rect frame = plan.slotFrame(i);
        // Each plan frame is scaled from the origin and inset by half a point on every side, so
        // neighbouring slots leave a gap. A slot is filled only while its index is below
        // plan.count.
        const Rect scaled(frame.minX() * s, frame.minY() * s, frame.width() * s, frame.height() * s);
        made.push_back({scaled.insetBy(kSlotInset, kSlotInset), i < plan.count});
    }
    return made;
}

std::optional<Rect> GridSizePreview::scrollBar(const PanelGridPlan& plan) {
    const Size visible = visibleSize(plan);
    const Size content = plan.contentSize();
    const double s = scale(plan);
    const double w = visible.width;
    const double h = visible.height;
    // The bar's length is the visible share of the scaled side: with w = 400, a content width of
    // 1000 and s = 0.5 it is 0.5 * 400 * 400 / 1000 - 4 = 76 points, and never below
    // kBarMinimumLength. Its top sits kBarEdge above the bottom, leaving 2 points under its
    // 2.5-point thickness.
    if (plan.overflow.kind == PanelGridPlan::Overflow::Kind::scrollHorizontal && w < content.width) {
        return Rect(kBarMargin, s * h - kBarEdge, std::max(s * w * w / content.width - 4, kBarMinimumLength),
                    kBarThickness);
    }
    // The vertical bar runs the same way along the right edge. A plan that fits along its scroll
    // axis, or does not scroll, gets no bar.
    if (plan.overflow.kind == PanelGridPlan::Overflow::Kind::scrollVertical && h < content.height) {
        return Rect(s * w - kBarEdge, kBarMargin, kBarThickness,
                    std::max(s * h * h / content.height - 4, kBarMinimumLength));
    }
    return std::nullopt;
}

int64_t GridSizePreview::dotCount(const PanelGridPlan& plan) {
    // Only a paged plan of two pages or more gets dots; 14 pages show 10.
    if (plan.overflow.kind != PanelGridPlan::Overflow::Kind::pages || plan.pageCount < 2) {
        return 0;
    }
    return std::min(plan.pageCount, kMaxDots);
}

ui::View GridSizePreview::body() const {
    const double s = scale(plan);
    const Size visible = visibleSize(plan);
    const double radius = slotRadius(plan);
    std::vector<ui::View> drawn;
    for (const Slot& slot : slots(plan)) {
        drawn.push_back(placed(
            slot.isFilled ? rounded(radius).fill(ui::ShapeStyle::secondary().opacity(kFilledOpacity))
                          : rounded(radius).stroke(ui::ShapeStyle::secondary().opacity(kOutlineOpacity)),
            slot.frame));
    }
    if (const std::optional<Rect> bar = scrollBar(plan)) {
        // Half the bar's shorter side as the radius makes both ends fully round.
        const double barRadius = std::min(bar->width(), bar->height()) / 2;
        drawn.push_back(
            placed(rounded(barRadius).fill(ui::ShapeStyle::primary().opacity(kBarOpacity)), *bar));
    }
    // Framed to the scaled visible size from the top-leading corner, the same origin placed()
    // offsets from, over a background whose corner radius scales with the drawing.
    std::vector<ui::View> column{
        ui::zstack(ui::Alignment::topLeading(), std::move(drawn))
            .frame(s * visible.width, s * visible.height, ui::Alignment::topLeading())
            .background(rounded(kBackgroundRadius * s)
                            .fill(ui::ShapeStyle::quaternary().opacity(kBackgroundOpacity)))};
    if (const int64_t dots = dotCount(plan); dots > 0) {
        std::vector<ui::View> row;
        for (int64_t i = 0; i < dots; ++i) {
            // The first dot is drawn stronger than the rest.
            row.push_back(
                ui::Shape::circle()
                    .fill(ui::ShapeStyle::primary().opacity(i == 0 ? kFirstDotOpacity : kDotOpacity))
                    .frame(kDotSide, kDotSide));
        }
        column.push_back(ui::hstack(ui::VerticalAlignment::center, kDotSpacing, std::move(row)));
    }
    // Full width, so the drawing and its dots sit centred in their row.
    return ui::vstack(ui::HorizontalAlignment::center, kSpacing, std::move(column))
        .frame(ui::FrameLimits{.maxWidth = ui::kInfinity})
        .padding(ui::Edges::vertical, kVerticalPadding)
        .accessibilityHidden();
}

}  // namespace ombrix
