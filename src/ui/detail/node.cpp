/*
 * Builds and tears down graph nodes and measures a node's frame in a coordinate space. Depth is
 * the parent's plus one, and 0 at the root. The shared handle points back at the node until the
 * destructor nulls it, so outside holders see the node as gone; the destructor also cancels any
 * tracker and the departure timer.
 */
#include "ui/detail/node.h"

#include "ui/detail/composite_element.h"

namespace ombrix::ui::detail {

Node::Node(GraphCore& graph, Node* parentNode, ChildKey childKey, std::shared_ptr<const Element> nodeElement)
    : core(graph),
      parent(parentNode),
      key(std::move(childKey)),
      depth(parentNode != nullptr ? parentNode->depth + 1 : 0),
      element(std::move(nodeElement)),
      handle(std::make_shared<NodeHandle>(NodeHandle{this})) {}

Node::~Node() {
    handle->node = nullptr;
    if (tracker) {
        tracker->cancel();
    }
    departureTimer.cancel();
}

Rect frameInSpace(const Node& node, const CoordinateSpace& space) {
    if (node.frame.isNull()) {
        return node.frame;
    }
    switch (space.kind) {
        case CoordinateSpace::Kind::global:
            return node.frame;
        case CoordinateSpace::Kind::local:
            return Rect(Point{}, node.frame.size);
        case CoordinateSpace::Kind::named:
            // A named space uses the nearest ancestor with that name and a non-null frame, so a
            // frame at (30, 40) inside one at (10, 10) becomes (20, 30).
            for (const Node* ancestor = node.parent; ancestor != nullptr; ancestor = ancestor->parent) {
                const std::string* name = ancestor->element->coordinateSpaceName();
                if (name != nullptr && *name == space.name && !ancestor->frame.isNull()) {
                    return node.frame.offsetBy(-ancestor->frame.minX(), -ancestor->frame.minY());
                }
            }
            return node.frame;
    }
    return node.frame;
}

}  // namespace ombrix::ui::detail
