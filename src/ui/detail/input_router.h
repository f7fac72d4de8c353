// Internal to the view layer: takes the person's pointer to the views of one graph.
//
// A press goes to the innermost view that handles presses on the path from the root to the front-most
// view under the pointer (see Element::hitTest); that view keeps the press: its drags and its release
// reach it wherever the pointer goes, until the release, or until it leaves the graph. A press whose
// handler sits in a disabled view is taken by it and does nothing. A press its view made nothing of (a
// drag that never began) ends as a click of the nearest enclosing view that handles presses. Moves tell every
// hover-watching view on that path that the pointer is over it, and those it left that it is not. Hit tests
// use the latest layout, which is what the person sees.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/key_press.h"
#include "ui/pointer_event.h"

namespace ombrix::ui::detail {

class GraphCore;
class Node;
struct NodeHandle;

class InputRouter {
public:
    explicit InputRouter(GraphCore& core) : core_(core) {}
    ~InputRouter();
    InputRouter(const InputRouter&) = delete;
    InputRouter& operator=(const InputRouter&) = delete;

    // The front-most node at `point`, or null.
    Node* hitTest(Point point);

    void pointerDown(const PointerEvent& event);
    void pointerDragged(const PointerEvent& event);
    void pointerUp(const PointerEvent& event);
    void pointerMoved(const PointerEvent& event);
    void pointerExited();

    // A focused view holding marked text first, then the focused view's own key equivalents, then
    // keyboard shortcuts, then the focused view and the views around it, innermost first; an unhandled
    // Tab moves the focus along the key-view loop. True when something handled the key.
    bool keyDown(const KeyPress& press);
    // See GraphCore::moveFocus.
    void moveFocus(bool forward);
    // Offers the key to the focused view's own key equivalents; true when it took it.
    bool performKeyEquivalent(const KeyPress& press);
    // The modifier keys held changed: the focused view hears it.
    void flagsChanged(uint64_t modifiers);
    // Committed text for the focused view; true when it took it.
    bool insertText(const std::string& text);
    // An action message for the focused view and the views around it, innermost first; true when one
    // took it.
    bool performAction(std::string_view action);

private:
    Node* pressedNode() const;
    bool performShortcut(Node& node, const KeyPress& press);
    bool performShortcutAction(Node& node);
    void updateHover(std::vector<Node*> nowHovered);

    GraphCore& core_;
    std::weak_ptr<NodeHandle> pressed_;
    PointerEvent pressStart_;
    std::vector<std::weak_ptr<NodeHandle>> hovered_;
};

}  // namespace ombrix::ui::detail
