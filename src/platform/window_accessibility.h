// What a window's content offers assistive apps: a tree of elements, each with its role, label, value,
// frame and the actions it can perform.
//
// The content of one of the program's windows is drawn by the program, so macOS learns its elements
// only from what the program hands over: the hosting view gives the window its tree after every change
// and a performer that runs an action on an element of the tree as it stands now. Frames are in the
// window's points from its top-left; the window server places them on the screen.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "runtime/geometry.h"

namespace ombrix {

struct WindowAccessibilityElement {
    std::string role;  // "AXButton", "AXStaticText", "AXGroup", ...
    std::string label;
    std::string value;
    std::string identifier;
    Rect frame;
    std::vector<std::string> actions;  // "AXPress", "AXIncrement", a view's own names
    std::vector<WindowAccessibilityElement> children;
    // The chosen one of its group: a selected tile, the tab in force.
    bool selected = false;
    // What it shows of its text was cut short to fit (an ellipsis, lines left out), so the person does
    // not read all of its label.
    bool truncated = false;

    bool operator==(const WindowAccessibilityElement&) const = default;
};

// Runs `action` on the element at `path` (child indices from the root); true when it acted. Called on the
// main thread.
using WindowAccessibilityPerformer =
    std::function<bool(const std::vector<std::size_t>& path, const std::string& action)>;

}  // namespace ombrix
