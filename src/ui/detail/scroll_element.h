// Internal to the view layer: what the graph needs of scroll views beyond their element.
#pragma once

#include <optional>

#include "runtime/geometry.h"
#include "ui/axis.h"

namespace ombrix::ui::detail {

class Node;

// Scrolls the scroll view at `node` as the person would (a paging view comes to rest on a page); false
// when the node is no scroll view.
bool scrollByPerson(Node& node, Point offset);

// The nearest scroll view around `node`; none when it stands in none.
const Node* enclosingScroll(const Node& node);

// Scrolls `scroll` vertically so that the middle of `rect` (graph points) comes to the middle of its
// viewport, as far as the content allows at either end; false when `scroll` is no scroll view.
bool scrollToMiddle(Node& scroll, const Rect& rect);

// Scrolls `scroll` as little as brings `rect` (graph points) whole into its viewport, along the axes it
// scrolls (its top-left first when it is larger); false when `scroll` is no scroll view or `rect` is in
// view already.
bool scrollToVisible(Node& scroll, const Rect& rect);

// Where the scroll view at `node` is scrolled to, or will be once a scroll the person made is laid out,
// and the axes it scrolls along; none when the node is no scroll view.
struct ScrollTarget {
    Point offset;
    Axes axes = Axes::vertical;
};
std::optional<ScrollTarget> scrollTarget(const Node& node);

}  // namespace ombrix::ui::detail
