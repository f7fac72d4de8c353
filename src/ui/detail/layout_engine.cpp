/*
 * Measures and places nodes during a layout pass. sizeThatFits answers proposals through a small
 * per-node cache, and place turns that answer into a pixel-snapped frame before the element places
 * its children. layoutChildren and enclosingStackAxis look through transparent nodes, so
 * containers deal with their effective children. A node placed in the pass just before, with the
 * same proposal and frame, keeps its children's placement and records that in keptPass.
 */
#include "ui/detail/layout_engine.h"

#include <cmath>

#include "ui/detail/element.h"
#include "ui/detail/node.h"

namespace ombrix::ui::detail {

namespace {

// A few proposals per node per pass are usual (a stack asks for the smallest, largest and share).
constexpr std::size_t kSizeCacheEntries = 8;

// Transparent nodes give up their children recursively, so nested transparent wrappers disappear
// entirely.
void flatten(Node& node, std::vector<Node*>& out) {
    if (node.element->isTransparent()) {
        for (const auto& child : node.children) {
            flatten(*child, out);
        }
    } else {
        out.push_back(&node);
    }
}

}  // namespace

// A scale that is zero, negative, NaN or infinite falls back to 1, so snap never divides by zero.
LayoutEngine::LayoutEngine(const render::TextMeasurer& measurer, const SymbolSource* symbols, double scale,
                           std::uint64_t pass)
    : measurer_(measurer),
      symbols_(symbols),
      scale_(scale > 0 && std::isfinite(scale) ? scale : 1),
      pass_(pass) {}

Size LayoutEngine::sizeThatFits(Node& node, ProposedSize proposal) {
    // The first measure after an invalidation drops stale answers and forces the next place to lay
    // out the children again.
    if (!node.layoutValid) {
        node.sizeCache.clear();
        node.layoutValid = true;
        node.placeAgain = true;
    }
    // A linear search where only an exactly equal proposal is a hit.
    for (const auto& [asked, answer] : node.sizeCache) {
        if (asked == proposal) {
            return answer;
        }
    }
    Size size = node.element->sizeThatFits(node, proposal, *this);
    // NaN becomes 0 and negative sizes clamp to 0, so -3 gives 0; infinity passes through
    // unchanged.
    size.width = std::isnan(size.width) ? 0 : std::max(size.width, 0.0);
    size.height = std::isnan(size.height) ? 0 : std::max(size.height, 0.0);
    // The oldest answer is evicted first, which caps each node at kSizeCacheEntries entries.
    if (node.sizeCache.size() >= kSizeCacheEntries) {
        node.sizeCache.erase(node.sizeCache.begin());
    }
    node.sizeCache.emplace_back(proposal, size);
    return size;
}

void LayoutEngine::place(Node& node, Point origin, ProposedSize proposal) {
    const Size size = sizeThatFits(node, proposal);
    // Nothing in the node changed since the last pass placed its children (a change anywhere inside has
    // it measured afresh), and it is offered the same room: they go where they went then, unless its own
    // frame moves. A transparent node's frame is its children's, so it is always placed again.
    const bool unchanged = !node.placeAgain && node.placedPass + 1 == pass_ &&
                           node.placedProposal == proposal && !node.element->isTransparent();
    // Non-finite coordinates become 0 so that the frame stays finite.
    auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
    const double minX = snap(finite(origin.x));
    const double minY = snap(finite(origin.y));
    // Edges are snapped rather than the size, so neighbours share edges. At scale 2 with origin x
    // 10.3 and width 5.4, minX is round(20.6)/2 = 10.5 and maxX is round(31.4)/2 = 15.5, which
    // gives width 5.
    const double maxX = snap(finite(origin.x + size.width));
    const double maxY = snap(finite(origin.y + size.height));
    const Rect frame(minX, minY, std::max(maxX - minX, 0.0), std::max(maxY - minY, 0.0));
    // Even an unchanged node is placed again when its frame moved, because its children's
    // positions depend on that frame.
    if (unchanged && frame == node.frame) {
        // The graph counts what the node placed in the pass before as placed in this one.
        node.placedPass = pass_;
        node.keptPass = pass_;
        return;
    }
    node.frame = frame;
    node.placedProposal = proposal;
    node.placedPass = pass_;
    // keptPass 0 marks a fresh placement rather than a carried-over one.
    node.keptPass = 0;
    node.placeAgain = false;
    node.element->placeChildren(node, node.frame, proposal, *this);
}

void LayoutEngine::placeAligned(Node& node, const Rect& container, Alignment alignment,
                                ProposedSize proposal) {
    // Measures first to find the origin; place asks again with the same proposal, which the cache
    // answers.
    place(node, alignedOrigin(container, sizeThatFits(node, proposal), alignment), proposal);
}

std::optional<double> LayoutEngine::baseline(Node& node, Size size, bool first) {
    return node.element->baseline(node, size, first, *this);
}

double LayoutEngine::priority(Node& node) {
    return node.element->layoutPriority(node);
}

std::vector<Node*> LayoutEngine::layoutChildren(Node& node) const {
    std::vector<Node*> children;
    for (const auto& child : node.children) {
        flatten(*child, children);
    }
    return children;
}

std::optional<Axis> LayoutEngine::enclosingStackAxis(const Node& node) const {
    const Node* container = node.parent;
    // Skips transparent ancestors. The result is nullopt when no opaque ancestor exists or when
    // that ancestor is not a stack.
    while (container != nullptr && container->element->isTransparent()) {
        container = container->parent;
    }
    return container != nullptr ? container->element->stackAxis() : std::nullopt;
}

double LayoutEngine::snap(double value) const {
    // Rounds to the device pixel grid: at scale 2, 3.26 becomes round(6.52)/2 = 3.5.
    return std::round(value * scale_) / scale_;
}

Point LayoutEngine::alignedOrigin(const Rect& container, Size size, Alignment alignment) const {
    double x = container.minX();
    switch (alignment.horizontal) {
        case HorizontalAlignment::leading:
            break;
        case HorizontalAlignment::center:
            x += (container.width() - size.width) / 2;
            break;
        case HorizontalAlignment::trailing:
            x += container.width() - size.width;
            break;
    }
    double y = container.minY();
    switch (alignment.vertical) {
        case VerticalAlignment::top:
            break;
        case VerticalAlignment::center:
        // Baseline alignments are centred here, since no baseline is consulted in this function.
        case VerticalAlignment::firstTextBaseline:
        case VerticalAlignment::lastTextBaseline:
            y += (container.height() - size.height) / 2;
            break;
        case VerticalAlignment::bottom:
            y += container.height() - size.height;
            break;
    }
    return Point{x, y};
}

}  // namespace ombrix::ui::detail
