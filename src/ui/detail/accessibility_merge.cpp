#include "ui/detail/accessibility_merge.h"

#include <algorithm>
#include <string>
#include <string_view>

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
    element.label = joined(inner, &AccessibilityNode::label);
    element.value = joined(inner, &AccessibilityNode::value);
    element.hint = joined(inner, &AccessibilityNode::hint);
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
