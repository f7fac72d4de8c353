#include "ui/accessibility_node.h"

namespace ombrix::ui {

namespace {

template <class Match>
const AccessibilityNode* search(const AccessibilityNode& node, const Match& match) {
    if (match(node)) {
        return &node;
    }
    for (const AccessibilityNode& child : node.children) {
        if (const AccessibilityNode* found = search(child, match)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

const AccessibilityNode* AccessibilityNode::find(std::string_view wanted) const {
    return search(*this, [wanted](const AccessibilityNode& node) { return node.label == wanted; });
}

const AccessibilityNode* AccessibilityNode::findIdentifier(std::string_view wanted) const {
    return search(*this, [wanted](const AccessibilityNode& node) {
        return !node.identifier.empty() && node.identifier == wanted;
    });
}

}  // namespace ombrix::ui
