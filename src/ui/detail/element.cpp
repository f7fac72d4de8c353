/*
 * Supplies the default behaviour of every `Element`, which suits a modifier with one content
 * child. Layout, baseline and priority pass through to child 0, and drawing and accessibility go
 * down into the children. Every input, key and focus hook declines. `update` gathers `children`
 * and hands the list to the reconciler. Hit testing tries children front to back, then the node's
 * own drawing.
 */
#include "ui/detail/element.h"

#include <typeinfo>

#include "ui/detail/child_view.h"
#include "ui/detail/draw_context.h"
#include "ui/detail/layout_engine.h"
#include "ui/detail/node.h"
#include "ui/detail/reconciler.h"
#include "ui/key_press.h"

namespace ombrix::ui::detail {

// Gives "id " plus the id's description, or "position " plus the index, such as "position 3";
// `occurrence` is left out.
std::string ChildKey::description() const {
    return kind == Kind::id ? "id " + id.description() : "position " + std::to_string(position);
}

// Linear scan; when a name was added twice, the first value is returned.
std::optional<std::string> PropertyList::find(std::string_view name) const {
    for (const auto& [key, value] : entries_) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

// The address of the dynamic type's `type_info`, so two elements of the same concrete class share
// a key.
const void* Element::typeKey() const {
    return &typeid(*this);
}

void Element::children(std::vector<ChildView>&) const {}

// Unless `children` is overridden, the list handed to the reconciler is empty.
void Element::update(Node& node, Reconciler& reconciler) const {
    std::vector<ChildView> views;
    children(views);
    reconciler.reconcile(node, std::move(views));
}

bool Element::drawsSameAs(const Element&) const {
    return false;
}

void Element::inserted(Node&, Reconciler&) const {}

void Element::changed(Node&, const Element&, Reconciler&) const {}

void Element::removed(Node&, Reconciler&) const {}

// Only the first child is asked; with no child the result is a default `Size`.
Size Element::sizeThatFits(Node& node, ProposedSize proposal, LayoutEngine& engine) const {
    Node* content = node.child(0);
    return content != nullptr ? engine.sizeThatFits(*content, proposal) : Size{};
}

// The content gets the bounds' origin and the same proposal; any other child is left unplaced.
void Element::placeChildren(Node& node, const Rect& bounds, ProposedSize proposal,
                            LayoutEngine& engine) const {
    if (Node* content = node.child(0)) {
        engine.place(*content, bounds.origin, proposal);
    }
}

std::optional<double> Element::baseline(Node& node, Size size, bool first, LayoutEngine& engine) const {
    Node* content = node.child(0);
    return content != nullptr ? engine.baseline(*content, size, first) : std::nullopt;
}

// A node with no content child has priority 0.
double Element::layoutPriority(const Node& node) const {
    const Node* content = node.child(0);
    return content != nullptr ? content->element->layoutPriority(*content) : 0;
}

void Element::afterLayout(Node&, Reconciler&) const {}

Node* Element::hitTest(Node& node, Point point) const {
    // An unplaced node, and everything inside it, is never hit.
    if (!node.isPlaced()) {
        return nullptr;
    }
    // Children are tried last to first, since later children are drawn in front.
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) {
        Node& child = **it;
        if (Node* hit = child.element->hitTest(child, point)) {
            return hit;
        }
    }
    // With the default `contentContains`, a node is never hit itself, only through its children.
    return contentContains(node, point) ? &node : nullptr;
}

bool Element::contentContains(const Node&, Point) const {
    return false;
}

bool Element::handlesPress(const Node&, const PointerEvent&) const {
    return false;
}

void Element::pressBegan(Node&, const PointerEvent&) const {}

void Element::pressMoved(Node&, const PointerEvent&) const {}

void Element::pressEnded(Node&, const PointerEvent&) const {}

void Element::pressCancelled(Node&) const {}

void Element::hoverChanged(Node&, bool) const {}

bool Element::performShortcutAction(Node&) const {
    return false;
}

bool Element::isFocusable(const Node&) const {
    return false;
}

void Element::focusChanged(Node&, bool) const {}

KeyPressResult Element::keyPressed(Node&, const KeyPress&) const {
    return KeyPressResult::ignored;
}

void Element::draw(const Node& node, DrawContext& context) const {
    context.drawChildren(node);
}

// Unplaced children add nothing to the accessibility tree.
void Element::accessibility(const Node& node, std::vector<AccessibilityNode>& out) const {
    for (const auto& child : node.children) {
        if (child->isPlaced()) {
            child->element->accessibility(*child, out);
        }
    }
}

void Element::describe(const Node&, PropertyList&) const {}

}  // namespace ombrix::ui::detail
