// Scroll views: content proposed without limit along the scroll axes, shown through a viewport at an
// offset that scroll positions, scroll ids and the person move.
#include "ui/detail/scroll_element.h"

#include <algorithm>
#include <cmath>

#include "runtime/observation.h"
#include "ui/detail/draw_context.h"
#include "ui/detail/elements.h"
#include "ui/detail/graph_core.h"
#include "ui/detail/layout_engine.h"
#include "ui/detail/modifier_element.h"
#include "ui/detail/node.h"
#include "ui/detail/property_format.h"
#include "ui/detail/reconciler.h"

namespace ombrix::ui::detail {

namespace {

// An edge within this of the viewport's leading edge counts as at it.
constexpr double kEdgeTolerance = 0.5;

struct ScrollState final : ElementState {
    // Destroying the state cancels the layout tracker.
    ~ScrollState() override {
        if (tracker) {
            tracker->cancel();
        }
    }

    // The applied offset, clamped to the content, measured from the content's origin.
    Point offset;
    // Measured in the last placeChildren; clamp uses it.
    Size contentSize;
    // An offset asked for by the person or by scrollToVisible or scrollToMiddle. It is applied at
    // the next layout, then cleared.
    std::optional<Point> personOffset;
    // The serial of the last ScrollPosition applied, so a request is applied once and not at every
    // layout.
    std::uint64_t appliedSerial = 0;
    std::optional<ViewId> appliedId;
    // Tells a binding never read apart from one read as no id; appliedId also takes the id that
    // afterLayout reports.
    bool idKnown = false;
    // The offset at the previous afterLayout; empty until the first, so the first layout reports
    // no change.
    std::optional<Point> reportedOffset;
    // Watches the bindings read in layout, so that writing them lays the view out again.
    std::shared_ptr<::ombrix::detail::ObservationTracker> tracker;
};

std::string visibilityName(std::optional<ScrollIndicatorVisibility> visibility) {
    // No setting reads as automatic.
    switch (visibility.value_or(ScrollIndicatorVisibility::automatic)) {
        case ScrollIndicatorVisibility::automatic:
            return "automatic";
        case ScrollIndicatorVisibility::visible:
            return "visible";
        case ScrollIndicatorVisibility::hidden:
            return "hidden";
        case ScrollIndicatorVisibility::never:
            return "never";
    }
    return "automatic";
}

// The scroll view's content moves although nothing in it changed: the view places it again.
void moveContent(Node& scroll) {
    // The node is invalidated and a layout is asked for, because no child changed to trigger one.
    scroll.core.invalidateLayout(scroll);
    scroll.core.requestLayout();
}

std::optional<double> lessBy(std::optional<double> value, double amount) {
    // Subtracts and floors at zero, keeping none as none: 100 less 30 is 70, and 20 less 30 is 0.
    return value ? std::optional<double>(std::max(0.0, *value - amount)) : std::nullopt;
}

// The id a view has in its container: a list's row id or its own `.id`, looked up from `node` to just
// below `container`.
std::optional<ViewId> idOf(const Node* node, const Node* container) {
    // At each level an explicit id is checked before a key id. The walk stops before container,
    // giving none if it reaches it.
    for (const Node* current = node; current != nullptr && current != container; current = current->parent) {
        if (const ViewId* id = current->element->explicitId()) {
            return *id;
        }
        if (current->key.kind == ChildKey::Kind::id) {
            return current->key.id;
        }
    }
    return std::nullopt;
}

const Node* findById(const Node& node, const ViewId& id) {
    const ViewId* explicitId = node.element->explicitId();
    // A preorder search: the node itself is checked first, then its children in order, and the
    // first match wins.
    if ((node.key.kind == ChildKey::Kind::id && node.key.id == id) ||
        (explicitId != nullptr && *explicitId == id)) {
        return &node;
    }
    for (const auto& child : node.children) {
        if (const Node* found = findById(*child, id)) {
            return found;
        }
    }
    return nullptr;
}

class ScrollElement final : public ModifierElement {
public:
    // The content becomes the modifier's single child, read back as child(0).
    ScrollElement(Axes axes, View content) : ModifierElement(std::move(content)), axes_(axes) {}

