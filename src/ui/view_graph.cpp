/*
 * Forwards each public call of the view graph to one of three owned parts: a core that holds the
 * nodes, state, layout, picture and accessibility tree, an input router for pointer and keyboard
 * events, and a drop router for file drags. Both routers are built on a reference to the core.
 * Because core_ is declared first, it is constructed before them and destroyed after them. Queries
 * that hand out views wrap a node's handle in a ViewNode and never expose the node itself.
 * Scroll-wheel events go through a free function over the core instead of a stored router.
 */
#include "ui/view_graph.h"

#include <functional>

#include "render/qt_text_measurer.h"
#include "ui/detail/drop_router.h"
#include "ui/detail/graph_core.h"
#include "ui/detail/input_router.h"
#include "ui/detail/node.h"
#include "ui/detail/scroll_wheel_router.h"

namespace ombrix::ui {

// The given measurer is dereferenced, or the shared Qt measurer is used when none is given, so the
// core always receives one. The routers take *core_ and so depend on core_ being initialised
// before them, which the member order ensures.
ViewGraph::ViewGraph(View root, Options options)
    : core_(std::make_unique<detail::GraphCore>(
          std::move(root), options.size, options.scale,
          options.measurer != nullptr ? *options.measurer : render::QtTextMeasurer::shared(), options.symbols,
          std::move(options.environment))),
      input_(std::make_unique<detail::InputRouter>(*core_)),
      drops_(std::make_unique<detail::DropRouter>(*core_)) {}

ViewGraph::~ViewGraph() = default;

void ViewGraph::setRoot(View root) {
    core_->setRoot(std::move(root));
}

void ViewGraph::setSize(Size size) {
    core_->setSize(size);
}

void ViewGraph::setEnvironment(EnvironmentValues environment) {
    core_->setEnvironment(std::move(environment));
}

// Flushes only when the core reports pending work, so repeated calls with nothing marked never
// reach flush.
void ViewGraph::update() {
    if (core_->needsFlush()) {
        core_->flush();
    }
}

bool ViewGraph::needsUpdate() const {
    return core_->needsFlush();
}

Image ViewGraph::image() {
    return core_->image();
}

AccessibilityNode ViewGraph::accessibilityTree() {
    return core_->accessibilityTree();
}

ViewNode ViewGraph::root() const {
    return ViewNode(core_->root().handle);
}

// Depth-first search over live children only, not departing ones, comparing each node's address
// with the element's source. The check at the top stops further descent once a match is found. A
// source that matches no node in this graph yields nullopt. std::function is needed because the
// lambda calls itself.
std::optional<ViewNode> ViewGraph::nodeFor(const AccessibilityNode& element) const {
    std::optional<ViewNode> found;
    std::function<void(const detail::Node&)> search = [&](const detail::Node& node) {
        if (found) {
            return;
        }
        if (&node == element.source) {
            found = ViewNode(node.handle);
            return;
        }
        for (const auto& child : node.children) {
            search(*child);
        }
    };
    search(core_->root());
    return found;
}

void ViewGraph::scroll(const ViewNode& scrollView, Point offset) {
    // A default ViewNode, or one whose node has been removed, is silently ignored.
    if (scrollView.handle_ && scrollView.handle_->node != nullptr) {
        core_->scroll(*scrollView.handle_->node, offset);
    }
}

std::optional<ViewNode> ViewGraph::hitTest(Point point) {
    detail::Node* node = input_->hitTest(point);
    return node != nullptr ? std::optional<ViewNode>(ViewNode(node->handle)) : std::nullopt;
}

void ViewGraph::pointerDown(const PointerEvent& event) {
    input_->pointerDown(event);
}

void ViewGraph::pointerDragged(const PointerEvent& event) {
    input_->pointerDragged(event);
}

void ViewGraph::pointerUp(const PointerEvent& event) {
    input_->pointerUp(event);
}

void ViewGraph::pointerMoved(const PointerEvent& event) {
    input_->pointerMoved(event);
}

void ViewGraph::pointerExited() {
    input_->pointerExited();
}

bool ViewGraph::scrollWheel(const ScrollWheelEvent& event) {
    return detail::routeScrollWheel(*core_, event);
}

bool ViewGraph::fileDragMoved(const FileDrag& drag) {
    return drops_->moved(drag);
}

void ViewGraph::fileDragExited() {
    drops_->exited();
}

bool ViewGraph::filesDropped(const FileDrag& drag) {
    return drops_->dropped(drag);
}

bool ViewGraph::keyDown(const KeyPress& press) {
    return input_->keyDown(press);
}

bool ViewGraph::performKeyEquivalent(const KeyPress& press) {
    return input_->performKeyEquivalent(press);
}

void ViewGraph::flagsChanged(uint64_t modifiers) {
    input_->flagsChanged(modifiers);
}

bool ViewGraph::insertText(const std::string& text) {
    return input_->insertText(text);
}

bool ViewGraph::performAction(std::string_view action) {
    return input_->performAction(action);
}

std::optional<ViewNode> ViewGraph::focusedView() const {
    detail::Node* node = core_->focusedNode();
    return node != nullptr ? std::optional<ViewNode>(ViewNode(node->handle)) : std::nullopt;
}

void ViewGraph::moveFocus(bool forward) {
    input_->moveFocus(forward);
}

void ViewGraph::setShowsFocusRing(bool shows) {
    core_->setShowsFocusRing(shows);
}

// The tree is built afresh on each call, so the path is resolved against the tree as it is now.
// The action counts as taken only if it exists, has a perform callback, and that callback returns
// true.
bool ViewGraph::performAccessibilityAction(const std::vector<std::size_t>& path, std::string_view action) {
    const AccessibilityNode tree = core_->accessibilityTree();
    const AccessibilityNode* element = tree.at(path);
    const AccessibilityAction* found = element != nullptr ? element->action(action) : nullptr;
    return found != nullptr && found->perform && found->perform();
}

bool ViewGraph::moveAccessibilityFocus(const std::vector<std::size_t>& path) {
    const AccessibilityNode tree = core_->accessibilityTree();
    const AccessibilityNode* element = tree.at(path);
    // Qualified with ui:: so the call reaches the free function rather than this member of the
    // same name.
    return element != nullptr && ui::moveAccessibilityFocus(tree, element);
}

void ViewGraph::setDidUpdate(std::function<void()> action) {
    core_->setDidFlush(std::move(action));
}

Size ViewGraph::size() const {
    return core_->size();
}

// The core's flush count is reported as updates. canvasBytes is read from core_->canvasBytes()
// rather than from the statistics record.
ViewGraph::Statistics ViewGraph::statistics() const {
    const detail::GraphStatistics& statistics = core_->statistics();
    return Statistics{statistics.bodiesRun, statistics.primitivesDrawn, statistics.flushes,
                      statistics.layouts, core_->canvasBytes()};
}

}  // namespace ombrix::ui
