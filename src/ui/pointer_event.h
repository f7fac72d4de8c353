// The person's pointer as views see it: presses, drags, releases and moves in the graph's points.
//
// `location` is in the graph's coordinates (origin at the top-left of the hosting window's content,
// y down); `screenLocation` is where the pointer is on the screens, in the Cocoa points AppKit reports
// (origin at the first screen's bottom-left, y up), so a drag can tell where it is outside its window.
// `modifiers` are the device-independent modifier flags (`ModifierFlag`, platform/application.h) held
// during the event.
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/geometry.h"
#include "ui/view.h"

namespace ombrix::ui {

enum class PointerButton { primary, secondary };

struct PointerEvent {
    Point location;
    Point screenLocation;
    PointerButton button = PointerButton::primary;
    uint64_t modifiers = 0;
    // 1 for a single click, 2 for the second press of a double click, ...
    int clickCount = 1;
    // The press made its window key (the first click into an inactive window).
    bool isFirstMouse = false;

    bool operator==(const PointerEvent&) const = default;
};

// A drag as its handler sees it: where it began and where the pointer is now, in the drag's
// coordinate space and on the screens.
struct DragValue {
    Point startLocation;
    Point location;
    Size translation;
    Point startScreenLocation;
    Point screenLocation;
    uint64_t modifiers = 0;

    bool operator==(const DragValue&) const = default;
};

// A drag of a view: it begins once the pointer has moved `minimumDistance` points from the press, then
// reports every move and the release; a press that never moved that far is no drag.
struct DragGesture {
    static constexpr double kDefaultMinimumDistance = 10;

    double minimumDistance = kDefaultMinimumDistance;
    CoordinateSpace coordinateSpace = CoordinateSpace::local();
    std::function<void(const DragValue&)> onChanged;
    std::function<void(const DragValue&)> onEnded;
};

}  // namespace ombrix::ui
