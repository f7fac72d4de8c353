#include "ui/detail/input_router.h"

#include <algorithm>

#include "ui/detail/graph_core.h"
#include "ui/detail/node.h"

namespace ombrix::ui::detail {

InputRouter::~InputRouter() {
    if (Node* node = pressedNode()) {
        node->element->pressCancelled(*node);
    }
}

Node* InputRouter::hitTest(Point point) {
    Node& root = core_.root();
    return root.element->hitTest(root, point);
}

Node* InputRouter::pressedNode() const {
    auto handle = pressed_.lock();
    return handle && handle->node != nullptr && !handle->node->retired ? handle->node : nullptr;
}

void InputRouter::pointerDown(const PointerEvent& event) {
    // A press that never saw its release (the release went elsewhere) ends before a new one starts.
    if (Node* previous = pressedNode()) {
        previous->element->pressCancelled(*previous);
    }
    pressed_.reset();
    for (Node* node = hitTest(event.location); node != nullptr; node = node->parent) {
        if (!node->element->handlesPress(*node, event)) {
            continue;
        }
        if (!node->environment->isEnabled) {
            // A disabled control takes the press and does nothing with it.
            return;
        }
        pressed_ = node->handle;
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
    pressed_.reset();
    if (node != nullptr) {
        node->element->pressEnded(*node, event);
    }
}

void InputRouter::pointerMoved(const PointerEvent& event) {
    std::vector<Node*> path;
    for (Node* node = hitTest(event.location); node != nullptr; node = node->parent) {
        if (node->element->handlesHover()) {
            path.push_back(node);
        }
    }
    // Outer views first, as the pointer reaches them first.
    std::reverse(path.begin(), path.end());
    updateHover(std::move(path));
}

void InputRouter::pointerExited() {
    updateHover({});
}

void InputRouter::updateHover(std::vector<Node*> nowHovered) {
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
    for (Node* node : nowHovered) {
        hovered_.push_back(node->handle);
        if (!contains(before, node)) {
            node->element->hoverChanged(*node, true);
        }
    }
}

}  // namespace ombrix::ui::detail
