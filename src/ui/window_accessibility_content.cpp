/*
 * Converts an accessibility node into the element a window reports. It copies the role, label,
 * value, identifier, frame and truncation, turns the selected trait into a flag and each action
 * into its name, and recurses so the element mirrors the node's whole subtree.
 */
#include "ui/window_accessibility_content.h"

namespace ombrix::ui {

WindowAccessibilityElement windowAccessibilityElement(const AccessibilityNode& node) {
    WindowAccessibilityElement element;
    element.role = node.effectiveRole();
    element.label = node.label;
    element.value = node.value;
    element.identifier = node.identifier;
    element.frame = node.frame;
    element.selected = node.traits.contains(AccessibilityTrait::selected);
    element.truncated = node.truncated;
    for (const AccessibilityAction& action : node.actions) {
        element.actions.push_back(action.name);
    }
    element.children.reserve(node.children.size());
    for (const AccessibilityNode& child : node.children) {
        element.children.push_back(windowAccessibilityElement(child));
    }
    return element;
}

}  // namespace ombrix::ui
