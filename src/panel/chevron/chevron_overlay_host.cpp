/*
 * Puts a custom view over a status bar button's overlay. `make` routes the overlay's events to
 * `handle` through a weak pointer. `setNeedsDisplay` merges redraw requests into one task posted
 * to the main loop. `redrawNow` renders the view into an image sized to the overlay at its backing
 * scale and sets it as the overlay's picture. `handle` turns overlay events into the view's mouse
 * events and remembers whether the current press began in the view, so only that press's mouse-up
 * reaches it.
 */
#include "panel/chevron/chevron_overlay_host.h"

#include <cmath>

#include "platform/application.h"
#include "render/canvas.h"
#include "runtime/main_loop.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"

namespace ombrix {

std::shared_ptr<ChevronOverlayHost> ChevronOverlayHost::make(std::shared_ptr<ui::CustomView> view,
                                                             std::shared_ptr<StatusBarButtonOverlay> overlay,
                                                             std::function<void()> passedPress) {
    // The constructor is private, so the shared pointer is made with `new` rather than
    // `make_shared`.
    std::shared_ptr<ChevronOverlayHost> host(
        new ChevronOverlayHost(std::move(view), std::move(overlay), std::move(passedPress)));
    if (host->overlay_) {
        std::weak_ptr<ChevronOverlayHost> weak = host;
        // The overlay keeps this handler while the host keeps the overlay, so a strong capture
        // would make a reference cycle.
        host->overlay_->setEventHandler([weak](const Event& event) {
            if (auto self = weak.lock()) {
                self->handle(event);
            }
        });
    }
    return host;
}

ChevronOverlayHost::ChevronOverlayHost(std::shared_ptr<ui::CustomView> view,
                                       std::shared_ptr<StatusBarButtonOverlay> overlay,
                                       std::function<void()> passedPress)
    : view_(std::move(view)), overlay_(std::move(overlay)), passedPress_(std::move(passedPress)) {}

Rect ChevronOverlayHost::bounds() const {
    return Rect(Point{}, overlay_ ? overlay_->size() : Size{});
}

void ChevronOverlayHost::setNeedsDisplay() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Any number of calls within one turn of the main loop lead to a single redraw.
    if (redrawPending_) {
        return;
    }
    redrawPending_ = true;
    Runtime::current().mainLoop().post([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            // The flag is cleared before drawing, so a `setNeedsDisplay` made during the draw
            // schedules another redraw.
            self->redrawPending_ = false;
            self->redrawNow();
        }
    });
}

void ChevronOverlayHost::redrawNow() {
    if (!overlay_ || !view_) {
        return;
    }
    const Size size = overlay_->size();
    // The view is resized on every redraw, so it follows any change in the button's size.
    view_->setSize(size);
    const double scale = overlay_->backingScaleFactor();
    // The pixel size is rounded up to cover partial pixels: 20.5 pt at scale 2 gives 41 pixels. A
    // non-positive scale is passed to the image as 1.
    auto created = Image::create(static_cast<int>(std::ceil(size.width * scale)),
                                 static_cast<int>(std::ceil(size.height * scale)), scale > 0 ? scale : 1);
    if (!created.image) {
        return;
    }
    render::Canvas canvas(*created.image);
    if (!view_->isFlipped()) {
        // The canvas grows downward; an AppKit view that is not flipped grows upward.
        canvas.translate(0, size.height);
        canvas.scale(1, -1);
    }
    view_->draw(canvas, Rect(Point{}, size));
    overlay_->setPicture(canvas.image());
}

void ChevronOverlayHost::setTakesPresses(bool takes) {
    // The overlay is only touched when the setting actually changes.
    if (overlay_ && overlay_->takesPresses() != takes) {
        overlay_->setTakesPresses(takes);
    }
}

void ChevronOverlayHost::passCommandPressToButton() {
    if (overlay_) {
        overlay_->passCommandPressToButton();
    }
}

void ChevronOverlayHost::handle(const Event& event) {
    if (!view_) {
        return;
    }
    const Size size = overlay_ ? overlay_->size() : Size{};
    ui::MouseEvent mouse;
    // For a flipped view y is measured from the top: with a height of 22, a y of 5 becomes 17.
    mouse.location = view_->isFlipped()
                         ? Point{event.locationInWindow.x, size.height - event.locationInWindow.y}
                         : event.locationInWindow;
    mouse.screenLocation = event.locationOnScreen;
    mouse.modifiers = event.modifierFlags;
    mouse.clickCount = event.clickCount;
    if (event.type == EventType::leftMouseDown) {
        // Recording where the press landed decides whether the matching mouse-up goes to the view.
        pressInView_ = view_->hitTest(mouse.location);
        if (pressInView_) {
            view_->mouseDown(mouse);
        } else if (event.modifierFlags & ModifierFlag::command) {
            passCommandPressToButton();
        } else if (passedPress_) {
            passedPress_();
        }
    } else if (event.type == EventType::leftMouseUp && pressInView_) {
        pressInView_ = false;
        view_->mouseUp(mouse);
    }
}

}  // namespace ombrix
