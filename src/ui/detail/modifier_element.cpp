/*
 * Implements the two shared element shapes. A modifier element reports its one content view as its
 * only child, under the key for index 0. A transparent element that must lay out its own children
 * sends each query straight to the engine when it has exactly one child. Otherwise it arranges
 * them as a centred vertical stack with the default spacing, and rebuilds that arrangement for
 * every size, placement or baseline query.
 */
#include "ui/detail/modifier_element.h"

#include "ui/detail/layout_engine.h"
#include "ui/detail/node.h"
#include "ui/detail/stack_layout.h"

namespace ombrix::ui::detail {

void ModifierElement::children(std::vector<ChildView>& out) const {
    out.push_back(ChildView{ChildKey::at(0), content_});
}

namespace {

Arrangement implicitStack(const std::vector<Node*>& children, ProposedSize proposal, LayoutEngine& engine) {
    return arrangeStack(Axis::vertical, Alignment::center(), kDefaultStackSpacing, children, proposal,
                        engine);
}

}  // namespace

Size TransparentElement::sizeThatFits(Node& node, ProposedSize proposal, LayoutEngine& engine) const {
    const std::vector<Node*> children = engine.layoutChildren(node);
    if (children.size() == 1) {
        return engine.sizeThatFits(*children.front(), proposal);
    }
    return implicitStack(children, proposal, engine).size;
}

void TransparentElement::placeChildren(Node& node, const Rect& bounds, ProposedSize proposal,
                                       LayoutEngine& engine) const {
    const std::vector<Node*> children = engine.layoutChildren(node);
    if (children.size() == 1) {
        engine.place(*children.front(), bounds.origin, proposal);
        return;
    }
    placeArrangement(implicitStack(children, proposal, engine), children, bounds.origin, engine);
}

std::optional<double> TransparentElement::baseline(Node& node, Size size, bool first,
                                                   LayoutEngine& engine) const {
    const std::vector<Node*> children = engine.layoutChildren(node);
    if (children.size() == 1) {
        return engine.baseline(*children.front(), size, first);
    }
    return arrangementBaseline(implicitStack(children, ProposedSize(size), engine), children, first, engine);
}

// The loop keeps only the last child's priority, and the count decides the result. A sole child
// passes its priority through, while no children or several give 0, so children with priorities 2
// and 5 yield 0.
double TransparentElement::layoutPriority(const Node& node) const {
    double priority = 0;
    std::size_t count = 0;
    for (const auto& child : node.children) {
        priority = child->element->layoutPriority(*child);
        ++count;
    }
    return count == 1 ? priority : 0;
}

}  // namespace ombrix::ui::detail
