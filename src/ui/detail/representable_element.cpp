/*
 * Hosts a custom view made by a ViewRepresentable inside a graph node. inserted makes the
 * coordinator and the view, attaches it and applies the first update, changed applies later ones,
 * and removed dismantles and detaches it. A per-node RepresentableState holds the view, the
 * coordinator, the press-ignoring flag and the tooltip timer. Most of the other overrides forward
 * layout, drawing, pointer, key, focus, accessibility and hover calls to the view, and do nothing
 * or give a neutral answer when there is no view.
 */
#include "ui/detail/representable_element.h"

#include <cmath>
#include <cstdint>

#include "ui/detail/draw_context.h"
#include "ui/detail/elements.h"
#include "ui/detail/graph_core.h"
#include "ui/detail/node.h"
#include "ui/keyboard_navigation.h"
#include "ui/tooltip_presenter.h"
#include "ui/view_representable.h"

namespace ombrix::ui::detail {

namespace {

// The side a representable takes along an axis it has no size for when offered none.
constexpr double kIdealSide = 10;

struct RepresentableState final : ElementState {
    // Destroying the state cancels a tooltip still waiting to show.
    ~RepresentableState() override { tooltipTimer.cancel(); }

    // Both the view and the coordinator are made in inserted and reset in removed. The coordinator
    // reaches the representable only through the context.
    std::shared_ptr<CustomView> view;
    std::shared_ptr<void> coordinator;
    // The press under way is ignored (a first mouse the view does not accept).
    bool ignoringPress = false;
    // The view's tooltip: waiting for the pointer to rest, and the presenter showing it now.
    TimerHandle tooltipTimer;
    // Weak, so the state does not keep a presenter alive; hideTooltip hides it only if it still
    // exists.
    std::weak_ptr<TooltipPresenter> tooltipShowing;
};

class RepresentableElement final : public Element {
public:
    explicit RepresentableElement(std::shared_ptr<const ViewRepresentable> value)
        : value_(std::move(value)) {}

    std::string name() const override { return "Representable"; }
    bool sameIdentity(const Element& other) const override {
        const auto* typed = dynamic_cast<const RepresentableElement*>(&other);
        // A null value never shares identity, not even with another null one, so such an element
        // gets a new node at each reconcile.
        return typed != nullptr && value_ && typed->value_ && value_->sameKind(*typed->value_);
    }
    // The view draws itself; whether it changed is its own to say (setNeedsDisplay).
    bool drawsSameAs(const Element& other) const override { return sameIdentity(other); }

    void inserted(Node& node, Reconciler& reconciler) const override {
        // The base inserted runs first; nothing is made without a value.
        Element::inserted(node, reconciler);
        if (!value_) {
            return;
        }
        RepresentableState& state = node.stateAs<RepresentableState>();
        // The coordinator is made before the view because context() passes it to makeView and
        // updateView.
        state.coordinator = value_->makeCoordinator();
        state.view = value_->makeView(context(node, state));
        if (state.view) {
            state.view->attach(node.handle);
            // The first updateView follows attach right away, so the view starts with the
            // representable's current state; then the view is told it moved.
            value_->updateView(*state.view, context(node, state));
            state.view->viewDidMoveToWindow();
        }
    }
    void changed(Node& node, const Element& previous, Reconciler& reconciler) const override {
        Element::changed(node, previous, reconciler);
        RepresentableState& state = node.stateAs<RepresentableState>();
        // makeView may have given no view; in that case a changed value updates nothing.
        if (value_ && state.view) {
            value_->updateView(*state.view, context(node, state));
        }
    }
    void removed(Node& node, Reconciler& reconciler) const override {
        RepresentableState& state = node.stateAs<RepresentableState>();
        // Any tooltip is hidden before the view goes away.
        hideTooltip(state);
        if (state.view) {
            if (value_) {
                // The view is dismantled while still attached, then detached, then told again that
                // it moved.
                value_->dismantleView(*state.view, state.coordinator);
            }
            state.view->detach();
            state.view->viewDidMoveToWindow();
        }
        // Both pointers are reset even when there was no view; the base removed runs last.
        state.view.reset();
        state.coordinator.reset();
        Element::removed(node, reconciler);
    }

