// Stacks, layered stacks, grids, groups, identified rows, conditions, "first that fits" and custom
// layouts. Containers draw nothing of their own: only their children's frames change their picture.
#include <algorithm>
#include <cmath>

#include "ui/containers.h"
#include "ui/detail/elements.h"
#include "ui/detail/layout_engine.h"
#include "ui/detail/modifier_element.h"
#include "ui/detail/node.h"
#include "ui/detail/stack_layout.h"
#include "ui/layout.h"

namespace ombrix::ui::detail {

namespace {

// Ideal sizes within this of the proposal still fit (layout arithmetic rounds).
constexpr double kFitTolerance = 1e-9;

// Keys children by position, so the view at index i is matched with whatever sat at index i
// before.
void positional(const std::vector<View>& views, std::vector<ChildView>& out) {
    for (std::size_t i = 0; i < views.size(); ++i) {
        out.push_back(ChildView{ChildKey::at(i), views[i]});
    }
}

// Base of the containers that lay out their children. Its layoutPriority is zero whatever the node
// holds, and drawsSameAs is always true because the container paints nothing itself.
class ContainerElement : public Element {
public:
    explicit ContainerElement(std::vector<View> children) : children_(std::move(children)) {}
    void children(std::vector<ChildView>& out) const override { positional(children_, out); }
    bool drawsSameAs(const Element&) const override { return true; }
    double layoutPriority(const Node&) const override { return 0; }

protected:
    std::vector<View> children_;
};

// HStack or VStack: arrangeStack sizes and positions the children along axis_, with alignment_
// across it.
class StackElement final : public ContainerElement {
public:
    StackElement(Axis axis, Alignment alignment, std::optional<double> spacing, std::vector<View> children)
        : ContainerElement(std::move(children)), axis_(axis), alignment_(alignment), spacing_(spacing) {}

    std::string name() const override { return axis_ == Axis::horizontal ? "HStack" : "VStack"; }
    std::optional<Axis> stackAxis() const override { return axis_; }

    // Arranges afresh on every call. Nothing is kept between sizing and placing.
    Size sizeThatFits(Node& node, ProposedSize proposal, LayoutEngine& engine) const override {
        return arrange(node, proposal, engine).size;
    }
    void placeChildren(Node& node, const Rect& bounds, ProposedSize proposal,
                       LayoutEngine& engine) const override {
        // Placement redoes the arrangement for the proposal it is placed with. Each child's frame
        // is then offset by bounds.origin.
        placeArrangement(arrange(node, proposal, engine), engine.layoutChildren(node), bounds.origin, engine);
    }
    std::optional<double> baseline(Node& node, Size size, bool first, LayoutEngine& engine) const override {
        // A placed stack reuses the proposal it was placed with, so its baseline matches the
        // frames on screen. An unplaced one proposes its own size.
        const ProposedSize proposal = node.isPlaced() ? node.placedProposal : ProposedSize(size);
        return arrangementBaseline(arrange(node, proposal, engine), engine.layoutChildren(node), first,
                                   engine);
    }

private:
    Arrangement arrange(Node& node, ProposedSize proposal, LayoutEngine& engine) const {
        // With no spacing given, kDefaultStackSpacing separates the children.
        return arrangeStack(axis_, alignment_, spacing_.value_or(kDefaultStackSpacing),
                            engine.layoutChildren(node), proposal, engine);
    }

    Axis axis_;
    Alignment alignment_;
    std::optional<double> spacing_;
};

// ZStack: every child shares the same bounds and is lined up by alignment_.
class LayersElement final : public ContainerElement {
public:
    LayersElement(Alignment alignment, std::vector<View> children)
        : ContainerElement(std::move(children)), alignment_(alignment) {}

