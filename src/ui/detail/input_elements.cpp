// Taps, hover, drags, content shapes, hit testing switched off, hidden views and the presses of
// controls: modifiers that take the pointer and draw nothing of their own.
#include <cmath>

#include "ui/detail/accessibility_merge.h"
#include "ui/detail/draw_context.h"
#include "ui/detail/elements.h"
#include "ui/detail/modifier_element.h"
#include "ui/detail/node.h"
#include "ui/detail/path_containment.h"

namespace ombrix::ui::detail {

namespace {

// drawsSameAs answers true against any element, so handing in new handlers alone does not count as
// a change in drawing.
class InputModifierElement : public ModifierElement {
public:
    using ModifierElement::ModifierElement;
    bool drawsSameAs(const Element&) const override { return true; }
};

// Tap, drag and press elements take only the primary button.
bool primary(const PointerEvent& event) {
    return event.button == PointerButton::primary;
}

class TapGestureElement final : public InputModifierElement {
public:
    // A count below 1 becomes 1, which also keeps the modulo in pressEnded from dividing by zero.
    TapGestureElement(View content, int count, std::function<void()> action)
        : InputModifierElement(std::move(content)), count_(std::max(1, count)), action_(std::move(action)) {}
    // A located tap always fires on single clicks.
    TapGestureElement(View content, CoordinateSpace space, std::function<void(Point)> action)
        : InputModifierElement(std::move(content)),
          count_(1),
          space_(std::move(space)),
          locatedAction_(std::move(action)) {}

    std::string name() const override { return "TapGesture"; }
    bool handlesPress(const Node&, const PointerEvent& event) const override { return primary(event); }
    // A tap is a release inside the view; a double tap the release of the second click.
    void pressEnded(Node& node, const PointerEvent& event) const override {
        // With count 2, click counts 2 and 4 fire, while 1 and 3 do not ((3−2)%2 = 1). With count
        // 1, every click fires. A release outside the frame never fires.
        if (!node.frame.contains(event.location) || event.clickCount < count_ ||
            (event.clickCount - count_) % count_ != 0) {
            return;
        }
        // Each constructor sets only one of the two actions, so a single click runs one of them.
        if (action_) {
            action_();
        }
        if (locatedAction_) {
            // From the graph's points into the tap's space: the node's frame there against its frame here.
            const Rect inSpace = frameInSpace(node, space_);
            // For example, a frame at minX 100 in the graph and 20 in the space, with the pointer
            // at x 130, gives a located x of 50.
            locatedAction_(Point{event.location.x - node.frame.minX() + inSpace.minX(),
                                 event.location.y - node.frame.minY() + inSpace.minY()});
        }
    }
    void describe(const Node&, PropertyList& out) const override { out.add("count", std::to_string(count_)); }

private:
    int count_;
    CoordinateSpace space_ = CoordinateSpace::local();
    std::function<void()> action_;
    std::function<void(Point)> locatedAction_;
};

class HoverElement final : public InputModifierElement {
public:
    HoverElement(View content, std::function<void(bool)> action)
        : InputModifierElement(std::move(content)), action_(std::move(action)) {}

    std::string name() const override { return "Hover"; }
    // The pointer is over the view anywhere in its frame, drawn or not.
    bool contentContains(const Node& node, Point point) const override { return node.frame.contains(point); }
    bool handlesHover() const override { return true; }
    // The bool is forwarded unchanged: true on entering, false on leaving.
    void hoverChanged(Node&, bool isHovering) const override {
        if (action_) {
            action_(isHovering);
        }
    }

private:
    std::function<void(bool)> action_;
};

// start is the event at press time; started turns true once the pointer has moved the gesture's
// minimum distance.
struct DragState final : ElementState {
    PointerEvent start;
    bool started = false;
};

class DragGestureElement final : public InputModifierElement {
public:
    DragGestureElement(View content, DragGesture gesture)
        : InputModifierElement(std::move(content)), gesture_(std::move(gesture)) {}