    Size sizeThatFits(Node& node, ProposedSize proposal, LayoutEngine&) const override {
        RepresentableState& state = node.stateAs<RepresentableState>();
        // With no view there is no size at all.
        if (!state.view) {
            return Size{};
        }
        if (value_) {
            // The representable's own answer wins over the view's intrinsic size.
            if (std::optional<Size> size =
                    value_->sizeThatFits(proposal, *state.view, context(node, state))) {
                return *size;
            }
        }
        const std::optional<Size> intrinsic = state.view->intrinsicContentSize();
        // A missing or infinite proposal falls back to kIdealSide. With a proposal of 200 by none
        // and no intrinsic size, the result is 200 by 10.
        auto offered = [](std::optional<double> length) {
            return length && std::isfinite(*length) ? *length : kIdealSide;
        };
        // An intrinsic size, when there is one, sets both axes, whatever was proposed.
        return Size{intrinsic ? intrinsic->width : offered(proposal.width),
                    intrinsic ? intrinsic->height : offered(proposal.height)};
    }
    void placeChildren(Node& node, const Rect& bounds, ProposedSize, LayoutEngine&) const override {
        if (CustomView* view = viewOf(node)) {
            // Only the size is passed on; the frame supplies the origin used when drawing and
            // handling events.
            view->setSize(bounds.size);
        }
    }

    void draw(const Node& node, DrawContext& context) const override {
        const RepresentableState* state = node.stateIf<RepresentableState>();
        // An empty frame draws nothing, so a view laid out at zero size costs nothing to paint.
        if (state == nullptr || !state->view || node.frame.isEmpty()) {
            return;
        }
        render::Canvas& canvas = context.canvas();
        canvas.save();
        canvas.clipToRect(node.frame);
        // A flipped view has its origin at the frame's top-left, with y going down like the graph.
        if (state->view->isFlipped()) {
            canvas.translate(node.frame.minX(), node.frame.minY());
        } else {
            // Unflipped: the origin at the bottom-left, y up.
            canvas.translate(node.frame.minX(), node.frame.maxY());
            // With a frame from y 20 to 70, view y 0 lands at 70 and view y 50 lands at 20.
            canvas.scale(1, -1);
        }
        state->view->draw(canvas, state->view->bounds());
        canvas.restore();
        // The whole view counts as one primitive in the draw statistics.
        context.countPrimitive();
        if ((*node.environment)[customViewFocusRingKey]) {
            drawFocusRing(node, context);
        }
    }
    // The focus ring reaches outside the frame, so the painted area is grown by its outset.
    double paintOutset() const override { return focusRingOutset(); }