    std::string name() const override { return "ZStack"; }
    Size sizeThatFits(Node& node, ProposedSize proposal, LayoutEngine& engine) const override {
        return arrangeLayers(alignment_, engine.layoutChildren(node), proposal, engine).size;
    }
    void placeChildren(Node& node, const Rect& bounds, ProposedSize proposal,
                       LayoutEngine& engine) const override {
        const std::vector<Node*> children = engine.layoutChildren(node);
        placeArrangement(arrangeLayers(alignment_, children, proposal, engine), children, bounds.origin,
                         engine);
    }
    // Unlike the stack, this always proposes the given size, even when the node is placed.
    std::optional<double> baseline(Node& node, Size size, bool first, LayoutEngine& engine) const override {
        const std::vector<Node*> children = engine.layoutChildren(node);
        return arrangementBaseline(arrangeLayers(alignment_, children, ProposedSize(size), engine), children,
                                   first, engine);
    }

private:
    Alignment alignment_;
};

// Fixed-width columns filled row by row. The proposal is ignored, so the grid's size depends only
// on its columns and children.
class GridElement final : public ContainerElement {
public:
    GridElement(std::vector<GridColumn> columns, double rowSpacing, std::vector<View> children)
        : ContainerElement(std::move(children)), columns_(std::move(columns)), rowSpacing_(rowSpacing) {}

    std::string name() const override { return "Grid"; }
    Size sizeThatFits(Node& node, ProposedSize, LayoutEngine& engine) const override {
        return arrange(engine.layoutChildren(node), engine).size;
    }
    void placeChildren(Node& node, const Rect& bounds, ProposedSize, LayoutEngine& engine) const override {
        const std::vector<Node*> children = engine.layoutChildren(node);
        placeArrangement(arrange(children, engine), children, bounds.origin, engine);
    }

private:
    Arrangement arrange(const std::vector<Node*>& children, LayoutEngine& engine) const {
        Arrangement arrangement;
        const std::size_t columns = columns_.size();
        // With no columns there are no rows: the arrangement has no frames and a default size.
        if (columns == 0) {
            return arrangement;
        }
        std::vector<double> columnX;
        double width = 0;
        // columnX holds each column's left edge, and spacing follows every column but the last.
        // Example: widths 50 and 70 with spacing 10 give columnX {0, 60} and a width of 130.
        for (std::size_t c = 0; c < columns; ++c) {
            columnX.push_back(width);
            width += columns_[c].width + (c + 1 < columns ? columns_[c].spacing : 0);
        }
        double y = 0;
        // Each pass takes one row of up to `columns` children. A short last row uses only the
        // first columns.
        for (std::size_t rowStart = 0; rowStart < children.size(); rowStart += columns) {
            const std::size_t rowEnd = std::min(rowStart + columns, children.size());
            std::vector<Size> sizes;
            double rowHeight = 0;
            for (std::size_t i = rowStart; i < rowEnd; ++i) {
                // Each child is offered its column's width and no height, so it picks its own
                // height. The row takes the tallest.
                const ProposedSize proposal(columns_[i - rowStart].width, std::nullopt);
                sizes.push_back(engine.sizeThatFits(*children[i], proposal));
                rowHeight = std::max(rowHeight, sizes.back().height);
                // Proposals and frames are pushed in child order, so index i of each belongs to
                // children[i].
                arrangement.proposals.push_back(proposal);
            }
            for (std::size_t i = rowStart; i < rowEnd; ++i) {
                const GridColumn& column = columns_[i - rowStart];
                // A cell spans the whole row height. The child is centred vertically in it and
                // aligned horizontally by its column.
                const Rect cell(columnX[i - rowStart], y, column.width, rowHeight);
                const Size& size = sizes[i - rowStart];
                const Point origin =
                    engine.alignedOrigin(cell, size, Alignment{column.alignment, VerticalAlignment::center});
                arrangement.frames.push_back(Rect(origin, size));
            }
            // Spacing only goes between rows: three rows 30 high with rowSpacing 8 give a height
            // of 106.
            y += rowHeight + (rowEnd < children.size() ? rowSpacing_ : 0);
        }
        arrangement.size = Size{width, y};
        return arrangement;
    }

