// Internal to the view layer: what the graph needs of scroll views beyond their element.
#pragma once

#include "runtime/geometry.h"

namespace ombrix::ui::detail {

class Node;

// Scrolls the scroll view at `node` as the person would (a paging view comes to rest on a page); false
// when the node is no scroll view.
bool scrollByPerson(Node& node, Point offset);

}  // namespace ombrix::ui::detail