    std::string name() const override { return "ScrollView"; }
    bool drawsSameAs(const Element& other) const override {
        const auto* scroll = dynamic_cast<const ScrollElement*>(&other);
        // Only the axes matter; a new offset moves the content through layout, not through repaint
        // of this node.
        return scroll != nullptr && scroll->axes_ == axes_;
    }
    double layoutPriority(const Node&) const override { return 0; }

    Size sizeThatFits(Node& node, ProposedSize proposal, LayoutEngine& engine) const override {
        const EdgeInsets margins = configuration(node).contentMargins.value_or(EdgeInsets{});
        Node* content = node.child(0);
        const Size size =
            content != nullptr ? engine.sizeThatFits(*content, contentProposal(proposal, margins)) : Size{};
        // Along an axis with a finite proposal the scroll view takes the whole proposal; otherwise
        // it wraps the content. With a vertical scroll proposed 300 by none, 10 margins on each
        // side and content 280 by 900, it returns 300 by 920.
        auto finite = [](std::optional<double> v) { return v && std::isfinite(*v) ? v : std::nullopt; };
        return Size{finite(proposal.width).value_or(size.width + margins.horizontal()),
                    finite(proposal.height).value_or(size.height + margins.vertical())};
    }

    void placeChildren(Node& node, const Rect& bounds, ProposedSize, LayoutEngine& engine) const override {
        Node* content = node.child(0);
        if (content == nullptr) {
            return;
        }
        const ScrollConfiguration config = configuration(node);
        const EdgeInsets margins = config.contentMargins.value_or(EdgeInsets{});
        const ProposedSize proposal = contentProposal(ProposedSize(bounds.size), margins);
        ScrollState& state = node.stateAs<ScrollState>();
        // Steps run in order, each placing the content again: the stored offset, the person's
        // offset, the position binding, then the scrolled-id binding; a later step overrides an
        // earlier one.
        state.contentSize = engine.sizeThatFits(*content, proposal);
        const bool paging = config.behavior == ScrollTargetBehavior::paging;
        auto placeAt = [&](Point offset) {
            // The content is shifted back by the offset: with bounds at x 0, a leading margin of
            // 10 and an offset of 50, it is placed at x -40.
            state.offset = clamp(offset, state, bounds, margins);
            engine.place(*content,
                         Point{bounds.minX() + margins.leading - state.offset.x,
                               bounds.minY() + margins.top - state.offset.y},
                         proposal);
        };
        // The stored offset is clamped again, against the new content size and bounds.
        placeAt(state.offset);

        if (state.personOffset) {
            Point offset = *state.personOffset;
            if (paging) {
                // With paging, the person's offset snaps to the nearest page before it is applied.
                offset = snapToPage(offset, bounds.size);
            }
            state.personOffset.reset();
            placeAt(offset);
        }
        std::optional<ScrollPosition> requested;
        std::optional<std::optional<ViewId>> wantedId;
        {
            if (state.tracker) {
                // The old tracker is cancelled, and both bindings are read inside a tracking
                // scope, so writing either of them later lays the view out again.
                state.tracker->cancel();
            }
            ::ombrix::detail::TrackingScope tracking;
            if (config.position) {
                requested = config.position->get();
            }
            if (config.scrolledId) {
                wantedId = config.scrolledId->get();
            }
            std::weak_ptr<NodeHandle> weak = node.handle;
            state.tracker = tracking.install([weak] {
                auto handle = weak.lock();
                if (handle && handle->node != nullptr && !handle->node->retired) {
                    moveContent(*handle->node);
                }
            });
        }
        if (requested) {
            const ScrollPosition& position = *requested;
            // A position is applied only when its serial changes; a point wins over a view id.
            if (position.serial() != state.appliedSerial) {
                state.appliedSerial = position.serial();
                if (position.point()) {
                    placeAt(*position.point());
                } else if (position.viewId()) {
                    scrollToId(node, *content, *position.viewId(), paging, bounds, placeAt,
                               position.anchor());
                }
            }
        }
        if (wantedId) {
            const std::optional<ViewId>& wanted = *wantedId;
            // Applied the first time the binding is read and on each change after; a wanted id
            // aligns its target with the leading edge. None is recorded but scrolls nowhere.
            if (!state.idKnown || wanted != state.appliedId) {
                state.idKnown = true;
                state.appliedId = wanted;
                if (wanted) {
                    scrollToId(node, *content, *wanted, true, bounds, placeAt);
                }
            }
        }
    }