    std::vector<GridColumn> columns_;
    double rowSpacing_;
};

// A Group passes its children through under positional keys and has no layout code of its own
// here.
class GroupElement final : public TransparentElement {
public:
    explicit GroupElement(std::vector<View> children) : children_(std::move(children)) {}
    std::string name() const override { return "Group"; }
    void children(std::vector<ChildView>& out) const override { positional(children_, out); }
    bool drawsSameAs(const Element&) const override { return true; }

private:
    std::vector<View> children_;
};

// Rows are keyed by their ViewId instead of their position, so a row is matched by its id wherever
// it sits among the rows.
class ForEachElement final : public TransparentElement {
public:
    explicit ForEachElement(std::vector<std::pair<ViewId, View>> rows) : rows_(std::move(rows)) {}
    std::string name() const override { return "ForEach"; }
    void children(std::vector<ChildView>& out) const override {
        for (const auto& [id, view] : rows_) {
            out.push_back(ChildView{ChildKey::withId(id), view});
        }
    }
    bool drawsSameAs(const Element&) const override { return true; }

private:
    std::vector<std::pair<ViewId, View>> rows_;
};

// Only the chosen branch becomes a child. The then-branch uses key 0 and the else-branch key 1, so
// the two never share a key even though each is the only child.
class ConditionalElement final : public TransparentElement {
public:
    ConditionalElement(bool condition, View then, View otherwise)
        : condition_(condition), then_(std::move(then)), otherwise_(std::move(otherwise)) {}
    std::string name() const override { return "Conditional"; }
    void children(std::vector<ChildView>& out) const override {
        out.push_back(ChildView{ChildKey::at(condition_ ? 0 : 1), condition_ ? then_ : otherwise_});
    }
    bool drawsSameAs(const Element&) const override { return true; }

private:
    bool condition_;
    View then_;
    View otherwise_;
};

// Index of the child last chosen when placing, kept on the node so describe can show it.
struct ChoiceState final : ElementState {
    std::size_t chosen = 0;
};

// Shows the first child whose ideal size fits the proposal on the axes in axes_, or the last child
// when none fits.
class FirstThatFitsElement final : public ContainerElement {
public:
    FirstThatFitsElement(Axes axes, std::vector<View> children)
        : ContainerElement(std::move(children)), axes_(axes) {}

    std::string name() const override { return "FirstThatFits"; }
    Size sizeThatFits(Node& node, ProposedSize proposal, LayoutEngine& engine) const override {
        Node* chosen = choose(node, proposal, engine).second;
        return chosen != nullptr ? engine.sizeThatFits(*chosen, proposal) : Size{};
    }
    void placeChildren(Node& node, const Rect& bounds, ProposedSize proposal,
                       LayoutEngine& engine) const override {
        const auto [index, chosen] = choose(node, proposal, engine);
        // Only placement stores the choice. Sizing and baselines choose again each time without
        // storing it.
        node.stateAs<ChoiceState>().chosen = index;
        if (chosen != nullptr) {
            engine.place(*chosen, bounds.origin, proposal);
        }
    }
    std::optional<double> baseline(Node& node, Size size, bool first, LayoutEngine& engine) const override {
        Node* chosen = choose(node, ProposedSize(size), engine).second;
        return chosen != nullptr ? engine.baseline(*chosen, size, first) : std::nullopt;
    }
    void describe(const Node& node, PropertyList& out) const override {
        if (const ChoiceState* state = node.stateIf<ChoiceState>()) {
            out.add("chosen", std::to_string(state->chosen));
        }
    }

private:
    // On each axis in axes_ the child is offered no size, so it reports its ideal; the other axis
    // keeps the proposal. Example: horizontal only, proposal 200×50. The children are measured at
    // (none, 50): a child 240 wide is skipped, and a following one 180 wide is chosen. An
    // unspecified proposed width counts as fitting.
    std::pair<std::size_t, Node*> choose(Node& node, ProposedSize proposal, LayoutEngine& engine) const {
        const std::vector<Node*> children = engine.layoutChildren(node);
        const bool horizontal = contains(axes_, Axis::horizontal);
        const bool vertical = contains(axes_, Axis::vertical);
        const ProposedSize ideal(horizontal ? std::nullopt : proposal.width,
                                 vertical ? std::nullopt : proposal.height);
        for (std::size_t i = 0; i < children.size(); ++i) {
            const Size size = engine.sizeThatFits(*children[i], ideal);
            const bool fitsWidth =
                !horizontal || !proposal.width || size.width <= *proposal.width + kFitTolerance;
            const bool fitsHeight =
                !vertical || !proposal.height || size.height <= *proposal.height + kFitTolerance;
            if (fitsWidth && fitsHeight) {
                return {i, children[i]};
            }
        }
        // When nothing fits, the last child is used anyway. With no children the result is index 0
        // and null, which the callers above turn into an empty size, nothing placed and no
        // baseline.
        return children.empty() ? std::pair<std::size_t, Node*>{0, nullptr}
                                : std::pair<std::size_t, Node*>{children.size() - 1, children.back()};
    }

