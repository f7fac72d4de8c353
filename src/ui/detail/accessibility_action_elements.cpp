// What assistive apps can do with a view: named actions, increment and decrement, the accessibility
// cursor's binding, and a view that stands for another in the tree.
#include <algorithm>
#include <vector>

#include "ui/detail/accessibility_merge.h"
#include "ui/detail/draw_context.h"
#include "ui/detail/elements.h"
#include "ui/detail/layout_engine.h"
#include "ui/detail/modifier_element.h"
#include "ui/detail/node.h"

namespace ombrix::ui::detail {

namespace {

// An action that runs only while the view that offered it is still in the graph: an assistive app may
// hold on to an element after the view has gone.
std::function<bool()> whileAlive(const Node& node, std::function<void()> action) {
    std::weak_ptr<NodeHandle> weak = node.handle;
    return [weak, action = std::move(action)] {
        auto handle = weak.lock();
        if (!handle || handle->node == nullptr || handle->node->retired || !action) {
            return false;
        }
        action();
        return true;
    };
}

// A modifier that changes the one element its content offers (see accessibility_merge.h).
class SingleElementModifier : public ModifierElement {
public:
    using ModifierElement::ModifierElement;
    bool drawsSameAs(const Element&) const override { return true; }
    void accessibility(const Node& node, std::vector<AccessibilityNode>& out) const override {
        std::vector<AccessibilityNode> inner;
        Element::accessibility(node, inner);
        AccessibilityNode element = singleElement(node, std::move(inner));
        change(node, element);
        out.push_back(std::move(element));
    }

protected:
    virtual void change(const Node& node, AccessibilityNode& element) const = 0;
};

class AccessibilityActionElement final : public SingleElementModifier {
public:
    AccessibilityActionElement(View content, std::string name, std::function<void()> action)
        : SingleElementModifier(std::move(content)), name_(std::move(name)), action_(std::move(action)) {}

    std::string name() const override { return "AccessibilityAction"; }
    // A view's own action of a name replaces the one its content offers (a button's press).
    void change(const Node& node, AccessibilityNode& element) const override {
        element.setAction(AccessibilityAction{name_, whileAlive(node, action_)});
    }
    void describe(const Node&, PropertyList& out) const override { out.add("action", name_); }

private:
    std::string name_;
    std::function<void()> action_;
};

class AccessibilityAdjustableElement final : public SingleElementModifier {
public:
    AccessibilityAdjustableElement(View content, std::function<void(AccessibilityAdjustmentDirection)> action)
        : SingleElementModifier(std::move(content)), action_(std::move(action)) {}

    std::string name() const override { return "AccessibilityAdjustable"; }
    void change(const Node& node, AccessibilityNode& element) const override {
        element.traits = element.traits | AccessibilityTrait::adjustable;
        auto adjust = [action = action_](AccessibilityAdjustmentDirection direction) {
            return [action, direction] {
                if (action) {
                    action(direction);
                }
            };
        };
        element.setAction(
            AccessibilityAction{std::string(kAccessibilityIncrementAction),
                                whileAlive(node, adjust(AccessibilityAdjustmentDirection::increment))});
        element.setAction(
            AccessibilityAction{std::string(kAccessibilityDecrementAction),
                                whileAlive(node, adjust(AccessibilityAdjustmentDirection::decrement))});
    }

private:
    std::function<void(AccessibilityAdjustmentDirection)> action_;
};

class AccessibilityFocusElement final : public SingleElementModifier {
public:
    AccessibilityFocusElement(View content, FocusBinding binding)
        : SingleElementModifier(std::move(content)), binding_(std::move(binding)) {}

