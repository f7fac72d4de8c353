/*
 * Lays out stacks and layered containers in two steps. First, arrangeStack or arrangeLayers
 * measures each child through the LayoutEngine and returns an Arrangement: a size, frames relative
 * to the container's top-left, and the proposals used. Later, placeArrangement hands those frames,
 * offset by an origin, and the same proposals back to the engine. Frames and proposals stay
 * index-aligned with the children vector, so every function here must get the children in the same
 * order. Along a stack's axis, shareRoom fixes each child's proposal before the children are
 * measured for good.
 */
#include "ui/detail/stack_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "ui/detail/layout_engine.h"
#include "ui/detail/node.h"

namespace ombrix::ui::detail {

namespace {

// With these axis helpers the stack code is written once for both axes: `along` reads the length
// in the stack's direction and `across` the other one, from a size or a proposal.
double along(Axis axis, Size size) {
    return axis == Axis::horizontal ? size.width : size.height;
}
double across(Axis axis, Size size) {
    return axis == Axis::horizontal ? size.height : size.width;
}
std::optional<double> along(Axis axis, ProposedSize proposal) {
    return axis == Axis::horizontal ? proposal.width : proposal.height;
}
std::optional<double> across(Axis axis, ProposedSize proposal) {
    return axis == Axis::horizontal ? proposal.height : proposal.width;
}
// For a vertical stack `alongValue` becomes the proposal's height and `acrossValue` its width.
ProposedSize make(Axis axis, std::optional<double> alongValue, std::optional<double> acrossValue) {
    return axis == Axis::horizontal ? ProposedSize(alongValue, acrossValue)
                                    : ProposedSize(acrossValue, alongValue);
}

// Only the two text-baseline alignments need each child's baseline measured.
bool isBaseline(VerticalAlignment alignment) {
    return alignment == VerticalAlignment::firstTextBaseline ||
           alignment == VerticalAlignment::lastTextBaseline;
}

// The proposals along the axis, one per child, from the room available. Spacers stand aside until
// every other child has taken its share, only their minimum lengths held back, and then divide what is
// left: text beside a spacer gets the row, not half of it.
std::vector<std::optional<double>> shareRoom(Axis axis, double spacing, const std::vector<Node*>& children,
                                             ProposedSize proposal, LayoutEngine& engine) {
    const std::size_t count = children.size();
    std::vector<std::optional<double>> shares(count);
    const std::optional<double> room = along(axis, proposal);
    if (!room) {
        return shares;  // every child is asked for its ideal size
    }
    const std::optional<double> crossProposal = across(axis, proposal);
    // A child's sort key: its layout priority, its length when proposed zero along the axis, and
    // how much more it takes when offered unbounded room.
    struct Candidate {
        std::size_t index;
        bool spacer;
        double priority;
        double smallest;
        double flexibility;

        // Spacers form one group whatever their priority; other children group only with equal
        // priority.
        bool sameGroup(const Candidate& other) const {
            return spacer == other.spacer && (spacer || priority == other.priority);
        }
    };
    std::vector<Candidate> candidates;
    double reserved = 0;
    // `reserved` starts as the sum of every child's smallest length, so each group sees room held
    // back for the groups after it.
    for (std::size_t i = 0; i < count; ++i) {
        Node& child = *children[i];
        const double smallest = along(axis, engine.sizeThatFits(child, make(axis, 0.0, crossProposal)));
        const double largest = along(axis, engine.sizeThatFits(child, make(axis, kInfinity, crossProposal)));
        candidates.push_back(
            {i, child.element->isSpacer(), engine.priority(child), smallest, largest - smallest});
        reserved += smallest;
    }
    // Non-spacers come before spacers and higher priority comes first, then the least flexible.
    // stable_sort keeps children with equal keys in their stack order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.spacer != b.spacer) {
            return b.spacer;
        }
        if (!a.spacer && a.priority != b.priority) {
            return a.priority > b.priority;
        }
        return a.flexibility < b.flexibility;
    });
    // Here count is at least 1, because arrangeStack returns before calling this with no children,
    // so count - 1 does not wrap. The spacing comes off the room first.
    double remaining = *room - spacing * static_cast<double>(count - 1);
    std::size_t group = 0;
    while (group < candidates.size()) {
        std::size_t end = group;
        // Taking this group's own minima out of `reserved` leaves only those of later groups held
        // back.
        while (end < candidates.size() && candidates[end].sameGroup(candidates[group])) {
            reserved -= candidates[end].smallest;
            ++end;
        }
        double available = remaining - reserved;
        std::size_t left = end - group;
        // Each child is offered an equal split of what is still available among those left in its
        // group, then measured at that share. What it takes comes off, so room a stiff child
        // leaves goes on to the next. Example: with 92 points for an icon taking 20 and a text,
        // the icon is offered 46 and takes 20, and the text is offered the 72 left.
        for (std::size_t k = group; k < end; ++k, --left) {
            // Clamped at zero when the room is overcommitted, so no child is proposed a negative
            // length.
            const double share = std::max(0.0, available / static_cast<double>(left));
            const std::size_t index = candidates[k].index;
            shares[index] = share;
            const double taken =
                along(axis, engine.sizeThatFits(*children[index], make(axis, share, crossProposal)));
            available -= taken;
            remaining -= taken;
        }
        group = end;
    }
    return shares;
}

}  // namespace

