// Internal to the view layer: how accessibility modifiers find the one element they change.
//
// A change lands on the one element inside the view; with none inside, the view makes one; with several,
// they are combined into one: labels, values and hints joined by ", ", traits merged, the first
// identifier, every action (the first of each name), the accessibility cursor's binding of the first
// element that has one, and whether any text among them shows cut short. Where exactly one of them is a
// control (anything but a text, a picture, a heading or a group), the combined element is that control,
// read with the texts around it: its role, its value and its actions first, the others' values read
// with their labels.
#pragma once

#include <vector>

#include "ui/accessibility_node.h"

namespace ombrix::ui::detail {

class Node;

// An element of its own for `node`, at its frame.
AccessibilityNode madeElement(const Node& node);
// Merges `inner` into `element` as combining does.
void combineElements(AccessibilityNode& element, const std::vector<AccessibilityNode>& inner);
// Whether any of `elements` or of the elements inside them shows its text cut short.
bool anyTruncated(const std::vector<AccessibilityNode>& elements);
// The one element a change to `node`'s view lands on, given what its content offers.
AccessibilityNode singleElement(const Node& node, std::vector<AccessibilityNode> inner);

}  // namespace ombrix::ui::detail