    Node* hitTest(Node& node, Point point) const override {
        CustomView* view = viewOf(node);
        // Unplaced nodes and points outside the frame are never hit.
        if (view == nullptr || !node.isPlaced() || !node.frame.contains(point)) {
            return nullptr;
        }
        // The view decides in its own coordinates, and a hit returns this node; it never returns a
        // child.
        return view->hitTest(view->convertFromGraph(point, node.frame)) ? &node : nullptr;
    }
    bool contentContains(const Node& node, Point point) const override { return node.frame.contains(point); }
    bool handlesPress(const Node& node, const PointerEvent&) const override {
        // Any node with a view claims presses, even where the view's own hit test would say no.
        return viewOf(node) != nullptr;
    }
    void pressBegan(Node& node, const PointerEvent& event) const override {
        RepresentableState& state = node.stateAs<RepresentableState>();
        if (!state.view) {
            return;
        }
        const MouseEvent mouse = state.view->mouseEvent(event, node.frame);
        // Worked out again for every press: a first mouse the view does not accept is ignored
        // until the press ends.
        state.ignoringPress = event.isFirstMouse && !state.view->acceptsFirstMouse(mouse);
        if (state.ignoringPress) {
            return;
        }
        // The secondary button goes to rightMouseDown; every other button goes to mouseDown.
        if (event.button == PointerButton::secondary) {
            state.view->rightMouseDown(mouse);
        } else {
            state.view->mouseDown(mouse);
        }
    }
    void pressMoved(Node& node, const PointerEvent& event) const override {
        RepresentableState& state = node.stateAs<RepresentableState>();
        // Drags are forwarded only for the primary button, so a right press sends no drag and no
        // mouse-up.
        if (state.view && !state.ignoringPress && event.button == PointerButton::primary) {
            state.view->mouseDragged(state.view->mouseEvent(event, node.frame));
        }
    }
    void pressEnded(Node& node, const PointerEvent& event) const override {
        RepresentableState& state = node.stateAs<RepresentableState>();
        const bool ignored = state.ignoringPress;
        // Cleared before forwarding, so the next press starts fresh whatever happens here.
        state.ignoringPress = false;
        if (state.view && !ignored && event.button == PointerButton::primary) {
            state.view->mouseUp(state.view->mouseEvent(event, node.frame));
        }
    }
    void pressCancelled(Node& node) const override {
        // A cancelled press only clears the flag; the view is not told.
        node.stateAs<RepresentableState>().ignoringPress = false;
    }

    bool isFocusable(const Node& node) const override {
        const CustomView* view = viewOf(node);
        // Focusable only while a view exists and it accepts first responder.
        return view != nullptr && view->acceptsFirstResponder();
    }
    void focusChanged(Node& node, bool focused) const override {
        if (CustomView* view = viewOf(node)) {
            if (focused) {
                view->becomeFirstResponder();
            } else {
                view->resignFirstResponder();
            }
        }
    }
    KeyPressResult keyPressed(Node& node, const KeyPress& press) const override {
        CustomView* view = viewOf(node);
        // The view's bool is turned into handled or ignored; without a view the key is ignored.
        return view != nullptr && view->keyDown(press) ? KeyPressResult::handled : KeyPressResult::ignored;
    }
    bool hasMarkedText(const Node& node) const override {
        const CustomView* view = viewOf(node);
        return view != nullptr && view->hasMarkedText();
    }
    bool performKeyEquivalent(Node& node, const KeyPress& press) const override {
        CustomView* view = viewOf(node);
        return view != nullptr && view->performKeyEquivalent(press);
    }
    void flagsChanged(Node& node, std::uint64_t modifiers) const override {
        if (CustomView* view = viewOf(node)) {
            view->flagsChanged(modifiers);
        }
    }
    bool insertText(Node& node, const std::string& text) const override {
        CustomView* view = viewOf(node);
        return view != nullptr && view->insertText(text);
    }
    bool performAction(Node& node, std::string_view action) const override {
        CustomView* view = viewOf(node);
        return view != nullptr && view->performAction(action);
    }
    std::optional<double> baseline(Node& node, Size size, bool first, LayoutEngine&) const override {
        const CustomView* view = viewOf(node);
        if (view == nullptr) {
            return std::nullopt;
        }
        if (first) {
            return view->firstBaselineOffsetFromTop(size);
        }
        const std::optional<double> fromBottom = view->lastBaselineOffsetFromBottom(size);
        // The last baseline is turned from a distance above the bottom into one from the top: with
        // a height of 40 and 8 from the bottom, it is 32.
        return fromBottom ? std::optional<double>(size.height - *fromBottom) : std::nullopt;
    }