    void afterLayout(Node& node, Reconciler& reconciler) const override {
        ScrollState& state = node.stateAs<ScrollState>();
        const ScrollConfiguration config = configuration(node);
        // Reported only when the offset moved since the previous layout; the callback is queued
        // with the old and new offsets.
        if (config.onOffsetChange && state.reportedOffset && *state.reportedOffset != state.offset) {
            reconciler.queue([action = config.onOffsetChange, before = *state.reportedOffset,
                              after = state.offset] { action(before, after); });
        }
        state.reportedOffset = state.offset;
        if (config.scrolledId) {
            const std::optional<ViewId> leading = leadingTarget(node);
            if (leading && leading != state.appliedId) {
                // appliedId is set before the binding is written, so the next layout reads back
                // the same id and does not scroll to it again.
                state.appliedId = leading;
                reconciler.queue([binding = *config.scrolledId, leading] { binding.set(leading); });
            }
        }
    }

    void draw(const Node& node, DrawContext& context) const override {
        render::Canvas& canvas = context.canvas();
        canvas.save();
        // Content outside the viewport is clipped away.
        canvas.clipToRect(node.frame);
        context.drawChildren(node);
        canvas.restore();
    }
    // Content scrolled out of the view is not there to hit.
    Node* hitTest(Node& node, Point point) const override {
        // Points outside the viewport reach no content.
        return node.frame.contains(point) ? Element::hitTest(node, point) : nullptr;
    }

    void describe(const Node& node, PropertyList& out) const override {
        const ScrollConfiguration config = configuration(node);
        out.add("axes", axes_ == Axes::both ? "both" : axes_ == Axes::horizontal ? "horizontal" : "vertical");
        out.add("horizontalIndicators", visibilityName(config.horizontalIndicators));
        out.add("verticalIndicators", visibilityName(config.verticalIndicators));
        out.add("paging", config.behavior == ScrollTargetBehavior::paging ? "true" : "false");
        if (const ScrollState* state = node.stateIf<ScrollState>()) {
            out.add("offsetX", formatProperty(state->offset.x));
            out.add("offsetY", formatProperty(state->offset.y));
            out.add("contentWidth", formatProperty(state->contentSize.width));
            out.add("contentHeight", formatProperty(state->contentSize.height));
        }
    }

private:
    // The settings of the modifiers wrapped around this scroll view, the innermost first.
    static ScrollConfiguration configuration(const Node& node) {
        ScrollConfiguration result;
        const Node* current = &node;
        // The walk stops at the first ancestor with more than one child or whose first child is
        // not the current node, so only direct wrappers count.
        for (const Node* parent = node.parent; parent != nullptr; current = parent, parent = parent->parent) {
            if (parent->child(0) != current || parent->children.size() != 1) {
                break;
            }
            if (const ScrollConfiguration* config = parent->element->scrollConfiguration()) {
                result.inheritFrom(*config);
            }
        }
        return result;
    }

    ProposedSize contentProposal(ProposedSize proposal, const EdgeInsets& margins) const {
        // Along a scroll axis the content is offered no limit; along any other axis it gets the
        // proposal less the margins.
        return ProposedSize(
            contains(axes_, Axis::horizontal) ? std::nullopt : lessBy(proposal.width, margins.horizontal()),
            contains(axes_, Axis::vertical) ? std::nullopt : lessBy(proposal.height, margins.vertical()));
    }