// Each child is proposed its share along the axis and the stack's own proposal across it, then
// measured once more. Children are laid end to end with `spacing` between neighbours but not after
// the last. The result's size is that summed length by the thickest child (or the baseline span),
// whatever room was proposed.
Arrangement arrangeStack(Axis axis, Alignment alignment, double spacing, const std::vector<Node*>& children,
                         ProposedSize proposal, LayoutEngine& engine) {
    Arrangement arrangement;
    const std::size_t count = children.size();
    if (count == 0) {
        return arrangement;
    }
    const std::vector<std::optional<double>> shares = shareRoom(axis, spacing, children, proposal, engine);
    std::vector<Size> sizes;
    for (std::size_t i = 0; i < count; ++i) {
        const ProposedSize childProposal = make(axis, shares[i], across(axis, proposal));
        arrangement.proposals.push_back(childProposal);
        sizes.push_back(engine.sizeThatFits(*children[i], childProposal));
    }
    // Across the axis: aligned edges or centres, or (horizontal stacks only) text baselines.
    const bool baselines = axis == Axis::horizontal && isBaseline(alignment.vertical);
    std::vector<double> baselineOf(count, 0);
    double thickness = 0;
    double above = 0;
    double below = 0;
    for (std::size_t i = 0; i < count; ++i) {
        thickness = std::max(thickness, across(axis, sizes[i]));
        if (baselines) {
            const bool first = alignment.vertical == VerticalAlignment::firstTextBaseline;
            // A child without a baseline is aligned by its bottom edge, its height.
            baselineOf[i] = engine.baseline(*children[i], sizes[i], first).value_or(sizes[i].height);
            above = std::max(above, baselineOf[i]);
            below = std::max(below, sizes[i].height - baselineOf[i]);
        }
    }
    // With baselines the thickness is the highest baseline plus the deepest drop below one, which
    // can exceed the tallest child. Heights 20 and 30 with baselines 15 and 5 give 15 + 25 = 40.
    if (baselines) {
        thickness = above + below;
    }
    double cursor = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double length = along(axis, sizes[i]);
        const double depth = across(axis, sizes[i]);
        double offset = 0;
        if (baselines) {
            // Moves each child down so its baseline falls at `above`. Heights 20 and 30 with
            // baselines 15 and 20 give above 20, so the first child goes 5 down and the second
            // stays at 0.
            offset = above - baselineOf[i];
        } else if (axis == Axis::horizontal) {
            // Any vertical alignment other than top or bottom centres the child within the
            // thickness.
            offset = alignment.vertical == VerticalAlignment::top      ? 0
                     : alignment.vertical == VerticalAlignment::bottom ? thickness - depth
                                                                       : (thickness - depth) / 2;
        } else {
            offset = alignment.horizontal == HorizontalAlignment::leading    ? 0
                     : alignment.horizontal == HorizontalAlignment::trailing ? thickness - depth
                                                                             : (thickness - depth) / 2;
        }
        arrangement.frames.push_back(axis == Axis::horizontal
                                         ? Rect(cursor, offset, sizes[i].width, sizes[i].height)
                                         : Rect(offset, cursor, sizes[i].width, sizes[i].height));
        // The cursor ends as the total length along the axis, spacing included.
        cursor += length + (i + 1 < count ? spacing : 0);
    }
    arrangement.size = axis == Axis::horizontal ? Size{cursor, thickness} : Size{thickness, cursor};
    return arrangement;
}

// The size is the widest child's width by the tallest child's height, which may come from two
// different children. The engine then aligns each child inside that box.
Arrangement arrangeLayers(Alignment alignment, const std::vector<Node*>& children, ProposedSize proposal,
                          LayoutEngine& engine) {
    Arrangement arrangement;
    std::vector<Size> sizes;
    for (Node* child : children) {
        sizes.push_back(engine.sizeThatFits(*child, proposal));
        arrangement.size.width = std::max(arrangement.size.width, sizes.back().width);
        arrangement.size.height = std::max(arrangement.size.height, sizes.back().height);
        arrangement.proposals.push_back(proposal);
    }
    const Rect container(Point{}, arrangement.size);
    for (const Size& size : sizes) {
        arrangement.frames.push_back(Rect(engine.alignedOrigin(container, size, alignment), size));
    }
    return arrangement;
}

void placeArrangement(const Arrangement& arrangement, const std::vector<Node*>& children, Point origin,
                      LayoutEngine& engine) {
    // The loop stops at the shorter of the children and the frames; proposals are read at the same
    // index as frames.
    for (std::size_t i = 0; i < children.size() && i < arrangement.frames.size(); ++i) {
        const Rect& frame = arrangement.frames[i];
        engine.place(*children[i], Point{origin.x + frame.minX(), origin.y + frame.minY()},
                     arrangement.proposals[i]);
    }
}

// Searches from the front for the first baseline and from the back for the last, asking the engine
// at each child's arranged size. The result is in the arrangement's coordinates: the child's top
// plus its baseline.
std::optional<double> arrangementBaseline(const Arrangement& arrangement, const std::vector<Node*>& children,
                                          bool first, LayoutEngine& engine) {
    const std::size_t count = std::min(children.size(), arrangement.frames.size());
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = first ? k : count - 1 - k;
        const Rect& frame = arrangement.frames[i];
        if (auto baseline = engine.baseline(*children[i], frame.size, first)) {
            return frame.minY() + *baseline;
        }
    }
    return std::nullopt;
}

}  // namespace ombrix::ui::detail