    void accessibility(const Node& node, std::vector<AccessibilityNode>& out) const override {
        const CustomView* view = viewOf(node);
        // Nothing is added unless the view calls itself an accessibility element.
        if (view == nullptr || !view->isAccessibilityElement()) {
            return;
        }
        AccessibilityNode element;
        element.role = view->accessibilityRole();
        element.label = view->accessibilityLabel();
        element.value = view->accessibilityValue();
        element.hint = view->accessibilityHelp();
        // Only the exact role "AXButton" gets the button trait.
        if (element.role == "AXButton") {
            element.traits = AccessibilityTrait::button;
        }
        element.frame = node.frame;
        element.source = &node;
        if (view->acceptsAccessibilityPress()) {
            std::weak_ptr<NodeHandle> weak = node.handle;
            // The press action looks up the node when it is performed and returns false if the
            // node is gone, retired or has no view.
            element.actions.push_back(AccessibilityAction{
                std::string(kAccessibilityPressAction), [weak] {
                    auto handle = weak.lock();
                    Node* target = handle ? handle->node : nullptr;
                    CustomView* pressed = target != nullptr && !target->retired ? viewOf(*target) : nullptr;
                    return pressed != nullptr && pressed->accessibilityPerformPress();
                }});
        }
        out.push_back(std::move(element));
    }

    // Every representable takes hover, with or without a tooltip.
    bool handlesHover() const override { return true; }
    void hoverChanged(Node& node, bool isHovering) const override {
        RepresentableState& state = node.stateAs<RepresentableState>();
        // Any tooltip, waiting or shown, is hidden on both entering and leaving.
        hideTooltip(state);
        if (!isHovering) {
            if (CustomView* view = viewOf(node)) {
                // On leaving, the view is told with no event, meaning the pointer is no longer
                // over it.
                view->pointerMoved(std::nullopt, node.frame);
            }
            return;
        }
        const std::shared_ptr<TooltipPresenter>& presenter = (*node.environment)[tooltipPresenterKey];
        // A tooltip is scheduled only with a presenter in the environment, a view, and a tooltip
        // that is not empty.
        if (!presenter || !state.view || !state.view->toolTip() || state.view->toolTip()->empty()) {
            return;
        }
        std::weak_ptr<NodeHandle> weak = node.handle;
        std::weak_ptr<TooltipPresenter> weakPresenter = presenter;
        // Both the node and the presenter are held weakly. When the timer fires, it shows nothing
        // if either is gone or the node is retired.
        state.tooltipTimer = node.core.schedule(kTooltipDelay, [weak, weakPresenter] {
            auto handle = weak.lock();
            auto shown = weakPresenter.lock();
            if (!handle || handle->node == nullptr || handle->node->retired || !shown) {
                return;
            }
            RepresentableState& current = handle->node->stateAs<RepresentableState>();
            // The text and the look as they are when the tooltip shows.
            if (!current.view || !current.view->toolTip()) {
                return;
            }
            current.tooltipShowing = shown;
            shown->show(*current.view->toolTip(), handle->node->frame, current.view->appearance());
        });
    }
    void hoverMoved(Node& node, const PointerEvent& event) const override {
        if (CustomView* view = viewOf(node)) {
            view->pointerMoved(event, node.frame);
        }
    }

private:
    static void hideTooltip(RepresentableState& state) {
        // The waiting timer is cancelled first, so a tooltip about to show cannot appear after the
        // hide.
        state.tooltipTimer.cancel();
        if (auto presenter = state.tooltipShowing.lock()) {
            presenter->hide();
        }
        state.tooltipShowing.reset();
    }
    static CustomView* viewOf(const Node& node) {
        const RepresentableState* state = node.stateIf<RepresentableState>();
        // Null when the node has no RepresentableState or no view. stateIf lets const callers ask
        // without going through stateAs.
        return state != nullptr ? state->view.get() : nullptr;
    }
    static RepresentableContext context(const Node& node, const RepresentableState& state) {
        // The environment is passed as a raw pointer, good only while the node keeps that
        // environment.
        return RepresentableContext{state.coordinator, node.environment.get()};
    }

    std::shared_ptr<const ViewRepresentable> value_;
};

}  // namespace

ElementPointer makeRepresentable(std::shared_ptr<const ViewRepresentable> value) {
    // Each call makes a new immutable element that shares the representable value.
    return std::make_shared<const RepresentableElement>(std::move(value));
}

}  // namespace ombrix::ui::detail
