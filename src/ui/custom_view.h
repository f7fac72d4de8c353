// AppKit-style views: an object that draws itself into a canvas and takes the mouse itself, hosted in
// the view graph like any view.
//
// A `CustomView` lives as long as someone holds it; the graph holds the one it hosts while the hosting
// view stays at its identity. Its coordinates are its own: the origin at its bottom-left with y up, as
// AppKit's views have them, or at its top-left with y down when `isFlipped` answers true. `draw` paints
// into a canvas already in those coordinates and clipped to the view's bounds (text drawn into an
// unflipped view comes out upside down; flipped views are the ones that draw text). Call
// `setNeedsDisplay` after a change that alters the drawing: the view is drawn again at the next turn of
// the main loop.
//
// The mouse: a press the view's `hitTest` accepts goes to `mouseDown` (primary) or `rightMouseDown`; the
// drags and the release of a primary press reach `mouseDragged` and `mouseUp` wherever the pointer goes.
// A press that made its window key (the first click into an inactive window) is ignored, with its drags
// and release, unless `acceptsFirstMouse` answers true. Tracking areas, in the view's coordinates, tell
// the view as the pointer comes into one (`mouseEntered`), leaves it (`mouseExited`) and moves within it
// (`mouseMoved`, when the area asks for moves), whether or not the program is active.
//
// A view with a tooltip (`setToolTip`) shows it once the pointer has rested over it (tooltip_presenter.h),
// in the view's own appearance when it has one (`setAppearance`) and else the system's. The view learns
// when it comes into a window and leaves it (`viewDidMoveToWindow`; `window()` is the window now, none
// outside a hosting view).
//
// The keyboard: a view that accepts the first responder (`acceptsFirstResponder`) takes the graph's
// keyboard focus when it is pressed, tabbed to, or asks for it (`makeFirstResponder`); it is told as it
// gains and loses it, and gets the keys bound for the focus (`keyDown`, true when it acted). While it holds
// the focus it is offered every key first as a key equivalent (`performKeyEquivalent`, before the
// controls' shortcuts and the window's own key equivalents), hears the modifier keys go down and up
// (`flagsChanged`), and may move the focus along the key-view loop (`selectNextKeyView`). A view
// composing text through an input method says so (`hasMarkedText`), so that it sees keys first.
//
// Text in the view lines up with text beside it through its baselines (`firstBaselineOffsetFromTop`,
// `lastBaselineOffsetFromBottom`, for the view at a size; none: the view has no text). A view that is an
// accessibility element (`isAccessibilityElement`) gives its role, label, help and value and may take a
// press; after its value changes it posts the value-changed notice, which hands assistive apps the new
// value.
//
// Main thread only. Subclass it and override what the view needs; `ViewRepresentable`
// (view_representable.h) makes and updates one from a view value.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"
#include "render/canvas.h"
#include "render/text_measurer.h"
#include "runtime/geometry.h"
#include "ui/key_press.h"
#include "ui/pointer_event.h"
#include "ui/view.h"

namespace ombrix::ui {

namespace detail {
struct NodeHandle;
}

// A mouse event in a custom view's coordinates.
struct MouseEvent {
    Point location;
    Point screenLocation;
    uint64_t modifiers = 0;
    int clickCount = 1;
    bool isFirstMouse = false;

    bool operator==(const MouseEvent&) const = default;
};

struct TrackingArea {
    Rect rect;
    // Also `mouseMoved` while the pointer moves within the area.
    bool reportsMoves = false;
    // The area follows the view's bounds whatever its size (`rect` is then ignored).
    bool inVisibleRect = false;

    bool operator==(const TrackingArea&) const = default;
};

class CustomView {
public:
    CustomView() = default;
    virtual ~CustomView() = default;
    CustomView(const CustomView&) = delete;
    CustomView& operator=(const CustomView&) = delete;

    // ---- what a subclass overrides
    virtual void draw(render::Canvas& /*canvas*/, const Rect& /*bounds*/) {}
    virtual bool isFlipped() const { return false; }
    // The size the view wants along each axis; none takes the size offered.
    virtual std::optional<Size> intrinsicContentSize() const { return std::nullopt; }
    // Whether a press at `point` (the view's coordinates) lands on the view; by default anywhere inside.
    virtual bool hitTest(Point point) const;
    virtual bool acceptsFirstMouse(const MouseEvent& /*event*/) const { return false; }
    virtual void mouseDown(const MouseEvent& /*event*/) {}
    virtual void mouseDragged(const MouseEvent& /*event*/) {}
    virtual void mouseUp(const MouseEvent& /*event*/) {}
    virtual void rightMouseDown(const MouseEvent& /*event*/) {}
    virtual void mouseEntered(const MouseEvent& /*event*/) {}
    virtual void mouseExited(const MouseEvent& /*event*/) {}
    virtual void mouseMoved(const MouseEvent& /*event*/) {}
    // The view came into a window or left one (`window()` tells which).
    virtual void viewDidMoveToWindow() {}
    virtual bool acceptsFirstResponder() const { return false; }
    virtual void becomeFirstResponder() {}
    virtual void resignFirstResponder() {}
    virtual bool keyDown(const KeyPress& /*press*/) { return false; }
    virtual bool hasMarkedText() const { return false; }
    // Committed text from outside any key (the character palette's pick) while the view holds the focus;
    // true when the view took it.
    virtual bool insertText(const std::string& /*text*/) { return false; }
    // An action message sent along the responder chain ("copy:", "paste:", "selectAll:", ...) while the
    // view holds the focus; true when the view took it.
    virtual bool performAction(std::string_view /*action*/) { return false; }
    virtual bool performKeyEquivalent(const KeyPress& /*press*/) { return false; }
    // The device-independent modifier flags held now.
    virtual void flagsChanged(uint64_t /*modifiers*/) {}
    virtual std::optional<double> firstBaselineOffsetFromTop(Size /*size*/) const { return std::nullopt; }
    virtual std::optional<double> lastBaselineOffsetFromBottom(Size /*size*/) const { return std::nullopt; }
    virtual bool isAccessibilityElement() const { return false; }
    // "AXButton", "AXGroup", ...
    virtual std::string accessibilityRole() const { return "AXGroup"; }
    virtual std::string accessibilityLabel() const { return {}; }
    virtual std::string accessibilityHelp() const { return {}; }
    virtual std::string accessibilityValue() const { return {}; }
    // True when the view acted on the press; false offers none.
    virtual bool accessibilityPerformPress() { return false; }
    // Whether the element offers a press at all.
    virtual bool acceptsAccessibilityPress() const { return false; }