    std::string name() const override { return "AccessibilityFocused"; }
    void change(const Node& node, AccessibilityNode& element) const override {
        element.isFocused = binding_.wanted.value_or(false);
        std::weak_ptr<NodeHandle> weak = node.handle;
        element.setFocused = [weak, set = binding_.set](bool focused) {
            auto handle = weak.lock();
            if (handle && handle->node != nullptr && !handle->node->retired && set) {
                set(focused);
            }
        };
    }
    void describe(const Node&, PropertyList& out) const override {
        out.add("accessibilityFocused", binding_.wanted.value_or(false) ? "true" : "false");
    }

private:
    FocusBinding binding_;
};

// The elements of a tree that stand alone (not containers), depth first.
void collectLeaves(std::vector<AccessibilityNode>& nodes, std::vector<AccessibilityNode*>& out) {
    for (AccessibilityNode& node : nodes) {
        if (node.isContainer) {
            collectLeaves(node.children, out);
        } else {
            out.push_back(&node);
        }
    }
}

// A container covers its children: its frame becomes the smallest one around theirs.
void coverChildren(std::vector<AccessibilityNode>& nodes) {
    for (AccessibilityNode& node : nodes) {
        if (!node.isContainer || node.children.empty()) {
            continue;
        }
        coverChildren(node.children);
        double minX = node.children.front().frame.minX();
        double minY = node.children.front().frame.minY();
        double maxX = node.children.front().frame.maxX();
        double maxY = node.children.front().frame.maxY();
        for (const AccessibilityNode& child : node.children) {
            minX = std::min(minX, child.frame.minX());
            minY = std::min(minY, child.frame.minY());
            maxX = std::max(maxX, child.frame.maxX());
            maxY = std::max(maxY, child.frame.maxY());
        }
        node.frame = Rect(minX, minY, maxX - minX, maxY - minY);
    }
}

// The content is what shows and takes the pointer; the representation is laid out in the same place
// but never drawn or hit, and is all that accessibility sees (its controls' actions included). Where the
// content offers as many elements as the representation, each represented element takes the frame of
// the shown one in the same order, so an assistive app's cursor and its click land where the person
// sees the control, not where the undrawn representation would have put it.
class AccessibilityRepresentationElement final : public ModifierElement {
public:
    AccessibilityRepresentationElement(View content, View representation)
        : ModifierElement(std::move(content)), representation_(std::move(representation)) {}

    std::string name() const override { return "AccessibilityRepresentation"; }
    bool drawsSameAs(const Element&) const override { return true; }
    void children(std::vector<ChildView>& out) const override {
        ModifierElement::children(out);
        out.push_back(ChildView{ChildKey::at(1), representation_});
    }
    void placeChildren(Node& node, const Rect& bounds, ProposedSize proposal,
                       LayoutEngine& engine) const override {
        if (Node* content = node.child(0)) {
            engine.place(*content, bounds.origin, proposal);
        }
        if (Node* representation = node.child(1)) {
            engine.placeAligned(*representation, bounds, Alignment{}, ProposedSize(bounds.size));
        }
    }
    void draw(const Node& node, DrawContext& context) const override {
        if (const Node* content = node.child(0)) {
            context.draw(*content);
        }
    }
    Node* hitTest(Node& node, Point point) const override {
        Node* content = node.child(0);
        return node.isPlaced() && content != nullptr ? content->element->hitTest(*content, point) : nullptr;
    }
    void accessibility(const Node& node, std::vector<AccessibilityNode>& out) const override {
        const Node* representation = node.child(1);
        if (representation == nullptr || !representation->isPlaced()) {
            return;
        }
        std::vector<AccessibilityNode> represented;
        representation->element->accessibility(*representation, represented);
        std::vector<AccessibilityNode> shown;
        if (const Node* content = node.child(0); content != nullptr && content->isPlaced()) {
            content->element->accessibility(*content, shown);
        }
        std::vector<AccessibilityNode*> standIns;
        collectLeaves(represented, standIns);
        std::vector<AccessibilityNode*> originals;
        collectLeaves(shown, originals);
        if (!standIns.empty() && standIns.size() == originals.size()) {
            for (std::size_t i = 0; i < standIns.size(); ++i) {
                standIns[i]->frame = originals[i]->frame;
            }
            coverChildren(represented);
        }
        for (AccessibilityNode& element : represented) {
            out.push_back(std::move(element));
        }
    }

private:
    View representation_;
};

}  // namespace

ElementPointer makeAccessibilityAction(View content, std::string name, std::function<void()> action) {
    return std::make_shared<const AccessibilityActionElement>(std::move(content), std::move(name),
                                                              std::move(action));
}

ElementPointer makeAccessibilityAdjustable(View content,
                                           std::function<void(AccessibilityAdjustmentDirection)> action) {
    return std::make_shared<const AccessibilityAdjustableElement>(std::move(content), std::move(action));
}

ElementPointer makeAccessibilityFocus(View content, FocusBinding binding) {
    return std::make_shared<const AccessibilityFocusElement>(std::move(content), std::move(binding));
}

ElementPointer makeAccessibilityRepresentation(View content, View representation) {
    return std::make_shared<const AccessibilityRepresentationElement>(std::move(content),
                                                                      std::move(representation));
}

}  // namespace ombrix::ui::detail