    Point clamp(Point offset, const ScrollState& state, const Rect& bounds, const EdgeInsets& margins) const {
        // The largest offset is content plus margins less the viewport, never below 0. With
        // content 900 tall, margins of 20 and a viewport of 400, it is 520, so a request for 600
        // becomes 520.
        const double maxX = std::max(0.0, state.contentSize.width + margins.horizontal() - bounds.width());
        const double maxY = std::max(0.0, state.contentSize.height + margins.vertical() - bounds.height());
        auto within = [](double value, double limit) {
            // A non-finite offset becomes 0; an axis that does not scroll always stays at 0.
            return std::isfinite(value) ? std::clamp(value, 0.0, limit) : 0.0;
        };
        return Point{contains(axes_, Axis::horizontal) ? within(offset.x, maxX) : 0.0,
                     contains(axes_, Axis::vertical) ? within(offset.y, maxY) : 0.0};
    }

    Point snapToPage(Point offset, Size page) const {
        auto snap = [](double value, double length) {
            // Rounds to the nearest whole page: on a 400 page, 430 becomes 400 and 650 becomes
            // 800. A page length of 0 leaves the value as it is.
            return length > 0 ? std::round(value / length) * length : value;
        };
        return Point{snap(offset.x, page.width), snap(offset.y, page.height)};
    }

    template <class PlaceAt>
    void scrollToId(const Node& node, const Node& content, const ViewId& id, bool alignLeading,
                    const Rect& bounds, PlaceAt& placeAt,
                    std::optional<UnitPoint> anchor = std::nullopt) const {
        const Node* target = findById(content, id);
        // An id not found, or a target never laid out, leaves the offset unchanged.
        if (target == nullptr || target->frame.isNull()) {
            return;
        }
        const Point offset = node.stateIf<ScrollState>()->offset;
        // The target's place in the content's own coordinates, where the offset is measured.
        const double x = target->frame.minX() - bounds.minX() + offset.x;
        // With the target at minY 250, the bounds at minY 100 and an offset of 300, the target
        // starts at 450 in content coordinates.
        const double y = target->frame.minY() - bounds.minY() + offset.y;
        if (anchor) {
            // The anchor's point of the target on the same point of the viewport; the clamp keeps it
            // within the content.
            placeAt(Point{x + anchor->x * (target->frame.width() - bounds.width()),
                          y + anchor->y * (target->frame.height() - bounds.height())});
            return;
        }
        auto leastMovement = [alignLeading](double current, double start, double length, double viewport) {
            // A leading alignment, or a target before the current offset, puts its start at the
            // edge. A target past the far edge is brought just inside it. A target already in view
            // leaves the offset alone: at offset 0 with a 400 viewport, a target at 450 of length
            // 100 gives 150.
            if (alignLeading || start < current) {
                return start;
            }
            return start + length > current + viewport ? start + length - viewport : current;
        };
        placeAt(Point{leastMovement(offset.x, x, target->frame.width(), bounds.width()),
                      leastMovement(offset.y, y, target->frame.height(), bounds.height())});
    }

    // The id of the scroll target at the viewport's leading edge: the first child of the content's
    // container that reaches it.
    std::optional<ViewId> leadingTarget(const Node& node) const {
        const Node* container = node.child(0);
        // Single-child wrappers that are not stacks are passed through to find the container whose
        // children are the targets.
        while (container != nullptr && container->children.size() == 1 && !container->element->stackAxis()) {
            container = container->child(0);
        }
        if (container == nullptr) {
            return std::nullopt;
        }
        std::vector<const Node*> targets;
        collectTargets(*container, targets);
        for (const Node* target : targets) {
            // A scroll on both axes uses the horizontal edge. A target counts once its trailing
            // edge passes the leading edge by more than kEdgeTolerance.
            const bool reaches = contains(axes_, Axis::horizontal)
                                     ? target->frame.maxX() > node.frame.minX() + kEdgeTolerance
                                     : target->frame.maxY() > node.frame.minY() + kEdgeTolerance;
            if (!target->frame.isNull() && reaches) {
                return idOf(target, container);
            }
        }
        return std::nullopt;
    }