    std::string name() const override { return "DragGesture"; }
    bool handlesPress(const Node&, const PointerEvent& event) const override { return primary(event); }
    void pressBegan(Node& node, const PointerEvent& event) const override {
        // Cleared as a whole first, so a drag left over from an earlier press never carries over.
        node.stateAs<DragState>() = DragState{};
        node.stateAs<DragState>().start = event;
    }
    void pressMoved(Node& node, const PointerEvent& event) const override {
        DragState& state = node.stateAs<DragState>();
        if (!state.started) {
            // With a minimum distance of 10, a move by (6,8) measures exactly 10, which is not
            // below 10, so the drag starts. Until it starts, onChanged is not called.
            const double distance = std::hypot(event.location.x - state.start.location.x,
                                               event.location.y - state.start.location.y);
            if (distance < gesture_.minimumDistance) {
                return;
            }
            state.started = true;
        }
        if (gesture_.onChanged) {
            gesture_.onChanged(value(node, state, event));
        }
    }
    void pressEnded(Node& node, const PointerEvent& event) const override {
        DragState& state = node.stateAs<DragState>();
        // started is cleared before onEnded runs. A press that never moved far enough ends without
        // onEnded.
        const bool started = state.started;
        state.started = false;
        if (started && gesture_.onEnded) {
            gesture_.onEnded(value(node, state, event));
        }
    }
    // A cancelled press resets the drag without calling onEnded.
    void pressCancelled(Node& node) const override { node.stateAs<DragState>().started = false; }
    // A click passes to the content only while no drag is under way.
    bool passesClickOn(Node& node) const override { return !node.stateAs<DragState>().started; }
    void describe(const Node&, PropertyList& out) const override {
        out.add("minimumDistance", std::to_string(gesture_.minimumDistance));
    }

private:
    // Only the locations are shifted into the gesture's space; translation stays a difference in
    // graph points. For example, minX 100 in the graph and 40 in the space gives dx 60, so a press
    // at x 110 becomes startLocation.x 50.
    DragValue value(const Node& node, const DragState& state, const PointerEvent& event) const {
        // From the graph's points into the drag's space: the node's frame there against its frame here.
        const Rect inSpace = frameInSpace(node, gesture_.coordinateSpace);
        const double dx = node.frame.minX() - inSpace.minX();
        const double dy = node.frame.minY() - inSpace.minY();
        DragValue value;
        value.startLocation = Point{state.start.location.x - dx, state.start.location.y - dy};
        value.location = Point{event.location.x - dx, event.location.y - dy};
        value.translation =
            Size{event.location.x - state.start.location.x, event.location.y - state.start.location.y};
        value.startScreenLocation = state.start.screenLocation;
        value.screenLocation = event.screenLocation;
        value.modifiers = event.modifiers;
        return value;
    }

    DragGesture gesture_;
};

class ContentShapeElement final : public InputModifierElement {
public:
    ContentShapeElement(View content, Shape shape)
        : InputModifierElement(std::move(content)), shape_(std::move(shape)) {}

    std::string name() const override { return "ContentShape"; }
    // The view is hit inside its shape, and only there, wherever its content draws.
    Node* hitTest(Node& node, Point point) const override {
        // Outside the frame or outside the shape, nothing in the subtree is hit. Inside the shape,
        // a hit descendant wins, and otherwise the node itself is hit.
        if (!node.isPlaced() || !node.frame.contains(point) ||
            !pathContains(shape_.path(node.frame), point)) {
            return nullptr;
        }
        Node* hit = Element::hitTest(node, point);
        return hit != nullptr ? hit : &node;
    }
    void describe(const Node&, PropertyList& out) const override {
        out.add("shape", std::string(shape_.name()));
    }

private:
    Shape shape_;
};

class HitTestingElement final : public InputModifierElement {
public:
    HitTestingElement(View content, bool allows)
        : InputModifierElement(std::move(content)), allows_(allows) {}

    std::string name() const override { return "AllowsHitTesting"; }
    Node* hitTest(Node& node, Point point) const override {
        // With hit testing off, nothing in the subtree can be hit; with it on, the default test
        // runs.
        return allows_ ? Element::hitTest(node, point) : nullptr;
    }
    void describe(const Node&, PropertyList& out) const override {
        out.add("allowsHitTesting", allows_ ? "true" : "false");
    }

private:
    bool allows_;
};

// Keeps its place in the layout and shows nothing: no picture, no hits, no accessibility.
class HiddenElement final : public InputModifierElement {
public:
    using InputModifierElement::InputModifierElement;
    std::string name() const override { return "Hidden"; }
    void draw(const Node&, DrawContext&) const override {}
    Node* hitTest(Node&, Point) const override { return nullptr; }
    // Without input, collectFocusable skips the whole subtree, so hidden views are never Tab
    // stops.
    bool takesInput() const override { return false; }
    void accessibility(const Node&, std::vector<AccessibilityNode>&) const override {}
};

struct PressState final : ElementState {
    // Tracks whether the press currently counts as inside, so onPressingChanged reports only real
    // changes.
    bool inside = false;
};

class PressableElement final : public InputModifierElement {
public:
    PressableElement(View content, PressHandlers handlers)
        : InputModifierElement(std::move(content)), handlers_(std::move(handlers)) {}

