/*
 * makeView and updateView hand the reader's current handler to the platform view. On each move
 * into a window, the view subscribes to that window's screen changes and posts one deferred
 * report.
 */
#include "settings/theme/window_screen_reader.h"

#include "platform/window.h"
#include "runtime/main_loop.h"
#include "runtime/runtime.h"

namespace ombrix {

void WindowScreenReader::ScreenView::viewDidMoveToWindow() {
    // Clearing the subscription first means a view moved out of every window stops observing, then
    // returns without reporting.
    observer_ = Subscription();
    std::shared_ptr<Window> window = this->window();
    if (!window) {
        return;
    }
    // Weak captures let the view be freed while the observer or the posted task is still pending;
    // either then does nothing.
    std::weak_ptr<ScreenView> weak = weak_from_this();
    observer_ = window->observe(WindowNotification::didChangeScreen, [weak] {
        if (auto self = weak.lock()) {
            self->report();
        }
    });
    // The window's screen is reported once the move has settled, on the next turn.
    Runtime::current().mainLoop().post([weak] {
        if (auto self = weak.lock(); self && self->window()) {
            self->report();
        }
    });
}

void WindowScreenReader::ScreenView::report() {
    if (!onChange_) {
        return;
    }
    std::shared_ptr<Window> window = this->window();
    onChange_(window ? window->screen() : std::nullopt);
}

std::shared_ptr<ui::CustomView> WindowScreenReader::makeView(
    const ui::RepresentableContext& /*context*/) const {
    auto view = std::make_shared<ScreenView>();
    view->setOnChange(onChange_);
    return view;
}

void WindowScreenReader::updateView(ui::CustomView& view, const ui::RepresentableContext& /*context*/) const {
    static_cast<ScreenView&>(view).setOnChange(onChange_);
}

}  // namespace ombrix
