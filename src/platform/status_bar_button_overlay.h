// A surface laid over one of the program's status item buttons, for views the program draws over the
// button (a count badge, the pictures of items shown in its place).
//
// Main thread. Made by `StatusBarButton::makeOverlay`; the caller owns it, and letting go of it takes it
// off the button. It covers the whole button: its size is the button window's, and the window server
// draws its picture over the button's own drawing, later overlays over earlier ones. By default it takes
// no presses: the button keeps its clicks and the overlay only shows. Told to take presses, it gets
// the left presses inside the button and their releases (instead of the button's action), as events
// located from its bottom-left, delivered on the main loop.
#pragma once

#include <functional>

#include "platform/event.h"
#include "runtime/geometry.h"
#include "runtime/image.h"

namespace ombrix {

class StatusBarButtonOverlay {
public:
    virtual ~StatusBarButtonOverlay() = default;
    // The button's size in points; zero while the item has no window.
    virtual Size size() const = 0;
    virtual double backingScaleFactor() const = 0;
    virtual void setPicture(Image picture) = 0;
    virtual bool takesPresses() const = 0;
    virtual void setTakesPresses(bool takes) = 0;
    // Events bound for the overlay (none: they are dropped).
    virtual void setEventHandler(std::function<void(const Event&)> handler) = 0;
};

}  // namespace ombrix
