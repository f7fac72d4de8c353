// Internal to the view layer: one painting of the graph, or of the damaged part of it.
//
// Nodes draw in the graph's coordinates (their frames are already where they show). While a damaged
// rectangle is being repainted, a node whose painted bounds miss it is skipped.
#pragma once

#include <cstddef>
#include <optional>

#include "render/canvas.h"

namespace ombrix::ui {
class SymbolSource;
}

namespace ombrix::ui::detail {

class Node;

class DrawContext {
public:
    DrawContext(render::Canvas& canvas, const SymbolSource* symbols, std::optional<Rect> clip)
        : canvas_(canvas), symbols_(symbols), clip_(clip) {}

    void draw(const Node& node);
    void drawChildren(const Node& node);

    render::Canvas& canvas() { return canvas_; }
    const SymbolSource* symbols() const { return symbols_; }
    // Counted by each primitive that draws, for the graph's statistics.
    void countPrimitive() { ++primitives_; }
    std::size_t primitives() const { return primitives_; }

private:
    render::Canvas& canvas_;
    const SymbolSource* symbols_;
    std::optional<Rect> clip_;
    std::size_t primitives_ = 0;
};

}  // namespace ombrix::ui::detail
