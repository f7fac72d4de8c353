/*
 * Builds container views by handing their children to the detail element factories and wrapping
 * each result in a View. The stack builders differ only in the axis they pass and in which part of
 * the alignment they fix at center. The short overloads forward with centred alignment and no
 * explicit spacing.
 */
#include "ui/containers.h"

#include "ui/detail/elements.h"

namespace ombrix::ui {

View hstack(std::vector<View> children) {
    // Passing nullopt leaves the spacing to the stack element, which then uses its default gap.
    return hstack(VerticalAlignment::center, std::nullopt, std::move(children));
}

View hstack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children) {
    // The part along the stack's own axis is fixed at center; only the alignment across the stack
    // is the caller's choice.
    return View(detail::makeStack(Axis::horizontal, Alignment{HorizontalAlignment::center, alignment},
                                  spacing, std::move(children)));
}

View vstack(std::vector<View> children) {
    return vstack(HorizontalAlignment::center, std::nullopt, std::move(children));
}

View vstack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children) {
    // This is the mirror of hstack: the vertical part is fixed at center and the horizontal part
    // comes from the caller.
    return View(detail::makeStack(Axis::vertical, Alignment{alignment, VerticalAlignment::center}, spacing,
                                  std::move(children)));
}

View zstack(std::vector<View> children) {
    // With no alignment given, the layers are centred on each other.
    return zstack(Alignment::center(), std::move(children));
}

View zstack(Alignment alignment, std::vector<View> children) {
    return View(detail::makeLayers(alignment, std::move(children)));
}

View grid(std::vector<GridColumn> columns, double rowSpacing, std::vector<View> children) {
    return View(detail::makeGrid(std::move(columns), rowSpacing, std::move(children)));
}

View group(std::vector<View> children) {
    return View(detail::makeGroup(std::move(children)));
}

View forEach(std::vector<std::pair<ViewId, View>> rows) {
    return View(detail::makeForEach(std::move(rows)));
}

// Both branches go to the element along with the condition, which picks the one to show.
View when(bool condition, View then, View otherwise) {
    return View(detail::makeConditional(condition, std::move(then), std::move(otherwise)));
}

View firstThatFits(Axes axes, std::vector<View> children) {
    return View(detail::makeFirstThatFits(axes, std::move(children)));
}

// The layout object is shared, not copied, so several views may use one instance.
View customLayout(std::shared_ptr<const Layout> layout, std::vector<View> children) {
    return View(detail::makeCustomLayout(std::move(layout), std::move(children)));
}

View scrollView(Axes axes, View content) {
    return View(detail::makeScroll(axes, std::move(content)));
}

}  // namespace ombrix::ui