    Axes axes_;
};

// Hands sizing and placement to a Layout object. With a null layout_ it sizes to zero and places
// nothing.
class CustomLayoutElement final : public ContainerElement {
public:
    CustomLayoutElement(std::shared_ptr<const Layout> layout, std::vector<View> children)
        : ContainerElement(std::move(children)), layout_(std::move(layout)) {}

    std::string name() const override { return "Layout"; }
    // A redraw is avoided only when both sides have a layout and equals says they match. A null
    // layout on either side always counts as different.
    bool drawsSameAs(const Element& other) const override {
        const auto* custom = dynamic_cast<const CustomLayoutElement*>(&other);
        return custom != nullptr && custom->layout_ && layout_ && layout_->equals(*custom->layout_);
    }
    Size sizeThatFits(Node& node, ProposedSize proposal, LayoutEngine& engine) const override {
        if (!layout_) {
            return Size{};
        }
        const std::vector<Node*> children = engine.layoutChildren(node);
        // Sizing passes null for placements; only placeChildren gives the subviews a vector to
        // record into.
        const std::vector<LayoutSubview> subviews = makeSubviews(children, engine, nullptr);
        return layout_->sizeThatFits(proposal, subviews);
    }
    void placeChildren(Node& node, const Rect& bounds, ProposedSize proposal,
                       LayoutEngine& engine) const override {
        if (!layout_) {
            return;
        }
        const std::vector<Node*> children = engine.layoutChildren(node);
        // One entry per child, indexed like children and filled through the subviews while
        // placeSubviews runs.
        std::vector<SubviewPlacement> placements(children.size());
        const std::vector<LayoutSubview> subviews = makeSubviews(children, engine, &placements);
        layout_->placeSubviews(bounds, proposal, subviews);
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (placements[i].placed) {
                engine.place(*children[i], placements[i].origin, placements[i].proposal);
            } else {
                engine.placeAligned(*children[i], bounds, Alignment::center(), ProposedSize());
            }
        }
    }

private:
    static std::vector<LayoutSubview> makeSubviews(const std::vector<Node*>& children, LayoutEngine& engine,
                                                   std::vector<SubviewPlacement>* placements) {
        std::vector<LayoutSubview> subviews;
        for (std::size_t i = 0; i < children.size(); ++i) {
            subviews.emplace_back(*children[i], engine, placements, i);
        }
        return subviews;
    }

    std::shared_ptr<const Layout> layout_;
};

}  // namespace

// The factories return shared immutable elements behind ElementPointer, so callers never see the
// concrete classes.
ElementPointer makeStack(Axis axis, Alignment alignment, std::optional<double> spacing,
                         std::vector<View> children) {
    return std::make_shared<const StackElement>(axis, alignment, spacing, std::move(children));
}

ElementPointer makeLayers(Alignment alignment, std::vector<View> children) {
    return std::make_shared<const LayersElement>(alignment, std::move(children));
}

ElementPointer makeGrid(std::vector<GridColumn> columns, double rowSpacing, std::vector<View> children) {
    return std::make_shared<const GridElement>(std::move(columns), rowSpacing, std::move(children));
}

ElementPointer makeGroup(std::vector<View> children) {
    return std::make_shared<const GroupElement>(std::move(children));
}

ElementPointer makeForEach(std::vector<std::pair<ViewId, View>> rows) {
    return std::make_shared<const ForEachElement>(std::move(rows));
}

ElementPointer makeConditional(bool condition, View then, View otherwise) {
    return std::make_shared<const ConditionalElement>(condition, std::move(then), std::move(otherwise));
}

ElementPointer makeFirstThatFits(Axes axes, std::vector<View> children) {
    return std::make_shared<const FirstThatFitsElement>(axes, std::move(children));
}

ElementPointer makeCustomLayout(std::shared_ptr<const Layout> layout, std::vector<View> children) {
    return std::make_shared<const CustomLayoutElement>(std::move(layout), std::move(children));
}

}  // namespace ombrix::ui::detail
