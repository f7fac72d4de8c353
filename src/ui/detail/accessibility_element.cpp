// Accessibility modifiers: elements that combine, ignore or contain their children, and the label,
// value, hint, identifier, traits and hiding a view gives the element inside it.
#include "ui/detail/elements.h"
#include "ui/detail/modifier_element.h"
#include "ui/detail/node.h"

namespace ombrix::ui::detail {

namespace {

constexpr std::string_view kJoiner = ", ";

std::string joined(const std::vector<AccessibilityNode>& elements, std::string AccessibilityNode::*field) {
    std::string text;
    for (const AccessibilityNode& element : elements) {
        const std::string& part = element.*field;
        if (!part.empty()) {
            text += (text.empty() ? "" : std::string(kJoiner)) + part;
        }
    }
    return text;
}

class AccessibilityElement final : public ModifierElement {
public:
    AccessibilityElement(View content, AccessibilityChanges changes)
        : ModifierElement(std::move(content)), changes_(std::move(changes)) {}

    std::string name() const override { return "Accessibility"; }
    bool drawsSameAs(const Element&) const override { return true; }

    void accessibility(const Node& node, std::vector<AccessibilityNode>& out) const override {
        if (changes_.hidden) {
            return;
        }
        std::vector<AccessibilityNode> inner;
        Element::accessibility(node, inner);
        if (changes_.children) {
            AccessibilityNode element = made(node);
            switch (*changes_.children) {
                case AccessibilityChildBehavior::ignore:
                    break;
                case AccessibilityChildBehavior::combine:
                    combine(element, inner);
                    break;
                case AccessibilityChildBehavior::contain:
                    element.isContainer = true;
                    element.children = std::move(inner);
                    break;
            }
            apply(element);
            out.push_back(std::move(element));
            return;
        }
        if (!changesElement()) {
            out.insert(out.end(), inner.begin(), inner.end());
            return;
        }
        if (inner.size() == 1) {
            apply(inner.front());
            out.push_back(std::move(inner.front()));
            return;
        }
        AccessibilityNode element = made(node);
        combine(element, inner);
        apply(element);
        out.push_back(std::move(element));
    }

private:
    bool changesElement() const {
        return changes_.label || changes_.value || changes_.hint || changes_.identifier ||
               !changes_.addTraits.isEmpty() || !changes_.removeTraits.isEmpty();
    }

    static AccessibilityNode made(const Node& node) {
        AccessibilityNode element;
        element.frame = node.frame;
        element.source = &node;
        return element;
    }

    static void combine(AccessibilityNode& element, const std::vector<AccessibilityNode>& inner) {
        element.label = joined(inner, &AccessibilityNode::label);
        element.value = joined(inner, &AccessibilityNode::value);
        element.hint = joined(inner, &AccessibilityNode::hint);
        for (const AccessibilityNode& child : inner) {
            element.traits = element.traits | child.traits;
            if (element.identifier.empty()) {
                element.identifier = child.identifier;
            }
        }
    }

    void apply(AccessibilityNode& element) const {
        if (changes_.label) {
            element.label = *changes_.label;
        }
        if (changes_.value) {
            element.value = *changes_.value;
        }
        if (changes_.hint) {
            element.hint = *changes_.hint;
        }
        if (changes_.identifier) {
            element.identifier = *changes_.identifier;
        }
        element.traits = (element.traits | changes_.addTraits).removing(changes_.removeTraits);
    }

    AccessibilityChanges changes_;
};

}  // namespace

ElementPointer makeAccessibility(View content, AccessibilityChanges changes) {
    return std::make_shared<const AccessibilityElement>(std::move(content), std::move(changes));
}

}  // namespace ombrix::ui::detail
