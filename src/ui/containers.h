// Containers: stacks, grids, groups, lists of identified views, conditions, "first that fits", custom
// layouts and scroll views.
//
// Stacks place their children along an axis (see detail/stack_layout.h for how room is shared) with
// `spacing` between them (8 points when none is given) and align them across it; a layered stack puts
// them on top of each other. A grid of fixed columns fills rows left to right; each row is as tall as
// its tallest child. Groups, lists of identified views (`forEach`) and conditions (`when`) add their
// children to the container they stand in, so a stack of a `forEach` stacks the rows.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui/alignment.h"
#include "ui/axis.h"
#include "ui/layout.h"
#include "ui/view.h"
#include "ui/view_id.h"

namespace ombrix::ui {

View hstack(std::vector<View> children);
View hstack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
View vstack(std::vector<View> children);
View vstack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
View zstack(std::vector<View> children);
View zstack(Alignment alignment, std::vector<View> children);

// A column of a grid: its width, the space after it, and how its cells align their children.
struct GridColumn {
    double width = 0;
    double spacing = 8;
    HorizontalAlignment alignment = HorizontalAlignment::center;

    bool operator==(const GridColumn&) const = default;
};

View grid(std::vector<GridColumn> columns, double rowSpacing, std::vector<View> children);

View group(std::vector<View> children);

// Each item of `data` as a row identified by `idOf(item)`, made by `rowOf(item)`.
template <class Range, class IdOf, class RowOf>
std::vector<std::pair<ViewId, View>> identifiedRows(const Range& data, IdOf idOf, RowOf rowOf) {
    std::vector<std::pair<ViewId, View>> rows;
    for (const auto& item : data) {
        rows.emplace_back(ViewId(idOf(item)), View(rowOf(item)));
    }
    return rows;
}

// One view per row, identified by the row's id: a row keeps its state wherever it moves.
View forEach(std::vector<std::pair<ViewId, View>> rows);
template <class Range, class IdOf, class RowOf>
View forEach(const Range& data, IdOf idOf, RowOf rowOf) {
    return forEach(identifiedRows(data, std::move(idOf), std::move(rowOf)));
}

// `then` while the condition holds, else `otherwise`; the two are different views, so switching resets
// the state of whichever comes in.
View when(bool condition, View then, View otherwise = View());

// The first child whose ideal size fits the proposal along `axes` (the last when none does).
View firstThatFits(Axes axes, std::vector<View> children);
inline View firstThatFits(std::vector<View> children) {
    return firstThatFits(Axes::both, std::move(children));
}

View customLayout(std::shared_ptr<const Layout> layout, std::vector<View> children);

// Content that may be larger than the view along `axes`; see the scroll modifiers on `View`.
View scrollView(Axes axes, View content);

}  // namespace ombrix::ui
