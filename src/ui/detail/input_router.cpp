/*
 * Routes the window's pointer, key, text and action events to the nodes of one graph through each
 * node's element hooks. The pressed view is held only as a weak handle in pressed_, so a node
 * freed or retired mid-gesture quietly loses its drags and release. pressedNode is the only place
 * that handle is read back. Hover state is a list of weak handles, ordered outer to inner, that
 * updateHover rebuilds from each move. Keys go through marked text, key equivalents, shortcuts,
 * the focus chain and then Tab, stopping at the first taker.
 */
#include "ui/detail/input_router.h"

#include <algorithm>

#include "platform/application.h"
#include "ui/detail/graph_core.h"
#include "ui/detail/node.h"

namespace ombrix::ui::detail {

// A press still held when the router goes away is cancelled, so its view is not left looking
// pressed.
InputRouter::~InputRouter() {
    if (Node* node = pressedNode()) {
        node->element->pressCancelled(*node);
    }
}

// The root element walks the tree itself; the result is null when nothing lies under the point.
Node* InputRouter::hitTest(Point point) {
    Node& root = core_.root();
    return root.element->hitTest(root, point);
}

Node* InputRouter::pressedNode() const {
    auto handle = pressed_.lock();
    // A handle whose node is gone, cleared or retired counts as no press at all.
    return handle && handle->node != nullptr && !handle->node->retired ? handle->node : nullptr;
}

void InputRouter::pointerDown(const PointerEvent& event) {
    // A press that never saw its release (the release went elsewhere) ends before a new one starts.
    if (Node* previous = pressedNode()) {
        previous->element->pressCancelled(*previous);
    }
    pressed_.reset();
    // Iterates a copy, so the loop is unaffected if a callback replaces hovered_.
    const std::vector<std::weak_ptr<NodeHandle>> hovered = hovered_;
    for (const auto& weak : hovered) {
        auto handle = weak.lock();
        if (handle && handle->node != nullptr && !handle->node->retired) {
            handle->node->element->hoveredPointerDown(*handle->node);
        }
    }
    Node* hit = hitTest(event.location);
    // A press on a view that can hold the focus gives it the focus, as a click into a field does.
    for (Node* node = hit; node != nullptr; node = node->parent) {
        if (node->element->isFocusable(*node)) {
            core_.setFocus(node);
            break;
        }
    }
    // The innermost view that handles the press wins, and the views outside it never see it.
    for (Node* node = hit; node != nullptr; node = node->parent) {
        if (!node->element->handlesPress(*node, event)) {
            continue;
        }
        // pressed_ was already reset, so a disabled control also keeps enclosing handlers from the
        // press.
        if (!node->environment->isEnabled) {
            // A disabled control takes the press and does nothing with it.
            return;
        }
        pressed_ = node->handle;
        // The start event is kept so that pointerUp can replay this press on an enclosing view.
        pressStart_ = event;
        node->element->pressBegan(*node, event);
        return;
    }
}

void InputRouter::pointerDragged(const PointerEvent& event) {
    if (Node* node = pressedNode()) {
        node->element->pressMoved(*node, event);
    }
}

void InputRouter::pointerUp(const PointerEvent& event) {
    Node* node = pressedNode();
    // Cleared before any callback runs, so whatever those callbacks trigger sees no press in
    // progress.
    pressed_.reset();
    if (node == nullptr) {
        return;
    }
    std::weak_ptr<NodeHandle> clicked;
    // The nearest enclosing view that handles the original press gets a replayed click. If that
    // view is disabled, the search still stops there and no click is sent. For example, a drag
    // source inside a button whose drag never began makes the button see pressBegan and then
    // pressEnded.
    if (node->element->passesClickOn(*node)) {
        for (Node* outer = node->parent; outer != nullptr; outer = outer->parent) {
            if (outer->element->handlesPress(*outer, pressStart_)) {
                if (outer->environment->isEnabled) {
                    clicked = outer->handle;
                }
                break;
            }
        }
    }
    node->element->pressEnded(*node, event);
    // Checked again after pressEnded, because the outer node may have been retired by then.
    auto handle = clicked.lock();
    if (handle && handle->node != nullptr && !handle->node->retired) {
        // The replay pairs the original press-start event with this release.
        handle->node->element->pressBegan(*handle->node, pressStart_);
        handle->node->element->pressEnded(*handle->node, event);
    }
}

void InputRouter::pointerMoved(const PointerEvent& event) {
    std::vector<Node*> path;
    // Collected from the hit upward, so the path is innermost first until it is reversed.
    for (Node* node = hitTest(event.location); node != nullptr; node = node->parent) {
        if (node->element->handlesHover()) {
            path.push_back(node);
        }
    }
    // Outer views first, as the pointer reaches them first.
    std::reverse(path.begin(), path.end());
    updateHover(std::move(path));
    const std::vector<std::weak_ptr<NodeHandle>> hovered = hovered_;
    for (const auto& weak : hovered) {
        auto handle = weak.lock();
        if (handle && handle->node != nullptr && !handle->node->retired) {
            handle->node->element->hoverMoved(*handle->node, event);
        }
    }
}

bool InputRouter::keyDown(const KeyPress& press) {
    // While text is marked the input method sees the key first: Escape cancels the composition rather
    // than pressing the cancel button.
    if (Node* focused = core_.focusedNode();
        focused != nullptr && focused->element->hasMarkedText(*focused) &&
        focused->element->keyPressed(*focused, press) == KeyPressResult::handled) {
        return true;
    }
    // Key equivalents come before the key reaches any view, as performKeyEquivalent precedes keyDown: the
    // focused view's own first, then the controls' shortcuts.
    if (performKeyEquivalent(press) || performShortcut(core_.root(), press)) {
        return true;
    }
    // Walks the focus chain innermost first; this is skipped when nothing has the focus.
    for (Node* node = core_.focusedNode(); node != nullptr; node = node->parent) {
        if (node->element->keyPressed(*node, press) == KeyPressResult::handled) {
            return true;
        }
    }
    // Tab counts only with no Command, Control or Option held; Shift reverses the direction, so
    // Shift-Tab calls moveFocus(false).
    const uint64_t others = ModifierFlag::command | ModifierFlag::control | ModifierFlag::option;
    if (press.keyCode == KeyCode::tab && (press.modifiers & others) == 0) {
        moveFocus((press.modifiers & ModifierFlag::shift) == 0);
        return true;
    }
    return false;
}

bool InputRouter::performShortcut(Node& node, const KeyPress& press) {
    // Whole subtrees with no shortcuts inside, not yet placed, or not taking input are skipped.
    // The search is depth first in child order.
    if (!node.shortcutsInside || !node.isPlaced() || !node.element->takesInput()) {
        return false;
    }
    if (const KeyboardShortcut* shortcut = node.element->keyboardShortcut();
        shortcut != nullptr && shortcut->matches(press) && performShortcutAction(node)) {
        return true;
    }
    for (auto& child : node.children) {
        if (performShortcut(*child, press)) {
            return true;
        }
    }
    return false;
}

bool InputRouter::performShortcutAction(Node& node) {
    // The node itself acts first, then its placed descendants depth first; the first that acts
    // ends the search.
    if (node.element->performShortcutAction(node)) {
        return true;
    }
    for (auto& child : node.children) {
        if (child->isPlaced() && performShortcutAction(*child)) {
            return true;
        }
    }
    return false;
}

void InputRouter::moveFocus(bool forward) {
    core_.moveFocus(forward);
}

bool InputRouter::performKeyEquivalent(const KeyPress& press) {
    Node* focused = core_.focusedNode();
    return focused != nullptr && focused->element->performKeyEquivalent(*focused, press);
}

void InputRouter::flagsChanged(uint64_t modifiers) {
    if (Node* focused = core_.focusedNode()) {
        focused->element->flagsChanged(*focused, modifiers);
    }
}

bool InputRouter::insertText(const std::string& text) {
    Node* focused = core_.focusedNode();
    return focused != nullptr && focused->element->insertText(*focused, text);
}

bool InputRouter::performAction(std::string_view action) {
    for (Node* node = core_.focusedNode(); node != nullptr; node = node->parent) {
        if (node->element->performAction(*node, action)) {
            return true;
        }
    }
    return false;
}

void InputRouter::pointerExited() {
    // An empty path makes every hovered node hear that the pointer left it.
    updateHover({});
}

void InputRouter::updateHover(std::vector<Node*> nowHovered) {
    // std::move leaves hovered_ valid but unspecified, so it is cleared before being refilled.
    std::vector<std::weak_ptr<NodeHandle>> previous = std::move(hovered_);
    hovered_.clear();
    auto contains = [](const std::vector<Node*>& nodes, const Node* node) {
        return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
    };
    std::vector<Node*> before;
    for (const auto& weak : previous) {
        auto handle = weak.lock();
        if (handle && handle->node != nullptr && !handle->node->retired) {
            before.push_back(handle->node);
        }
    }
    // Leaving comes before entering, innermost first.
    for (auto it = before.rbegin(); it != before.rend(); ++it) {
        if (!contains(nowHovered, *it)) {
            (*it)->element->hoverChanged(**it, false);
        }
    }
    // Views are entered outer first, and hovered_ keeps every node hovered now, including those
    // that stayed.
    for (Node* node : nowHovered) {
        hovered_.push_back(node->handle);
        if (!contains(before, node)) {
            node->element->hoverChanged(*node, true);
        }
    }
}

}  // namespace ombrix::ui::detail
