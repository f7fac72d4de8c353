// A graph's accessibility tree as a window hands it to macOS (see platform/window_accessibility.h):
// the same elements, each with its role, label, value, identifier, frame and the names of its actions.
#pragma once

#include "platform/window_accessibility.h"
#include "ui/accessibility_node.h"

namespace ombrix::ui {

WindowAccessibilityElement windowAccessibilityElement(const AccessibilityNode& node);

}  // namespace ombrix::ui
