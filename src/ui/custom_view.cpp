/*
 * Connects a CustomView, through a weak handle, to the graph node it is hosted in, and gives it
 * drawing, layout, focus, coordinate and tracking services from that node. Each method locks the
 * handle and treats a vanished handle, a null node or a retired node as not hosted, answering with
 * nothing, false or nullopt. attach stores the handle; detach drops it and resets tracking state.
 * Pointer moves are turned into view coordinates, flipped or not, and matched against the tracking
 * areas to give entered, exited and moved calls.
 */
#include "ui/custom_view.h"

#include <algorithm>

#include "ui/detail/graph_core.h"
#include "ui/detail/node.h"
#include "ui/detail/scroll_element.h"
#include "ui/platform_environment.h"

namespace ombrix::ui {

bool CustomView::hitTest(Point point) const {
    return bounds().contains(point);
}

// Marks the node's paint dirty and asks the graph core for a layout pass, which carries the
// repaint.
void CustomView::setNeedsDisplay() {
    auto handle = node_.lock();
    if (!handle || handle->node == nullptr || handle->node->retired) {
        return;
    }
    handle->node->paintDirty = true;
    handle->node->core.requestLayout();
}

// Only flushes work already pending in the core; nothing is marked dirty here.
void CustomView::displayIfNeeded() {
    auto handle = node_.lock();
    if (!handle || handle->node == nullptr || handle->node->retired) {
        return;
    }
    handle->node->core.flushIfNeeded();
}

void CustomView::invalidateIntrinsicContentSize() {
    auto handle = node_.lock();
    if (!handle || handle->node == nullptr || handle->node->retired) {
        return;
    }
    // Layout is invalidated first, and setNeedsDisplay then asks for the pass that measures again
    // and repaints.
    handle->node->core.invalidateLayout(*handle->node);
    setNeedsDisplay();
}

const render::TextMeasurer* CustomView::textMeasurer() const {
    auto handle = node_.lock();
    if (!handle || handle->node == nullptr || handle->node->retired) {
        return nullptr;
    }
    return &handle->node->core.measurer();
}

void CustomView::addTrackingArea(TrackingArea area) {
    // areas_ and inside_ grow together, so index i of each describes the same area, and a new area
    // starts as outside.
    areas_.push_back(area);
    inside_.push_back(false);
}

void CustomView::removeAllTrackingAreas() {
    areas_.clear();
    inside_.clear();
}

bool CustomView::isHosted() const {
    auto handle = node_.lock();
    return handle && handle->node != nullptr && !handle->node->retired;
}

std::shared_ptr<Window> CustomView::window() const {
    auto handle = node_.lock();
    // The window comes from the hostWindowKey environment value, which is held weakly, so a window
    // that has gone yields null.
    if (!handle || handle->node == nullptr || handle->node->retired || !handle->node->environment) {
        return nullptr;
    }
    return (*handle->node->environment)[hostWindowKey].lock();
}

std::optional<Rect> CustomView::frameInGraph() const {
    auto handle = node_.lock();
    // A node that layout has not yet placed has no frame to report, so this gives nullopt until it
    // is placed.
    if (!handle || handle->node == nullptr || handle->node->retired || !handle->node->isPlaced()) {
        return std::nullopt;
    }
    return handle->node->frame;
}

std::optional<Point> CustomView::convertToScreen(Point point) const {
    const std::shared_ptr<Window> host = window();
    const std::optional<Rect> frame = frameInGraph();
    if (!host || !frame) {
        return std::nullopt;
    }
    // View to graph (y down from the content's top), then to the window's Cocoa frame (y up).
    const double graphY = frame->minY() + (isFlipped() ? point.y : frame->height() - point.y);
    const Rect windowFrame = host->frame();
    return Point{windowFrame.minX() + frame->minX() + point.x, windowFrame.maxY() - graphY};
}

namespace {

// A rectangle of the graph (y down from the top) in the window's points (y up from the bottom).
Rect graphToWindow(const Rect& rect, const Window& window) {
    return flippedRect(rect, window.frame().height());
}

// The common part of two rectangles; an empty one where they do not meet.
Rect intersection(const Rect& a, const Rect& b) {
    // (0,0,100,100) and (50,80,100,100) give (50,80,50,20); for disjoint rectangles the width or
    // height is clamped to 0 rather than going negative.
    const double minX = std::max(a.minX(), b.minX());
    const double minY = std::max(a.minY(), b.minY());
    return Rect(minX, minY, std::max(0.0, std::min(a.maxX(), b.maxX()) - minX),
                std::max(0.0, std::min(a.maxY(), b.maxY()) - minY));
}

}  // namespace

std::optional<Rect> CustomView::frameInWindow() const {
    const std::shared_ptr<Window> host = window();
    const std::optional<Rect> frame = frameInGraph();
    if (!host || !frame) {
        return std::nullopt;
    }
    return graphToWindow(*frame, *host);
}

std::optional<Rect> CustomView::visibleRectInWindow() const {
    const std::shared_ptr<Window> host = window();
    auto handle = node_.lock();
    if (!host || !handle || handle->node == nullptr || handle->node->retired) {
        return std::nullopt;
    }
    // The window's content area in window points, at the origin; with no enclosing scroll view
    // that has been placed, all of it counts as visible.
    const Rect content(Point{}, host->frame().size);
    const detail::Node* scroll = detail::enclosingScroll(*handle->node);
    if (scroll == nullptr || !scroll->isPlaced()) {
        return content;
    }
    return intersection(content, graphToWindow(scroll->frame, *host));
}

bool CustomView::scrollFrameToMiddle() {
    const std::optional<Rect> frame = frameInGraph();
    auto handle = node_.lock();
    if (!frame || !window() || !handle) {
        return false;
    }
    const detail::Node* scroll = detail::enclosingScroll(*handle->node);
    // False when no scroll view encloses the view; otherwise whatever scrollToMiddle reports.
    return scroll != nullptr && detail::scrollToMiddle(const_cast<detail::Node&>(*scroll), *frame);
}

bool CustomView::isFirstResponder() const {
    auto handle = node_.lock();
    return handle && handle->node != nullptr && !handle->node->retired &&
           handle->node->core.focusedNode() == handle->node;
}

bool CustomView::makeFirstResponder() {
    auto handle = node_.lock();
    // Refused unless the view is hosted and acceptsFirstResponder allows it; on success the core's
    // focus moves to this node.
    if (!handle || handle->node == nullptr || handle->node->retired || !acceptsFirstResponder()) {
        return false;
    }
    handle->node->core.setFocus(handle->node);
    return true;
}

void CustomView::releaseFirstResponder() {
    if (isFirstResponder()) {
        // isFirstResponder has just found the handle alive and the node present.
        node_.lock()->node->core.setFocus(nullptr);
    }
}

void CustomView::selectNextKeyView() {
    if (auto handle = node_.lock(); handle && handle->node != nullptr && !handle->node->retired) {
        // true moves the focus forward and false moves it back.
        handle->node->core.moveFocus(true);
    }
}

void CustomView::selectPreviousKeyView() {
    if (auto handle = node_.lock(); handle && handle->node != nullptr && !handle->node->retired) {
        handle->node->core.moveFocus(false);
    }
}

void CustomView::postAccessibilityValueChanged() {
    // Each call adds to the count of notices.
    ++valueChangedNotices_;
    // The tree goes out after the next update; asking for one is enough.
    setNeedsDisplay();
}

void CustomView::attach(std::weak_ptr<detail::NodeHandle> node) {
    node_ = std::move(node);
}

void CustomView::detach() {
    node_.reset();
    // Every area is reset to outside, so once the view is attached again the first pointer move
    // inside an area reports entered again.
    inside_.assign(areas_.size(), false);
}

Point CustomView::convertFromGraph(Point point, const Rect& frame) const {
    // The frame is in graph coordinates; subtracting its origin makes the point relative to the
    // view's top-left corner.
    const double x = point.x - frame.minX();
    const double y = point.y - frame.minY();
    // The graph counts down from the top; an unflipped view counts up from its bottom.
    return Point{x, isFlipped() ? y : frame.height() - y};
}

MouseEvent CustomView::mouseEvent(const PointerEvent& event, const Rect& frame) const {
    return MouseEvent{convertFromGraph(event.location, frame), event.screenLocation, event.modifiers,
                      event.clickCount, event.isFirstMouse};
}

void CustomView::pointerMoved(const std::optional<PointerEvent>& event, const Rect& frame) {
    // Brings inside_ to the length of areas_ before the walk, with any new slots starting as
    // outside.
    inside_.resize(areas_.size(), false);
    const std::optional<MouseEvent> mouse =
        event ? std::optional<MouseEvent>(mouseEvent(*event, frame)) : std::nullopt;
    // Areas may change inside the calls below: walk a copy.
    const std::vector<TrackingArea> areas = areas_;
    // The bound on inside_ covers a handler that clears the areas during the loop, which shrinks
    // inside_ below the copy's size.
    for (std::size_t i = 0; i < areas.size() && i < inside_.size(); ++i) {
        // An area marked inVisibleRect follows the current bounds rather than its stored rect.
        const Rect rect = areas[i].inVisibleRect ? bounds() : areas[i].rect;
        // With no event every area counts as outside, so each area that was inside gets
        // mouseExited with a default MouseEvent.
        const bool now = mouse && rect.contains(mouse->location);
        const MouseEvent at = mouse.value_or(MouseEvent{});
        if (now != inside_[i]) {
            inside_[i] = now;
            if (now) {
                mouseEntered(at);
            } else {
                mouseExited(at);
            }
        } else if (now && areas[i].reportsMoves) {
            mouseMoved(at);
        }
    }
}

}  // namespace ombrix::ui