    // ---- what the view calls
    // The view's own rectangle: at the origin, as large as the graph made it.
    Rect bounds() const { return Rect(Point{}, size_); }
    void setNeedsDisplay();
    // Lays out and draws the view's graph now when a change waits for the next turn, so that the window
    // shows it when the call returns; nothing while the graph is already updating or the view is not
    // hosted.
    void displayIfNeeded();
    // The intrinsic size changed: the graph lays the view out again at the next turn.
    void invalidateIntrinsicContentSize();
    // What the graph measures text with, for a view that sizes itself to its text; none when not hosted.
    const render::TextMeasurer* textMeasurer() const;
    void addTrackingArea(TrackingArea area);
    void removeAllTrackingAreas();
    const std::vector<TrackingArea>& trackingAreas() const { return areas_; }
    // Whether the view is hosted in a graph now.
    bool isHosted() const;
    // The window the view's graph is shown in; none when the view is not hosted or its graph is not in a
    // window.
    std::shared_ptr<Window> window() const;
    // Where the view is in its graph (graph points, y down); none when it is not hosted or not placed.
    std::optional<Rect> frameInGraph() const;
    // A point of the view in screen points (Cocoa, y up); none without a window.
    std::optional<Point> convertToScreen(Point point) const;
    // The view's frame in its window's points, from the window's bottom-left; none without a window or
    // before the view is placed.
    std::optional<Rect> frameInWindow() const;
    // What shows of the view's surroundings, in the same points: the window's whole content, narrowed to
    // the viewport of the nearest scroll view around the view when there is one; none without a window.
    std::optional<Rect> visibleRectInWindow() const;
    // Scrolls the nearest scroll view around the view so that the view's middle comes to the middle of
    // the viewport, as far as the content goes at either end (the scroll lands at the next layout);
    // false, and nothing moves, when the view is in no window or no scroll view.
    bool scrollFrameToMiddle();
    // Whether the view holds its graph's keyboard focus.
    bool isFirstResponder() const;
    // Takes the keyboard focus of the graph; false when the view is not hosted or does not accept it.
    bool makeFirstResponder();
    // Gives the focus up when the view holds it: no view of the graph holds it afterwards.
    void releaseFirstResponder();
    // Moves the graph's focus to the next (or previous) view of the key-view loop.
    void selectNextKeyView();
    void selectPreviousKeyView();
    // The accessibility value changed: the element goes out again with it, and the notice is counted.
    void postAccessibilityValueChanged();
    int accessibilityValueChangedNotices() const { return valueChangedNotices_; }

    const std::optional<std::string>& toolTip() const { return toolTip_; }
    void setToolTip(std::optional<std::string> toolTip) { toolTip_ = std::move(toolTip); }
    // The appearance the view's tooltip takes; none follows the system.
    const std::optional<ColorScheme>& appearance() const { return appearance_; }
    void setAppearance(std::optional<ColorScheme> appearance) { appearance_ = appearance; }

    // ---- for the view graph
    void attach(std::weak_ptr<detail::NodeHandle> node);
    void detach();
    void setSize(Size size) { size_ = size; }
    // A point of the graph in the view's coordinates, the view's frame in the graph being `frame`.
    Point convertFromGraph(Point point, const Rect& frame) const;
    MouseEvent mouseEvent(const PointerEvent& event, const Rect& frame) const;
    // The pointer moved to `event` over the view (or left it: none); tells the tracking areas.
    void pointerMoved(const std::optional<PointerEvent>& event, const Rect& frame);

private:
    Size size_;
    std::weak_ptr<detail::NodeHandle> node_;
    std::vector<TrackingArea> areas_;
    std::optional<std::string> toolTip_;
    std::optional<ColorScheme> appearance_;
    // Which areas the pointer is in, by index.
    std::vector<bool> inside_;
    int valueChangedNotices_ = 0;
};

}  // namespace ombrix::ui
