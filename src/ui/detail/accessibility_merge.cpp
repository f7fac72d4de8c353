#include "ui/detail/accessibility_merge.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "ui/detail/node.h"

namespace ombrix::ui::detail {

namespace {

constexpr std::string_view kJoiner = ", ";

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!part.empty()) {
            text += (text.empty() ? "" : std::string(kJoiner)) + part;
        }
    }
    return text;
}

std::string joined(const std::vector<AccessibilityNode>& elements, std::string AccessibilityNode::*field) {
    std::vector<std::string> parts;
    for (const AccessibilityNode& element : elements) {
        parts.push_back(element.*field);
    }
    return joined(parts);
}

// What the person acts on rather than reads: anything but a text, a picture, a heading or a group.
bool isControl(const AccessibilityNode& element) {
    const std::string role = element.effectiveRole();
    return role != "AXStaticText" && role != "AXImage" && role != "AXHeading" && role != "AXGroup";
}

// The one control among `elements`, or null when there is none or more than one.
const AccessibilityNode* onlyControl(const std::vector<AccessibilityNode>& elements) {
    const AccessibilityNode* found = nullptr;
    for (const AccessibilityNode& element : elements) {
        if (isControl(element)) {
            if (found != nullptr) {
                return nullptr;
            }
            found = &element;
        }
    }
    return found;
}

}  // namespace

AccessibilityNode madeElement(const Node& node) {
    AccessibilityNode element;
    element.frame = node.frame;
    element.source = &node;
    return element;
}

bool anyTruncated(const std::vector<AccessibilityNode>& elements) {
    return std::any_of(elements.begin(), elements.end(), [](const AccessibilityNode& element) {
        return element.truncated || anyTruncated(element.children);
    });
}

void combineElements(AccessibilityNode& element, const std::vector<AccessibilityNode>& inner) {
    element.truncated = element.truncated || anyTruncated(inner);
    element.hint = joined(inner, &AccessibilityNode::hint);
    const AccessibilityNode* control = onlyControl(inner);
    if (control != nullptr) {
        // The texts around one control are read with it, and the control stays what it is: its role, its
        // value (a pop-up's chosen option) and its actions (a pop-up's press opens its menu), which win
        // over the others' of the same name. Their values, which it cannot carry, are read with their
        // labels.
        std::vector<std::string> label;
        for (const AccessibilityNode& child : inner) {
            label.push_back(child.label);
            if (&child != control) {
                label.push_back(child.value);
            }
        }
        element.label = joined(label);
        element.value = control->value;
        element.role = control->effectiveRole();
    } else {
        element.label = joined(inner, &AccessibilityNode::label);
        element.value = joined(inner, &AccessibilityNode::value);
    }
    for (const AccessibilityNode& child : inner) {
        element.traits = element.traits | child.traits;
        if (element.identifier.empty()) {
            element.identifier = child.identifier;
        }
        for (const AccessibilityAction& action : child.actions) {
            if (element.action(action.name) == nullptr) {
                element.actions.push_back(action);
            }
        }
        if (!element.setFocused && child.setFocused) {
            element.isFocused = child.isFocused;
            element.setFocused = child.setFocused;
        }
    }
    if (control != nullptr) {
        for (const AccessibilityAction& action : control->actions) {
            element.setAction(action);
        }
    }
}

AccessibilityNode singleElement(const Node& node, std::vector<AccessibilityNode> inner) {
    if (inner.size() == 1) {
        return std::move(inner.front());
    }
    AccessibilityNode element = madeElement(node);
    combineElements(element, inner);
    return element;
}

}  // namespace ombrix::ui::detail
