/*
 * Wraps content in a modifier element that turns primary-button presses into calls to the given
 * tracking handlers. Began, moved and ended events are passed on as the pointer's position
 * relative to the node's top-left, together with the node's frame size. A cancellation calls its
 * handler with no arguments, and handlers left empty are skipped.
 */
#include "ui/detail/tracking_element.h"

#include "ui/detail/modifier_element.h"
#include "ui/detail/node.h"

namespace ombrix::ui::detail {

namespace {

class TrackingElement final : public ModifierElement {
public:
    TrackingElement(View content, TrackingHandlers handlers)
        : ModifierElement(std::move(content)), handlers_(std::move(handlers)) {}

    std::string name() const override { return "Tracking"; }
    bool drawsSameAs(const Element&) const override { return true; }
    // A control is hit anywhere in its frame, as its track is.
    bool contentContains(const Node& node, Point point) const override { return node.frame.contains(point); }
    bool handlesPress(const Node&, const PointerEvent& event) const override {
        return event.button == PointerButton::primary;
    }
    void pressBegan(Node& node, const PointerEvent& event) const override {
        call(handlers_.began, node, event);
    }
    void pressMoved(Node& node, const PointerEvent& event) const override {
        call(handlers_.moved, node, event);
    }
    void pressEnded(Node& node, const PointerEvent& event) const override {
        call(handlers_.ended, node, event);
    }
    void pressCancelled(Node&) const override {
        if (handlers_.cancelled) {
            handlers_.cancelled();
        }
    }

private:
    // Example: a node framed at (100, 40) with size 200 by 20 and a pointer at (150, 50) gives the
    // handler (50, 10) and 200 by 20.
    static void call(const std::function<void(Point, Size)>& handler, const Node& node,
                     const PointerEvent& event) {
        if (handler) {
            handler(Point{event.location.x - node.frame.minX(), event.location.y - node.frame.minY()},
                    node.frame.size);
        }
    }

    TrackingHandlers handlers_;
};

}  // namespace

ElementPointer makeTracking(View content, TrackingHandlers handlers) {
    return std::make_shared<const TrackingElement>(std::move(content), std::move(handlers));
}

}  // namespace ombrix::ui::detail
