// A surface laid over one of the program's status item buttons, for views the program draws over the
// button (a count badge, the pictures of items shown in its place).
//
// Main thread. Made by `StatusBarButton::makeOverlay`; the caller owns it, and letting go of it takes it
// off the button. It covers the whole button: its size is the button window's, and the window server
// draws its picture over the button's own drawing, later overlays over earlier ones. By default it takes
// no presses: the button keeps its clicks and the overlay only shows. Told to take presses, it gets
// every left press inside the button, a Command-press too, and their releases (instead of the button's
// action), as events located from its bottom-left, with the modifiers held, delivered on the main loop.
// A Command-press it gives back to the button (`passCommandPressToButton`) lets the person drag the item
// as on any status item; the release then ends the drag and never reaches the overlay.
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
    // Called by the event handler while it handles a Command-press: the press goes on to the button, as
    // a view passes a press it leaves to the view beneath. Does nothing at any other time.
    virtual void passCommandPressToButton() = 0;
};

}  // namespace ombrix
