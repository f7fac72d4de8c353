/*
 * Searches and edits an accessibility tree. `find`, `findIdentifier` and `pathOf` walk it depth
 * first, parent before children and children in order, stopping at the first match, while `at`
 * follows a path of child indices back down. `effectiveRole` falls back on the traits when no role
 * was set, and `moveAccessibilityFocus` makes every other bound element let go before focusing the
 * target.
 */
#include "ui/accessibility_node.h"

namespace ombrix::ui {

namespace {

// Pre-order depth-first search: the node itself, then each child's subtree in order; the first
// match is returned, else null.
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
        // Nodes without an identifier never match, even when the wanted string is empty.
        return !node.identifier.empty() && node.identifier == wanted;
    });
}

std::string AccessibilityNode::effectiveRole() const {
    // A role set explicitly wins over any traits.
    if (!role.empty()) {
        return role;
    }
    struct RoleOfTrait {
        AccessibilityTrait trait;
        const char* role;
    };
    // The first trait that names what the element is wins: a toggle is a button too.
    static constexpr RoleOfTrait kRoles[] = {
        {AccessibilityTrait::isToggle, "AXCheckBox"}, {AccessibilityTrait::adjustable, "AXSlider"},
        {AccessibilityTrait::link, "AXLink"},         {AccessibilityTrait::button, "AXButton"},
        {AccessibilityTrait::header, "AXHeading"},    {AccessibilityTrait::image, "AXImage"},
    };
    // The table is read in order, so a node that is both a toggle and a button reports AXCheckBox;
    // with no naming trait, containers are groups and everything else static text.
    for (const RoleOfTrait& entry : kRoles) {
        if (traits.contains(entry.trait)) {
            return entry.role;
        }
    }
    return isContainer ? "AXGroup" : "AXStaticText";
}

const AccessibilityAction* AccessibilityNode::action(std::string_view name) const {
    for (const AccessibilityAction& entry : actions) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

void AccessibilityNode::setAction(AccessibilityAction action) {
    // An existing name is replaced in place, keeping its position; a new name is appended at the
    // end.
    for (AccessibilityAction& entry : actions) {
        if (entry.name == action.name) {
            entry = std::move(action);
            return;
        }
    }
    actions.push_back(std::move(action));
}

const AccessibilityNode* AccessibilityNode::at(const std::vector<std::size_t>& path) const {
    const AccessibilityNode* node = this;
    for (std::size_t index : path) {
        // Any index out of range gives null; an empty path gives this node.
        if (index >= node->children.size()) {
            return nullptr;
        }
        node = &node->children[index];
    }
    return node;
}

namespace {

// Each child index is pushed before descending and popped when that subtree fails, so on success
// `path` holds exactly the indices from the root to the match.
template <class Match>
bool searchPath(const AccessibilityNode& node, const Match& match, std::vector<std::size_t>& path) {
    if (match(node)) {
        return true;
    }
    for (std::size_t index = 0; index < node.children.size(); ++index) {
        path.push_back(index);
        if (searchPath(node.children[index], match, path)) {
            return true;
        }
        path.pop_back();
    }
    return false;
}

void letGo(const AccessibilityNode& node, const AccessibilityNode* keep) {
    // Only focused elements with a binding are told to let go; the target is skipped, so its own
    // focus is kept.
    if (&node != keep && node.isFocused && node.setFocused) {
        node.setFocused(false);
    }
    for (const AccessibilityNode& child : node.children) {
        letGo(child, keep);
    }
}

}  // namespace

std::optional<std::vector<std::size_t>> AccessibilityNode::pathOf(std::string_view wanted) const {
    std::vector<std::size_t> path;
    if (searchPath(
            *this, [wanted](const AccessibilityNode& node) { return node.label == wanted; }, path)) {
        return path;
    }
    // The label search covers the whole tree before the identifier search starts, so a label
    // anywhere beats an identifier anywhere.
    path.clear();
    if (searchPath(
            *this,
            [wanted](const AccessibilityNode& node) {
                return !node.identifier.empty() && node.identifier == wanted;
            },
            path)) {
        return path;
    }
    return std::nullopt;
}

bool moveAccessibilityFocus(const AccessibilityNode& tree, const AccessibilityNode* target) {
    // A target without a binding fails before anything changes, so the old focus stays where it
    // was.
    if (target != nullptr && !target->setFocused) {
        return false;
    }
    letGo(tree, target);
    // A null target only clears focus; a target already focused is not set again.
    if (target != nullptr && !target->isFocused) {
        target->setFocused(true);
    }
    return true;
}

}  // namespace ombrix::ui