    std::string name() const override { return "Pressable"; }
    // A control is hit anywhere in its frame, as its bezel is.
    bool contentContains(const Node& node, Point point) const override { return node.frame.contains(point); }
    bool handlesPress(const Node&, const PointerEvent& event) const override { return primary(event); }
    void pressBegan(Node& node, const PointerEvent&) const override { setInside(node, true); }
    void pressMoved(Node& node, const PointerEvent& event) const override {
        // While the press lasts, the pressed look follows the pointer into and out of the frame.
        setInside(node, node.frame.contains(event.location));
    }
    void pressEnded(Node& node, const PointerEvent& event) const override {
        // Cleared before the action runs, so onPressingChanged(false) always comes first.
        setInside(node, false);
        // A control acts when released over itself; dragging off first abandons the press.
        if (node.frame.contains(event.location) && handlers_.action) {
            handlers_.action();
        }
    }
    void pressCancelled(Node& node) const override { setInside(node, false); }
    bool performShortcutAction(Node& node) const override {
        // A disabled control, or one without an action, reports the shortcut as not handled by
        // returning false.
        if (!node.environment->isEnabled || !handlers_.action) {
            return false;
        }
        handlers_.action();
        return true;
    }
    // The control's press is its default action, as a click would run it; a disabled control offers
    // none.
    void accessibility(const Node& node, std::vector<AccessibilityNode>& out) const override {
        std::vector<AccessibilityNode> inner;
        Element::accessibility(node, inner);
        // A disabled control, or one without an action, passes its content's accessibility nodes
        // through unchanged.
        if (!node.environment->isEnabled || !handlers_.action) {
            out.insert(out.end(), inner.begin(), inner.end());
            return;
        }
        // Otherwise the content is merged into one element, and the press action is added unless
        // the content already offers one.
        AccessibilityNode element = singleElement(node, std::move(inner));
        if (element.action(kAccessibilityPressAction) == nullptr) {
            std::weak_ptr<NodeHandle> weak = node.handle;
            element.actions.push_back(AccessibilityAction{std::string(kAccessibilityPressAction), [weak] {
                                                              auto handle = weak.lock();
                                                              Node* target = handle ? handle->node : nullptr;
                                                              // The node is looked up when the action runs; if it
                                                              // is gone or retired, the action reports false.
                                                              return target != nullptr && !target->retired &&
                                                                     target->element->performShortcutAction(
                                                                         *target);
                                                          }});
        }
        out.push_back(std::move(element));
    }

private:
    void setInside(Node& node, bool inside) const {
        PressState& state = node.stateAs<PressState>();
        // Repeated calls with the same value neither change the state nor call the handler.
        if (state.inside == inside) {
            return;
        }
        state.inside = inside;
        if (handlers_.onPressingChanged) {
            handlers_.onPressingChanged(inside);
        }
    }

    PressHandlers handlers_;
};

}  // namespace

// The constructor raises a count below 1 to 1.
ElementPointer makeTapGesture(View content, int count, std::function<void()> action) {
    return std::make_shared<const TapGestureElement>(std::move(content), count, std::move(action));
}

// Reports tap locations in `space`, with a count of 1.
ElementPointer makeLocatedTapGesture(View content, CoordinateSpace space, std::function<void(Point)> action) {
    return std::make_shared<const TapGestureElement>(std::move(content), std::move(space), std::move(action));
}

ElementPointer makeHover(View content, std::function<void(bool)> action) {
    return std::make_shared<const HoverElement>(std::move(content), std::move(action));
}

ElementPointer makeDragGesture(View content, DragGesture gesture) {
    return std::make_shared<const DragGestureElement>(std::move(content), std::move(gesture));
}

ElementPointer makeContentShape(View content, const Shape& shape) {
    return std::make_shared<const ContentShapeElement>(std::move(content), shape);
}

ElementPointer makeHitTesting(View content, bool allows) {
    return std::make_shared<const HitTestingElement>(std::move(content), allows);
}

ElementPointer makeHidden(View content) {
    return std::make_shared<const HiddenElement>(std::move(content));
}

ElementPointer makePressable(View content, PressHandlers handlers) {
    return std::make_shared<const PressableElement>(std::move(content), std::move(handlers));
}

}  // namespace ombrix::ui::detail
