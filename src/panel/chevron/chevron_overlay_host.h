// ChevronOverlayHost: puts one of the chevron's AppKit-style views over the chevron's button: draws it
// into the button's overlay after each change and hands it the presses the overlay takes.
//
// Main thread. The view's coordinates are the button's bounds (origin bottom-left unless the view is
// flipped). A redraw is asked for with `setNeedsDisplay` and runs once at the next turn of the main
// loop; `redrawNow` draws at once. A press the view's hit test refuses goes to the button: a ⌘-press
// back to it, so the person can drag the item, any other to the `passedPress` given at `make`, as the
// button would have taken it. The view passes a ⌘-press on itself with `passCommandPressToButton`.
#pragma once

#include <functional>
#include <memory>

#include "platform/status_bar.h"
#include "ui/custom_view.h"

namespace ombrix {

class ChevronOverlayHost : public std::enable_shared_from_this<ChevronOverlayHost> {
public:
    // `passedPress` may be empty: a refused press is then dropped.
    static std::shared_ptr<ChevronOverlayHost> make(std::shared_ptr<ui::CustomView> view,
                                                    std::shared_ptr<StatusBarButtonOverlay> overlay,
                                                    std::function<void()> passedPress = {});
    ChevronOverlayHost(const ChevronOverlayHost&) = delete;
    ChevronOverlayHost& operator=(const ChevronOverlayHost&) = delete;

    void setNeedsDisplay();
    void redrawNow();
    void setTakesPresses(bool takes);
    // While the view handles a ⌘-press: the press goes on to the button, which lets the person drag it.
    void passCommandPressToButton();
    // The button's bounds, as the view sees them.
    Rect bounds() const;
    StatusBarButtonOverlay* overlay() const { return overlay_.get(); }

private:
    ChevronOverlayHost(std::shared_ptr<ui::CustomView> view, std::shared_ptr<StatusBarButtonOverlay> overlay,
                       std::function<void()> passedPress);
    void handle(const Event& event);

    std::shared_ptr<ui::CustomView> view_;
    std::shared_ptr<StatusBarButtonOverlay> overlay_;
    std::function<void()> passedPress_;
    bool redrawPending_ = false;
    bool pressInView_ = false;
};

}  // namespace ombrix
