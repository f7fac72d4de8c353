// Accessibility modifiers: elements that combine, ignore or contain their children, and the label,
// value, hint, identifier, traits and hiding a view gives the element inside it.
#include "ui/detail/accessibility_merge.h"
#include "ui/detail/elements.h"
#include "ui/detail/modifier_element.h"
#include "ui/detail/node.h"

namespace ombrix::ui::detail {

namespace {

// Rewrites the accessibility elements its content offers; drawing stays the content's own, since
// drawsSameAs always answers true.
class AccessibilityElement final : public ModifierElement {
public:
    AccessibilityElement(View content, AccessibilityChanges changes)
        : ModifierElement(std::move(content)), changes_(std::move(changes)) {}

    std::string name() const override { return "Accessibility"; }
    bool drawsSameAs(const Element&) const override { return true; }

    // Hidden drops the content's elements entirely. With a child behaviour set, one new element
    // with the view's frame comes out, whatever the content offers. Otherwise the content's
    // elements pass through untouched when nothing changes, and are first merged into one when
    // something does, so the change lands on a single element.
    void accessibility(const Node& node, std::vector<AccessibilityNode>& out) const override {
        if (changes_.hidden) {
            return;
        }
        std::vector<AccessibilityNode> inner;
        Element::accessibility(node, inner);
        if (changes_.children) {
            AccessibilityNode element = madeElement(node);
            switch (*changes_.children) {
                case AccessibilityChildBehavior::ignore:
                    // The children are not read, but what they show is still on screen.
                    element.truncated = anyTruncated(inner);
                    break;
                // Example: a text labelled "Volume" beside an element with role AXSlider and value
                // "50%" become one element labelled "Volume", valued "50%", with the slider's role
                // (see combineElements).
                case AccessibilityChildBehavior::combine:
                    combineElements(element, inner);
                    break;
                // The content's elements keep their own fields, nested under the new element.
                case AccessibilityChildBehavior::contain:
                    element.isContainer = true;
                    element.children = std::move(inner);
                    break;
            }
            // Runs after the children behaviour, so the view's own label, value and other fields
            // override the combined ones.
            apply(element);
            out.push_back(std::move(element));
            return;
        }
        // Hidden and children are left out here because both were handled above.
        if (!changesElement()) {
            out.insert(out.end(), inner.begin(), inner.end());
            return;
        }
        AccessibilityNode element = singleElement(node, std::move(inner));
        apply(element);
        out.push_back(std::move(element));
    }

private:
    bool changesElement() const {
        return changes_.label || changes_.value || changes_.hint || changes_.identifier || changes_.role ||
               !changes_.addTraits.isEmpty() || !changes_.removeTraits.isEmpty();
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
        if (changes_.role) {
            element.role = *changes_.role;
        }
        // Adding comes before removing, so a trait in both sets ends up removed.
        element.traits = (element.traits | changes_.addTraits).removing(changes_.removeTraits);
    }

    AccessibilityChanges changes_;
};

}  // namespace

ElementPointer makeAccessibility(View content, AccessibilityChanges changes) {
    return std::make_shared<const AccessibilityElement>(std::move(content), std::move(changes));
}

}  // namespace ombrix::ui::detail
