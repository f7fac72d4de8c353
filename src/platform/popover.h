// A popover: content in a window of its own, shown next to a rectangle of another window (its anchor).
//
// Main thread. Made by `Windows::makePopover`; the caller owns it and hosts the content in
// `contentWindow()` (a hosting view). Shown, its window hangs next to the anchor rectangle on the
// preferred edge (min-y: below it on screen), one level above the anchor's window, moves with that
// window and leaves with it, and becomes key without activating the program. It never covers the anchor
// rectangle, and stays wholly on its screen where it can: where it would not fit on the preferred edge it
// hangs on the opposite one, else on a side edge, and it slides along the edge into the screen; one that
// fits on no edge runs off the screen's far side. A new content size while shown places it anew the same
// way.
//
// How it closes on its own follows its behaviour: a transient popover closes at any press in another of
// the program's windows; a semitransient one only at a press in its anchor's window, so it stays open
// while the person uses other windows (an open panel, the character palette); an application-defined one
// never. Such a close is asked of the delegate (should-close; false keeps it open), then will-close,
// the window leaves, then did-close; and it happens *before* the press that caused it reaches the
// anchor's window, so the clicked button acts with the popover already gone. `performClose` closes the
// same way; `close` closes at once without asking or telling the delegate.
#pragma once

#include <memory>

#include "platform/window.h"
#include "runtime/geometry.h"

namespace ombrix {

class Popover;

enum class PopoverBehavior { applicationDefined = 0, transient = 1, semitransient = 2 };

enum class RectEdge { minX = 0, minY = 1, maxX = 2, maxY = 3 };

class PopoverDelegate {
public:
    virtual ~PopoverDelegate() = default;
    virtual bool popoverShouldClose(Popover& /*popover*/) { return true; }
    virtual void popoverWillClose(Popover& /*popover*/) {}
    virtual void popoverDidClose(Popover& /*popover*/) {}
};

class Popover {
public:
    virtual ~Popover() = default;

    virtual PopoverBehavior behavior() const = 0;
    virtual void setBehavior(PopoverBehavior behavior) = 0;
    virtual Size contentSize() const = 0;
    virtual void setContentSize(Size size) = 0;
    // Held weakly: the caller keeps the delegate alive.
    virtual void setDelegate(std::weak_ptr<PopoverDelegate> delegate) = 0;

    // Shows the popover next to `rect`, given in the anchor window's points from its bottom-left.
    virtual void show(const Rect& rect, const std::shared_ptr<Window>& anchorWindow,
                      RectEdge preferredEdge) = 0;
    virtual bool isShown() const = 0;
    // Hangs the popover from `rect` from now on (the anchor window's points, as `show` takes it), as when
    // the view it points at moved in its window; a shown popover moves there at once.
    virtual void setPositioningRect(const Rect& rect) = 0;
    virtual void performClose() = 0;
    virtual void close() = 0;

    // The window that shows the content.
    virtual std::shared_ptr<Window> contentWindow() const = 0;
};

}  // namespace ombrix
