// Internal to the view layer: how stacks share room among their children.
//
// Along the stack's axis, children other than spacers are offered room in order of layout priority
// (highest first) and, within one priority, least flexible first (flexibility: the difference between
// the largest and the smallest size a child accepts along the axis). Each is offered an equal share of
// what remains after the spacing and the smallest sizes of the lower priorities and of the spacers are
// set aside, and what it does not take goes to the next. The spacers come last, whatever their
// priority, and share what is left. Across the axis every child is offered the stack's own proposal
// and aligned.
#pragma once

#include <optional>
#include <vector>

#include "ui/alignment.h"
#include "ui/axis.h"
#include "ui/proposed_size.h"

namespace ombrix::ui::detail {

class Node;
class LayoutEngine;

// Spacing between stacked views when none is given.
inline constexpr double kDefaultStackSpacing = 8;

struct Arrangement {
    Size size;
    // Each child's frame relative to the stack's top-leading corner, and what it was proposed.
    std::vector<Rect> frames;
    std::vector<ProposedSize> proposals;
};

// A horizontal stack aligns by `alignment.vertical`, a vertical one by `alignment.horizontal`.
Arrangement arrangeStack(Axis axis, Alignment alignment, double spacing, const std::vector<Node*>& children,
                         ProposedSize proposal, LayoutEngine& engine);

// Every child proposed the same and aligned on top of the others.
Arrangement arrangeLayers(Alignment alignment, const std::vector<Node*>& children, ProposedSize proposal,
                          LayoutEngine& engine);

// Places each child at its frame in the arrangement, offset by `origin`.
void placeArrangement(const Arrangement& arrangement, const std::vector<Node*>& children, Point origin,
                      LayoutEngine& engine);

// The first or last baseline of an arrangement: that of its first or last child that has one.
std::optional<double> arrangementBaseline(const Arrangement& arrangement, const std::vector<Node*>& children,
                                          bool first, LayoutEngine& engine);

}  // namespace ombrix::ui::detail
