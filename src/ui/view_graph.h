// A view graph: the live form of a view, with identity, state, environment, layout, a picture and an
// accessibility tree.
//
// The graph builds its nodes at once from the root view. After that it changes only at turns of the
// main loop: a write to state or to an observable model that a body read marks that body's view (the
// write's own call only marks and posts, it never runs a body), and at the next turn the graph re-runs
// the marked bodies (each once, however many writes there were, outer views first), lays out again,
// records animations, and then runs the actions views queued (appearing, disappearing, change callbacks,
// tasks, geometry and scroll callbacks). `update()` does the same at once, for hosts and tests that
// want it now.
//
// Layout proposes the graph's size to the root view and centres it; frames are snapped to the pixel
// grid of the scale. `image()` paints only what changed since the last picture (the views whose
// drawing or frame changed) onto the previous one, so a re-render that touches one cell repaints one
// cell.
//
// Text is measured with the measurer given (the Qt measurer by default, which matches what is drawn);
// symbols come from the symbol source given (none: symbols take a square of the font size and draw
// nothing). Both must outlive the graph.
//
// Main thread only, with a runtime installed (the graph posts to its main loop and reads its clock).
// Not copyable; destroying it removes every view (their disappear actions run, their tasks are
// cancelled).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/text_measurer.h"
#include "runtime/image.h"
#include "ui/accessibility_node.h"
#include "ui/environment_values.h"
#include "ui/file_drag.h"
#include "ui/key_press.h"
#include "ui/pointer_event.h"
#include "ui/scroll_wheel_event.h"
#include "ui/view.h"
#include "ui/view_node.h"

namespace ombrix::ui {

class SymbolSource;

namespace detail {
class GraphCore;
class InputRouter;
class DropRouter;
}  // namespace detail

class ViewGraph {
public:
    struct Options {
        Size size{};
        double scale = 1;
        const render::TextMeasurer* measurer = nullptr;
        const SymbolSource* symbols = nullptr;
        EnvironmentValues environment{};
    };

    struct Statistics {
        std::size_t bodiesRun = 0;
        std::size_t primitivesDrawn = 0;
        std::size_t updates = 0;
        std::size_t layouts = 0;
        // The memory the graph keeps to paint in: its canvas, sized to the largest picture drawn.
        std::size_t canvasBytes = 0;
    };

    ViewGraph(View root, Options options);
    ~ViewGraph();
    ViewGraph(const ViewGraph&) = delete;
    ViewGraph& operator=(const ViewGraph&) = delete;

    // These take effect at the next turn (or `update()`).
    void setRoot(View root);
    void setSize(Size size);
    void setEnvironment(EnvironmentValues environment);

    // Applies what is pending now instead of at the next turn.
    void update();
    bool needsUpdate() const;

    Image image();
    AccessibilityNode accessibilityTree();
    ViewNode root() const;
    // The view that made an accessibility element.
    std::optional<ViewNode> nodeFor(const AccessibilityNode& element) const;

    // The person scrolls the scroll view to `offset` (a paging view comes to rest on a page).
    void scroll(const ViewNode& scrollView, Point offset);

    // ---- the person's pointer, in the graph's points (see pointer_event.h and detail/input_router.h)
    // The front-most view at `point` in the latest layout.
    std::optional<ViewNode> hitTest(Point point);
    void pointerDown(const PointerEvent& event);
    void pointerDragged(const PointerEvent& event);
    void pointerUp(const PointerEvent& event);
    void pointerMoved(const PointerEvent& event);
    void pointerExited();
    // A scroll of the wheel or trackpad (see detail/scroll_wheel_router.h); true when a scroll view took it.
    bool scrollWheel(const ScrollWheelEvent& event);
    // ---- files dragged over the graph (see detail/drop_router.h)
    // True when a view under the drag would take it.
    bool fileDragMoved(const FileDrag& drag);
    void fileDragExited();
    // True when the view under the drag took the files.
    bool filesDropped(const FileDrag& drag);

    // ---- the keyboard (see key_press.h): true when a view handled the key
    bool keyDown(const KeyPress& press);
    // A key offered to the focused view's own key equivalents alone, as a window offers it before its
    // menu's (the window's own key equivalents come after); true when the view took it.
    bool performKeyEquivalent(const KeyPress& press);
    // The modifier keys held changed (device-independent flags); the focused view hears it.
    void flagsChanged(uint64_t modifiers);
    // Committed text from outside any key (the character palette's pick) for the focused view; true
    // when it took it.
    bool insertText(const std::string& text);
    // An action message sent along the responder chain ("copy:", "selectAll:", ...) for the focused view
    // and the views around it; true when one took it.
    bool performAction(std::string_view action);
    // The view holding the keyboard focus, if any.
    std::optional<ViewNode> focusedView() const;
    void moveFocus(bool forward);
    // Focus rings show while the graph's window is key (the hosting view says so).
    void setShowsFocusRing(bool shows);

    // ---- assistive apps, on the element at `path` (child indices from the root) in the tree as it is now
    // Runs the element's action of that name; false when there is no such element or action, or the
    // view could not act (a disabled control, a view that has gone).
    bool performAccessibilityAction(const std::vector<std::size_t>& path, std::string_view action);
    // Moves the accessibility cursor there; false when the element follows no cursor binding.
    bool moveAccessibilityFocus(const std::vector<std::size_t>& path);

    // Called after every update (at the turn, or in `update()`), for a host that shows the picture.
    void setDidUpdate(std::function<void()> action);
    Size size() const;

    Statistics statistics() const;

private:
    std::unique_ptr<detail::GraphCore> core_;
    std::unique_ptr<detail::InputRouter> input_;
    std::unique_ptr<detail::DropRouter> drops_;
};

}  // namespace ombrix::ui