    static void collectTargets(const Node& container, std::vector<const Node*>& out) {
        for (const auto& child : container.children) {
            // Transparent children with no id of their own are flattened, so their children count
            // as targets in order.
            if (child->element->isTransparent() && child->element->explicitId() == nullptr &&
                child->key.kind != ChildKey::Kind::id) {
                collectTargets(*child, out);
            } else {
                out.push_back(child.get());
            }
        }
    }

    Axes axes_;

public:
    Axes axes() const { return axes_; }
};

}  // namespace

std::optional<ScrollTarget> scrollTarget(const Node& node) {
    const auto* scroll = dynamic_cast<const ScrollElement*>(node.element.get());
    if (scroll == nullptr) {
        return std::nullopt;
    }
    const ScrollState* state = node.stateIf<ScrollState>();
    // A person offset not yet applied wins over the stored one, so calls made before layout build
    // on each other. With no state the offset is the origin.
    const Point offset = state == nullptr ? Point{} : state->personOffset.value_or(state->offset);
    return ScrollTarget{offset, scroll->axes()};
}

const Node* enclosingScroll(const Node& node) {
    // The search starts at the parent, so a scroll node is never its own enclosing scroll.
    for (const Node* current = node.parent; current != nullptr; current = current->parent) {
        if (dynamic_cast<const ScrollElement*>(current->element.get()) != nullptr) {
            return current;
        }
    }
    return nullptr;
}

bool scrollToMiddle(Node& scroll, const Rect& rect) {
    const std::optional<ScrollTarget> target = scrollTarget(scroll);
    if (!target || scroll.frame.isNull()) {
        return false;
    }
    Point offset = target->offset;
    if (contains(target->axes, Axis::vertical)) {
        // Only the vertical axis moves: with the frame's midY at 300 and the rect's at 500, the
        // offset grows by 200. The result is true even when nothing moves.
        offset.y += rect.midY() - scroll.frame.midY();
    }
    // Layout clamps the offset, so the scroll never passes either end of the content.
    scroll.stateAs<ScrollState>().personOffset = offset;
    moveContent(scroll);
    return true;
}

namespace {

// How far to move a viewport from `low` to `high` so that `from` to `to` lies inside it.
double shiftToShow(double low, double high, double from, double to) {
    // A range that starts before the viewport, or does not fit in it, is aligned with the start.
    // With low 0 and high 400, a range from 350 to 450 moves by 50, one from -30 moves by -30, and
    // one fully inside moves by 0.
    if (from < low || to - from > high - low) {
        return from - low;
    }
    return to > high ? to - high : 0;
}

}  // namespace

bool scrollToVisible(Node& scroll, const Rect& rect) {
    const std::optional<ScrollTarget> target = scrollTarget(scroll);
    if (!target || scroll.frame.isNull()) {
        return false;
    }
    const Rect& view = scroll.frame;
    Point offset = target->offset;
    if (contains(target->axes, Axis::vertical)) {
        offset.y += shiftToShow(view.minY(), view.maxY(), rect.minY(), rect.maxY());
    }
    if (contains(target->axes, Axis::horizontal)) {
        offset.x += shiftToShow(view.minX(), view.maxX(), rect.minX(), rect.maxX());
    }
    // False when the rect is already in view on every scrolling axis; no layout is asked for.
    if (offset == target->offset) {
        return false;
    }
    // Layout clamps the offset, so the scroll never passes either end of the content.
    scroll.stateAs<ScrollState>().personOffset = offset;
    moveContent(scroll);
    return true;
}

bool scrollByPerson(Node& node, Point offset) {
    // Anything other than a scroll view returns false and keeps no offset.
    if (dynamic_cast<const ScrollElement*>(node.element.get()) == nullptr) {
        return false;
    }
    // The offset is absolute, not a change. It is clamped at the next layout, where it also
    // replaces any earlier one not yet applied.
    node.stateAs<ScrollState>().personOffset = offset;
    // The caller asks for the layout; the content moves although nothing in it changed.
    node.core.invalidateLayout(node);
    return true;
}

ElementPointer makeScroll(Axes axes, View content) {
    // The scroll settings are read from the modifiers around the node at layout time, not stored
    // here.
    return std::make_shared<const ScrollElement>(axes, std::move(content));
}

}  // namespace ombrix::ui::detail
