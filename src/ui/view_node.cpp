/*
 * Reads a live view through its handle. Each accessor looks up the node the handle points at and
 * returns an empty value (an empty string, a null rect, none or zero) when the handle is empty or
 * its node is gone. Searches walk the subtree depth first, visiting a node before its children and
 * its live children before its departing ones. The find forms stop at the first match, while the
 * findAll forms collect every match in that order. Properties are read by asking the node's
 * element to describe itself into a fresh list each time.
 */
#include "ui/view_node.h"

#include <functional>

#include "ui/detail/composite_element.h"
#include "ui/detail/node.h"

namespace ombrix::ui {

namespace {

using detail::Node;

// A visitor returning false prunes only that node's subtree; its siblings are still visited.
void visit(const Node& node, const std::function<bool(const Node&)>& visitor) {
    if (!visitor(node)) {
        return;
    }
    for (const auto& child : node.children) {
        visit(*child, visitor);
    }
    for (const auto& child : node.departing) {
        visit(*child, visitor);
    }
}

// With firstOnly set, every visitor call after the first match returns false, so the remaining
// nodes are not matched and their subtrees are skipped. A null root gives an empty list.
std::vector<ViewNode> collect(const Node* root, const std::function<bool(const Node&)>& match,
                              bool firstOnly) {
    std::vector<ViewNode> found;
    if (root == nullptr) {
        return found;
    }
    visit(*root, [&](const Node& node) {
        if (firstOnly && !found.empty()) {
            return false;
        }
        if (match(node)) {
            found.emplace_back(node.handle);
        }
        return true;
    });
    return found;
}

std::optional<ViewNode> first(std::vector<ViewNode> nodes) {
    return nodes.empty() ? std::nullopt : std::optional<ViewNode>(std::move(nodes.front()));
}

}  // namespace

// An empty handle and a handle whose node was cleared both read as gone.
const Node* ViewNode::node() const {
    return handle_ ? handle_->node : nullptr;
}

bool ViewNode::exists() const {
    return node() != nullptr;
}

std::string ViewNode::kind() const {
    const Node* n = node();
    return n != nullptr ? n->element->name() : std::string();
}

Rect ViewNode::frame() const {
    const Node* n = node();
    return n != nullptr ? n->frame : Rect::null();
}

Rect ViewNode::frame(const CoordinateSpace& space) const {
    const Node* n = node();
    return n != nullptr ? detail::frameInSpace(*n, space) : Rect::null();
}

// The element is described anew on each call, so the value reflects the node as it is now.
std::optional<std::string> ViewNode::property(std::string_view name) const {
    const Node* n = node();
    if (n == nullptr) {
        return std::nullopt;
    }
    detail::PropertyList list;
    n->element->describe(*n, list);
    return list.find(name);
}

std::vector<std::pair<std::string, std::string>> ViewNode::properties() const {
    const Node* n = node();
    if (n == nullptr) {
        return {};
    }
    detail::PropertyList list;
    n->element->describe(*n, list);
    return list.entries();
}

// A gone view, or one with no "text" property, gives the empty string, which cannot be told apart
// from empty text.
std::string ViewNode::text() const {
    return property("text").value_or("");
}

const EnvironmentValues* ViewNode::environment() const {
    const Node* n = node();
    return n != nullptr ? n->environment.get() : nullptr;
}

std::vector<AnimationRecord> ViewNode::animations() const {
    const Node* n = node();
    return n != nullptr ? n->animations : std::vector<AnimationRecord>{};
}

bool ViewNode::isDeparting() const {
    const Node* n = node();
    return n != nullptr && n->retired;
}

// Live children come first, then departing ones.
std::vector<ViewNode> ViewNode::children() const {
    std::vector<ViewNode> result;
    if (const Node* n = node()) {
        for (const auto& child : n->children) {
            result.emplace_back(child->handle);
        }
        for (const auto& child : n->departing) {
            result.emplace_back(child->handle);
        }
    }
    return result;
}

std::optional<ViewNode> ViewNode::parent() const {
    const Node* n = node();
    if (n == nullptr || n->parent == nullptr) {
        return std::nullopt;
    }
    return ViewNode(n->parent->handle);
}

// Counts this node and each descendant, departing ones included, that holds a value. For example,
// a node with a value whose two children hold none and one value respectively gives 2.
std::size_t ViewNode::bodyCount() const {
    const Node* n = node();
    if (n == nullptr) {
        return 0;
    }
    std::size_t count = n->value != nullptr ? 1 : 0;
    for (const ViewNode& child : children()) {
        count += child.bodyCount();
    }
    return count;
}

// Needs both a value and a composite element; any other element kind yields null.
const std::type_info* ViewNode::valueType() const {
    const Node* n = node();
    if (n == nullptr || !n->value) {
        return nullptr;
    }
    const auto* composite = dynamic_cast<const detail::CompositeElementBase*>(n->element.get());
    return composite != nullptr ? &composite->valueType() : nullptr;
}

const void* ViewNode::valueAddress() const {
    const Node* n = node();
    return n != nullptr && n->value ? n->value->address() : nullptr;
}

std::optional<ViewNode> ViewNode::findKind(std::string_view kind) const {
    return first(collect(
        node(), [kind](const Node& n) { return n.element->name() == kind; }, true));
}

std::vector<ViewNode> ViewNode::findAllKind(std::string_view kind) const {
    return collect(
        node(), [kind](const Node& n) { return n.element->name() == kind; }, false);
}

namespace {

bool isOfType(const Node& node, const std::type_info& type) {
    const auto* composite = dynamic_cast<const detail::CompositeElementBase*>(node.element.get());
    return composite != nullptr && composite->valueType() == type;
}

}  // namespace

std::optional<ViewNode> ViewNode::findType(const std::type_info& type) const {
    return first(collect(
        node(), [&type](const Node& n) { return isOfType(n, type); }, true));
}

std::vector<ViewNode> ViewNode::findAllType(const std::type_info& type) const {
    return collect(
        node(), [&type](const Node& n) { return isOfType(n, type); }, false);
}

// Only Text and SelectableText nodes can match, and their "content" property must equal the text
// exactly. A node without that property never matches.
std::optional<ViewNode> ViewNode::findText(std::string_view content) const {
    return first(collect(
        node(),
        [content](const Node& n) {
            if (n.element->name() != "Text" && n.element->name() != "SelectableText") {
                return false;
            }
            detail::PropertyList list;
            n.element->describe(n, list);
            return list.find("content") == std::optional<std::string>(std::string(content));
        },
        true));
}

// Matches either the key the node was placed under, when that key is an id, or the id its element
// reports explicitly.
std::optional<ViewNode> ViewNode::findId(const ViewId& id) const {
    return first(collect(
        node(),
        [&id](const Node& n) {
            const ViewId* explicitId = n.element->explicitId();
            return (n.key.kind == detail::ChildKey::Kind::id && n.key.id == id) ||
                   (explicitId != nullptr && *explicitId == id);
        },
        true));
}

// Views are equal when they share a handle, so copies of one view compare equal.
bool ViewNode::operator==(const ViewNode& other) const {
    return handle_ == other.handle_;
}

}  // namespace ombrix::ui
