// Internal to the view layer: one layout pass over the graph.
//
// `sizeThatFits` answers from the node's cache when it can (a node's answers stay valid until it or
// something inside it changes); `place` gives a node its frame, snapped to the pixel grid of the
// picture's scale (each edge rounded to the nearest pixel, so adjacent views share an edge exactly), and
// lets its element place its children. Transparent nodes are flattened into their parents' children.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "render/text_measurer.h"
#include "ui/alignment.h"
#include "ui/axis.h"
#include "ui/proposed_size.h"

namespace ombrix::ui {
class SymbolSource;
}

namespace ombrix::ui::detail {

class Node;

class LayoutEngine {
public:
    LayoutEngine(const render::TextMeasurer& measurer, const SymbolSource* symbols, double scale,
                 std::uint64_t pass);

    Size sizeThatFits(Node& node, ProposedSize proposal);
    // Places the node with its top-leading corner at `origin`, at the size it chooses for `proposal`; a
    // node placed in the pass before, at the same frame and proposal, with nothing changed inside it,
    // keeps the places its children had.
    void place(Node& node, Point origin, ProposedSize proposal);
    // Places the node at the size it chooses for `proposal`, aligned in `container`.
    void placeAligned(Node& node, const Rect& container, Alignment alignment, ProposedSize proposal);
    std::optional<double> baseline(Node& node, Size size, bool first);
    double priority(Node& node);

    // The children of `node` as layout sees them, transparent ones replaced by their own.
    std::vector<Node*> layoutChildren(Node& node) const;
    // The axis of the stack the node is laid out in, if any (for spacers and dividers).
    std::optional<Axis> enclosingStackAxis(const Node& node) const;

    double snap(double value) const;
    // Where a child of `size` goes in `container` by `alignment`.
    Point alignedOrigin(const Rect& container, Size size, Alignment alignment) const;

    const render::TextMeasurer& measurer() const { return measurer_; }
    const SymbolSource* symbols() const { return symbols_; }
    double scale() const { return scale_; }
    std::uint64_t pass() const { return pass_; }

private:
    const render::TextMeasurer& measurer_;
    const SymbolSource* symbols_;
    double scale_;
    std::uint64_t pass_;
};

}  // namespace ombrix::ui::detail
