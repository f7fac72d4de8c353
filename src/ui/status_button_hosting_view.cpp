/*
 * Connects a view graph to a status bar button overlay. The constructor sizes the graph from the
 * overlay, sends the graph's picture to the overlay after each update, and routes the overlay's
 * left presses into the graph as pointer events. Both callbacks reach the host only through a weak
 * pointer to `alive_`, which the destructor resets first, so a callback that fires later does
 * nothing.
 */
#include "ui/status_button_hosting_view.h"

#include "platform/application.h"
#include "ui/pointer_event.h"

namespace ombrix::ui {

StatusButtonHostingView::StatusButtonHostingView(View root, std::shared_ptr<StatusBarButtonOverlay> overlay,
                                                 Options options)
    : overlay_(std::move(overlay)), alive_(std::make_shared<StatusButtonHostingView*>(this)) {
    // The graph takes the button's current size and backing scale, so the picture matches the
    // button pixel for pixel until `refreshSize` is called.
    graph_ = std::make_unique<ViewGraph>(
        std::move(root),
        ViewGraph::Options{overlay_->size(), overlay_->backingScaleFactor(), options.measurer,
                           options.symbols, std::move(options.environment)});
    std::weak_ptr<StatusButtonHostingView*> weak = alive_;
    graph_->setDidUpdate([weak] {
        if (auto alive = weak.lock()) {
            (*alive)->overlay_->setPicture((*alive)->graph_->image());
        }
    });
    overlay_->setEventHandler([weak](const Event& event) {
        if (auto alive = weak.lock()) {
            (*alive)->handle(event);
        }
    });
    overlay_->setTakesPresses(options.takesPresses);
    // Shows a first picture at once, without waiting for the first update.
    overlay_->setPicture(graph_->image());
}

StatusButtonHostingView::~StatusButtonHostingView() {
    // Expiring `alive_` before anything else makes any callback already captured a no-op, even
    // while the remaining members are torn down.
    alive_.reset();
    overlay_->setEventHandler(nullptr);
}

void StatusButtonHostingView::handle(const Event& event) {
    // The overlay gets left presses and their releases only, located from the button's bottom-left.
    PointerEvent pointer;
    // Flips y so that it is measured from the other edge. For a button 22 points tall, a press at
    // window y 5 becomes 17.
    pointer.location = Point{event.locationInWindow.x, graph_->size().height - event.locationInWindow.y};
    pointer.screenLocation = event.locationOnScreen;
    // Only the device-independent modifier bits are kept.
    pointer.modifiers = event.modifierFlags & ModifierFlag::deviceIndependentMask;
    pointer.clickCount = event.clickCount;
    if (event.type == EventType::leftMouseDown) {
        graph_->pointerDown(pointer);
    } else if (event.type == EventType::leftMouseUp) {
        graph_->pointerUp(pointer);
    }
}

}  // namespace ombrix::ui
